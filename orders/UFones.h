#pragma once

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace crivex {

class DataGrid;
class TIBDatabase;

// The phones CheckSharedPhones looks for, as digits, after its rules: eight zeros in a row make
// a phone empty, a home phone shorter than eight digits takes the business phone, a business
// phone shorter than that makes both the mobile phone. Nothing when the mobile phone is then
// shorter than eight digits: the client is not checked.
struct SharedPhoneNumbers {
    QString home;
    QString business;
    QString mobile;
    friend bool operator==(const SharedPhoneNumbers &, const SharedPhoneNumbers &) = default;
};
std::optional<SharedPhoneNumbers> SharedPhonesToCheck(const QString &home, const QString &business,
                                                      const QString &mobile);

// The warning that other clients are registered with the order client's phones: they may be
// the same person under another registration. Created for one use by CheckSharedPhones.
class TFormFones : public QDialog {
    Q_OBJECT

public:
    explicit TFormFones(QWidget *parent = nullptr);
    ~TFormFones() override;

    TKovaIBTransaction Tr_Telefones;
    TKovaIBQuery Qry_Telefones;

    struct Ui {
        QLabel *Label1;
        DataGrid *GradeFones;
        QPushButton *BtOk;
    };
    const Ui &ui() const { return ui_; }

    // Qry_Telefones was opened: the grid shows its rows with their titles.
    void showResult();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui ui_;
};

// Looks on the database for other clients with the order client's phones (home, business and
// mobile phone as registered) and, when there are any, shows them in TFormFones modally.
void CheckSharedPhones(TIBDatabase &database, const QString &home, const QString &business,
                       const QString &mobile, QWidget *parent = nullptr);

} // namespace crivex
