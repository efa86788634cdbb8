/*
 * Runs the optional hook, then pending Qt events, then starts the interval again.
 */
#include "platform/system/EventPump.h"

#include <QCoreApplication>

#include <utility>

namespace crivex {

EventPump::EventPump(std::function<void()> beforeEvents, int intervalMs)
    : beforeEvents_(std::move(beforeEvents)), intervalMs_(intervalMs)
{
    timer_.start();
}

void EventPump::pump()
{
    if (beforeEvents_)
        beforeEvents_();
    QCoreApplication::processEvents();
    // Restarted last, so time spent in handlers does not count.
    timer_.restart();
}

} // namespace crivex
