#pragma once

#include <QLabel>

namespace crivex {

// A message label that wraps its text onto as many lines as its width needs and never asks its
// window for more width than the window has, not even for a word longer than a line (a path, a
// server's token): such a word is cut at the label's edge and the whole text is the tooltip
// (unless a tooltip of its own was set). Plain text only.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(QWidget *parent = nullptr);

    // Whether some word is wider than the label's room, so that it shows cut.
    bool overflows() const;

protected:
    bool event(QEvent *event) override;
};

} // namespace crivex
