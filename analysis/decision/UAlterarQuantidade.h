#pragma once

#include "platform/system/Currency.h"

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
    // The quantity as the analyst typed it: the edit shows its value without decimals once it
    // loses the focus (Enter, Tab or a click on OK), so what was typed is read as it leaves.
    Currency typedQuantity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui ui_{};
    Currency typed_;
};

} // namespace crivex
