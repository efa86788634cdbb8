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
// limit, the watch asks Firebird to cancel what the attachment is doing (the statement then
// fails with Firebird's "operation was cancelled"). A zero limit watches nothing.
class StatementWatch {
public:
    explicit StatementWatch(std::chrono::milliseconds limit);
    ~StatementWatch();
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    class Guard {
    public:
        Guard(StatementWatch &watch, FbAttachment &attachment);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        // Whether a cancel was sent: the attachment should not serve another request.
        bool cancelled() const;

    private:
        StatementWatch &watch_;
        std::uint64_t id_ = 0;
    };

private:
    using Clock = std::chrono::steady_clock;
    struct Watched {
        void *attachment; // Firebird::IAttachment
        Clock::time_point deadline;
        bool cancelled = false;
    };
    void run();

    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Watched> watched_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace crivex::servers
