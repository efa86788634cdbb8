#pragma once

#include "analysis/credit/CreditChecks.h"

#include <QGroupBox>

#include <vector>

class QGridLayout;
class QLabel;

namespace crivex {

// "Verificações": one line per credit check with its mark (a symbol and a colour, so that it
// reads without colour too), what it checks, the client's figure and the maximum.
class ChecksPanel : public QGroupBox {
    Q_OBJECT

public:
    struct Line {
        QLabel *mark, *title, *figure, *threshold;
    };
    struct Ui {
        std::vector<Line> lines; // one per check shown, in the checks' order
        QLabel *LVerAviso;       // the branches that did not answer, or why nothing is shown
    };

    explicit ChecksPanel(QWidget *parent);
    const Ui &ui() const { return ui_; }

    // The lines of the checks; unreachable names the branches the figures lack.
    void display(const std::vector<CreditCheck> &checks, const QStringList &unreachable);
    // No checks: the text says why.
    void showFailure(const QString &text);

    // The mark of a state: "✔" passed, "✖" failed, "○" no verdict, "—" unknown.
    static QString markOf(CheckState state);
    static QColor colourOf(CheckState state);

private:
    void clearLines();

    Ui ui_;
    QGridLayout *grid_;
};

} // namespace crivex
