#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

namespace crivex {

// The page "Memo": the client's memo in a rich-text editor, its status and the memo buttons.
class MemoPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        QPushButton *BtConsultar;
        QPushButton *BtSalvar;
        QPushButton *BtFontes;
        QPushButton *BtAbrir;
        QLabel *LMsg;
        QTextEdit *R1;
    };

    explicit MemoPage(QWidget *parent);
    const Ui &ui() const { return ui_; }

private:
    Ui ui_;
};

} // namespace crivex
