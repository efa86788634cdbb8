#pragma once

#include <QLabel>

namespace crivex {

// A one-line label for texts of any length (a service's error, a client's name) that never asks
// its window for more width than the window has: where the whole text does not fit, it shows
// what fits with "…" at the end and the whole text as its tooltip (unless a tooltip of its own
// was set). Its size hint is the whole text, so it takes that room where there is some; its
// minimum is the whole text up to the width of wholeDigits() digits (a document number, a date,
// a phone is never cut), whatever the text's length. text() is the whole text; line breaks
// show as spaces.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text shown is cut.
    bool elided() const;
    // A text no wider than this many digits is never cut (14: a CNPJ).
    int wholeDigits() const { return wholeDigits_; }
    void setWholeDigits(int digits);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString oneLine() const;
    // The room the frame and margins take around the text.
    QSize chrome() const;
    // Where the text is painted.
    QRect textRoom() const;

    int wholeDigits_ = 14;
};

} // namespace crivex
