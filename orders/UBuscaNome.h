#pragma once

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "grid/GridModel.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace crivex {

class ClientDataSet;
class DataGrid;

// The client search: clients of one branch whose name holds the typed text. The caller points
// Qry_Clientes and Tr_Clientes at the branch before it shows the dialog and reads the current
// row of Qry_Clientes after it closes with OK. Created for one use.
class TFormCliente : public QDialog {
    Q_OBJECT

public:
    explicit TFormCliente(QWidget *parent = nullptr);
    ~TFormCliente() override;

    TKovaIBTransaction Tr_Clientes;
    TKovaIBQuery Qry_Clientes;

    struct Ui {
        QLabel *Label1;
        QLineEdit *ENome;
        DataGrid *Grade2;
        QPushButton *BtOk;
        QPushButton *BtCancelar;
    };
    const Ui &ui() const { return ui_; }

    // The name changed: a search, except through the web server, where each keystroke would be
    // a request; there Enter searches.
    void ENomeChange();
    // Lists the clients whose name holds the text of ENome.
    void Search();
    // Sorts by the column through the server: ascending, then descending, and so on, per column.
    void Grade2TitleClick(int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Key preview: Enter and Esc reach the window before its controls.
    void FormKeyDown(QObject *target, QKeyEvent *event);

    Ui ui_;
    QHash<QString, bool> lastSortAscending_; // by field name
};

// Row colours of Grade2: odd row numbers on the window colour, even ones on the light 3-D face,
// the highlighted row white on pure blue.
CellColors Grade2GetCellParams(int rowNumber, const ClientDataSet &clients, bool selected);

} // namespace crivex
