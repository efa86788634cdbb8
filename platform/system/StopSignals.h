#pragma once

#include <QObject>

class QSocketNotifier;

namespace crivex {

// SIGINT and SIGTERM are blocked in the calling thread and in every thread started after it, so
// that no library (the embedded Firebird engine installs handlers of its own) takes them over:
// the program reads them itself. Call it first in main, before any thread exists.
void BlockStopSignals();

// Hands the blocked stop signals to the event loop: stopRequested(signal) is emitted on the
// thread that made the object.
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(QObject *parent = nullptr);
    ~StopSignalNotifier() override;

    // The signal that arrived last, 0 when none did.
    int received() const { return received_; }

signals:
    void stopRequested(int signal);

private:
    void readSignal() noexcept;

    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    int received_ = 0;
};

} // namespace crivex
