#pragma once

#include <QLabel>

namespace crivex {

// A one-line label for texts of any length (a service's error, a branch's message) that never
// asks its window for more width than the window has: where the whole text does not fit, it
// shows what fits with "…" at the end and the whole text as its tooltip. text() is the whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text shown is cut.
    bool elided() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString oneLine() const;
};

} // namespace crivex
