/*
 * Runs one background thread that cancels Firebird work which has outlived its time limit or must
 * end because the service stops. A Guard enters its attachment in a shared map when it is built
 * and takes it out when it ends; the thread sleeps until the earliest due time in that map and
 * then sends the cancels. One mutex covers the map and both stop flags, and the condition variable
 * wakes the thread for a new entry or a stop. A Guard must end before its StatementWatch, whose
 * mutex and map its destructor uses.
 */
#include "servers/webserver/StatementWatch.h"

#include "platform/firebird/Firebird.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>

namespace crivex::servers {

namespace {

constexpr std::chrono::milliseconds cancelRetry{100};

} // namespace

StatementWatch::StatementWatch(std::chrono::milliseconds limit) : limit_(limit)
{
    thread_ = std::thread([this] { run(); });
}

StatementWatch::~StatementWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StatementWatch::cancelAll()
{
    {
        std::lock_guard lock(mutex_);
        serviceStopping_ = true;
    }
    changed_.notify_all();
}

// Under the lock: the guard cannot end meanwhile, so the attachment is still there.
void StatementWatch::cancel(Watched &watched, Reason reason, Clock::time_point now)
{
    // The first reason stays: work cancelled for its time limit still reports TimeLimit when a
    // stop follows.
    if (watched.reason == Reason::None)
        watched.reason = reason;
    watched.nextCancel = now + cancelRetry;
    Firebird::IStatus *status = Firebird::fb_get_master_interface()->getStatus();
    Firebird::CheckStatusWrapper wrapper(status);
    static_cast<Firebird::IAttachment *>(watched.attachment)->cancelOperation(&wrapper, fb_cancel_raise);
    status->dispose();
}

void StatementWatch::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Clock::time_point next = Clock::time_point::max();
        // Work already cancelled is due at its next retry, 100 ms after the last cancel. In a
        // stop, a new entry is due at once, because its nextCancel starts as the time it was
        // entered.
        for (const auto &[id, watched] : watched_)
            next = std::min(next, serviceStopping_ || watched.reason != Reason::None ? watched.nextCancel : watched.deadline);
        if (next == Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
        const Clock::time_point now = Clock::now();
        for (auto &[id, watched] : watched_) {
            if (watched.reason != Reason::None) {
                if (watched.nextCancel <= now)
                    cancel(watched, watched.reason, now);
            } else if (serviceStopping_) {
                cancel(watched, Reason::Stop, now);
            } else if (watched.deadline <= now) {
                cancel(watched, Reason::TimeLimit, now);
            }
        }
    }
}

StatementWatch::Guard::Guard(StatementWatch &watch, FbAttachment &attachment) : watch_(watch)
{
    if (!attachment.handle())
        return;
    {
        std::lock_guard lock(watch_.mutex_);
        id_ = watch_.nextId_++;
        const Clock::time_point now = Clock::now();
        const Clock::time_point deadline = watch_.limit_.count() > 0 ? now + watch_.limit_ : Clock::time_point::max();
        watch_.watched_.emplace(id_, Watched{attachment.handle(), deadline, Reason::None, now});
    }
    watch_.changed_.notify_all();
}

StatementWatch::Guard::~Guard()
{
    // Ids start at 1, so 0 means the attachment had no handle and nothing was entered.
    if (!id_)
        return;
    std::lock_guard lock(watch_.mutex_);
    watch_.watched_.erase(id_);
}

StatementWatch::Reason StatementWatch::Guard::reason() const
{
    if (!id_)
        return Reason::None;
    std::lock_guard lock(watch_.mutex_);
    const auto found = watch_.watched_.find(id_);
    return found == watch_.watched_.end() ? Reason::None : found->second.reason;
}

} // namespace crivex::servers
