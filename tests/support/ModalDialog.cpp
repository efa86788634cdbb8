/*
 * Polls every 10 ms for an active modal widget, since the test itself is blocked inside the
 * dialog's own loop, where timers still fire.
 */
#include "tests/support/ModalDialog.h"

#include <QApplication>

namespace crivex::test {

QTimer *whenDialogOpens(std::function<void(QWidget *)> handler)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handler]() {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // Stopped before the handler runs: a handler that starts a loop of its own would
            // otherwise be called again by the next tick.
            timer->stop();
            timer->deleteLater();
            handler(dialog);
        }
    });
    timer->start();
    return timer;
}

} // namespace crivex::test
