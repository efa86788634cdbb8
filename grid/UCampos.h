#pragma once

#include <QDialog>

class QKeyEvent;
class QListWidget;

namespace crivex {

// The field chooser: one check per grid column, checked when the column is shown. It has no
// OK or Cancel button: however it is closed, the checks are what counts.
class TFormCampos : public QDialog {
    Q_OBJECT

public:
    explicit TFormCampos(QWidget *parent = nullptr);

    QListWidget *CCampos() const { return CCampos_; }
    void addItem(const QString &text, bool checked);
    int itemCount() const;
    bool isChecked(int item) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Key preview: keys reach the window before the check list.
    bool FormKeyDown(QKeyEvent *event);

    QListWidget *CCampos_;
};

} // namespace crivex
