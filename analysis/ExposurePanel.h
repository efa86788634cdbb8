#pragma once

#include <QGroupBox>

class QLabel;

namespace crivex {

struct AnalysisContext;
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

    // Loads the figures; a failure is shown in the panel and stops nothing else.
    void load(const AnalysisContext &context);
    void display(const Exposure &exposure);

private:
    void showFailure(const QString &text);

    Ui ui_;
};

} // namespace crivex
