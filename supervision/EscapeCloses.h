#pragma once

#include <QObject>

class QDialog;

namespace crivex {

// The dialog sees every key before its controls: Escape, wherever the focus is, closes it with
// the cancelled result. Watches the dialog and every control it holds when installed.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog &dialog_;
};

} // namespace crivex
