#pragma once

#include "analysis/OrderQueue.h"

#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;

namespace crivex {

// The review queue's controls on the analysis window: the list's previous and next orders, by
// button or by Ctrl+PgUp / Ctrl+PgDown. A move ends the window with a result of its own (the
// window's close check still applies); past either end of the list it says so and the window
// stays on its order.
class QueueBar : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        QPushButton *BtAnterior;
        QLabel *LPosicao; // "3 de 40": the open order's row in the list
        QPushButton *BtProximo;
    };

    // The window's results of a move; Accepted and Rejected keep their meaning.
    static constexpr int PreviousResult = 2;
    static constexpr int NextResult = 3;

    // The queue stands on the order the window opens.
    QueueBar(OrderQueue &queue, QDialog &window);
    const Ui &ui() const { return ui_; }

    // What a result of the window means to the queue.
    static OrderQueue::Ending endingOf(int result);

private:
    void movePrevious();
    void moveNext();

    OrderQueue &queue_;
    QDialog &window_;
    Ui ui_{};
};

} // namespace crivex
