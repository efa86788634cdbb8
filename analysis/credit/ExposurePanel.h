#pragma once

#include <QGroupBox>

class QLabel;

namespace crivex {

struct Exposure;

// "Exposição": what the client owes and has been granted in every active branch, this order
// included, against the limit of its supervision record.
class ExposurePanel : public QGroupBox {
    Q_OBJECT

public:
    struct Ui {
        QLabel *LExpVencer, *LExpVencido, *LExpAptos, *LExpPedido, *LExpTotal, *LExpLimite,
            *LExpDisponivel, *LExpFalhas;
    };

    explicit ExposurePanel(QWidget *parent);
    const Ui &ui() const { return ui_; }

    void display(const Exposure &exposure);
    // No figures: each shows "—" and the text says why.
    void showFailure(const QString &text);

private:
    Ui ui_;
};

} // namespace crivex
