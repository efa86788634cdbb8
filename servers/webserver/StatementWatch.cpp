#include "servers/webserver/StatementWatch.h"

#include "platform/Firebird.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>

namespace crivex::servers {

StatementWatch::StatementWatch(std::chrono::milliseconds limit) : limit_(limit)
{
    if (limit_.count() > 0)
        thread_ = std::thread([this] { run(); });
}

StatementWatch::~StatementWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void StatementWatch::run()
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Clock::time_point next = Clock::time_point::max();
        for (const auto &[id, watched] : watched_)
            if (!watched.cancelled)
                next = std::min(next, watched.deadline);
        if (next == Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
        const Clock::time_point now = Clock::now();
        for (auto &[id, watched] : watched_) {
            if (watched.cancelled || watched.deadline > now)
                continue;
            watched.cancelled = true;
            // Under the lock: the guard cannot end, so the attachment is still there.
            Firebird::IStatus *status = master->getStatus();
            Firebird::CheckStatusWrapper wrapper(status);
            static_cast<Firebird::IAttachment *>(watched.attachment)->cancelOperation(&wrapper, fb_cancel_raise);
            status->dispose();
        }
    }
}

StatementWatch::Guard::Guard(StatementWatch &watch, FbAttachment &attachment) : watch_(watch)
{
    if (watch_.limit_.count() <= 0 || !attachment.handle())
        return;
    {
        std::lock_guard lock(watch_.mutex_);
        id_ = watch_.nextId_++;
        watch_.watched_.emplace(id_, Watched{attachment.handle(), Clock::now() + watch_.limit_});
    }
    watch_.changed_.notify_all();
}

StatementWatch::Guard::~Guard()
{
    if (!id_)
        return;
    std::lock_guard lock(watch_.mutex_);
    watch_.watched_.erase(id_);
}

bool StatementWatch::Guard::cancelled() const
{
    if (!id_)
        return false;
    std::lock_guard lock(watch_.mutex_);
    const auto found = watch_.watched_.find(id_);
    return found != watch_.watched_.end() && found->second.cancelled;
}

} // namespace crivex::servers
