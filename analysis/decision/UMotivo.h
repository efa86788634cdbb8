#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace crivex {

// The reason dialog of a decision: the analyst's observation or reason and whether it goes into
// the client's memo. Made afresh for every decision, so it starts empty with the box ticked.
class TFormMotivo : public QDialog {
    Q_OBJECT

public:
    struct Ui {
        QLabel *LMotivo;
        QPlainTextEdit *MMotivo;
        QCheckBox *CMemo;
        QPushButton *Button1;
        QPushButton *Button2;
    };

    explicit TFormMotivo(QWidget *parent = nullptr);
    const Ui &ui() const { return ui_; }

    // The text as typed, lines joined by CR LF, no line break added at the end.
    QString text() const;
    bool sendToMemo() const;

private:
    Ui ui_{};
};

} // namespace crivex
