#pragma once

#include <QElapsedTimer>

#include <functional>

namespace crivex {

// Lets the window process pending events during a long loop, at most every interval, so that
// the progress bar moves and the window repaints without paying for it on every row.
class EventPump {
public:
    // beforeEvents runs just before each round (to move a progress bar, for instance).
    explicit EventPump(std::function<void()> beforeEvents = {}, int intervalMs = 30);

    // Called once per row; cheap unless the interval has passed.
    void tick()
    {
        if (timer_.elapsed() >= intervalMs_)
            pump();
    }
    // Processes events now, whatever the interval.
    void pump();

private:
    std::function<void()> beforeEvents_;
    int intervalMs_;
    QElapsedTimer timer_;
};

} // namespace crivex
