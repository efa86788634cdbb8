#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace crivex {

class TEditCurrencyXP;

// The quantity dialog of "Alterar Quantidade": one amount edit that starts with the item's
// quantity and an OK button; the close box cancels.
class TFormAlterar : public QDialog {
    Q_OBJECT

public:
    struct Ui {
        QLabel *Label1;
        TEditCurrencyXP *EQtd;
        QPushButton *BtOk;
    };

    TFormAlterar(QWidget *parent, qint32 quantity);

    const Ui &ui() const { return ui_; }

private:
    Ui ui_{};
};

} // namespace crivex
