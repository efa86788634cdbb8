#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace crivex {
class FbAttachment;
}

namespace crivex::servers {

// Bounds the time a request may keep Firebird busy: when a guarded piece of work runs past the
// limit, or the service stops, the watch asks Firebird to cancel what the attachment is doing
// (the statement then fails with Firebird's "operation was cancelled"). A cancel that finds the
// attachment between two engine calls does nothing, so it is sent again every little while
// until the guarded work has ended. A zero limit sets no time limit; a stop still cancels.
class StatementWatch {
public:
    explicit StatementWatch(std::chrono::milliseconds limit);
    ~StatementWatch();
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    // The service stops: every guarded work is cancelled, the running and any that starts later.
    void cancelAll();

    enum class Reason { None, TimeLimit, Stop };

    class Guard {
    public:
        Guard(StatementWatch &watch, FbAttachment &attachment);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        // Why a cancel was sent, or None. Once one was sent the attachment should not serve
        // another request.
        Reason reason() const;
        bool cancelled() const { return reason() != Reason::None; }

    private:
        StatementWatch &watch_;
        std::uint64_t id_ = 0;
    };

private:
    using Clock = std::chrono::steady_clock;
    struct Watched {
        void *attachment; // Firebird::IAttachment
        Clock::time_point deadline;
        Reason reason = Reason::None;
        Clock::time_point nextCancel;
    };
    void run();
    void cancel(Watched &watched, Reason reason, Clock::time_point now);

    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Watched> watched_;
    std::uint64_t nextId_ = 1;
    bool serviceStopping_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace crivex::servers
