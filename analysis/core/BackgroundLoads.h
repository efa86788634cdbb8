#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace crivex {

// The loads a window starts in the background: each fetches on a thread of its own into data
// sets of its own (its branch work on the branch workers), then hands what it fetched to the
// window's thread, where it is shown. A load's fetch must read nothing the window's thread
// writes: it is given copies (LoadSource).
//
//     loads.start(PageHistorico, [source] {
//         auto fetched = FetchHistory(*source, loads.fanOut());  // on the load's own thread
//         return [fetched] { page.show(*fetched); };             // later, on the window's thread
//     });
//
// When the window no longer wants them (it closes), stop() starts no further branch and drops
// what the loads still hand over; their threads end on their own, after the branch work under way,
// without the window waiting for them.
class BackgroundLoads {
public:
    // Shown on the window's thread; nothing when the load was dropped or stopped meanwhile.
    using Show = std::function<void()>;
    // Runs on the load's own thread; throws when the load fails.
    using Fetch = std::function<Show()>;
    enum class State { None, Running, Shown, Failed, Dropped };

    // On the window's thread, the application's.
    BackgroundLoads();
    ~BackgroundLoads();
    BackgroundLoads(const BackgroundLoads &) = delete;
    BackgroundLoads &operator=(const BackgroundLoads &) = delete;

    // Starts the load of key (one at a time per key; a new start drops the earlier one).
    void start(int key, Fetch fetch);
    State state(int key) const;
    bool running(int key) const { return state(key) == State::Running; }
    // Another load of the same data began on the window's thread: what this one fetches is not shown.
    void drop(int key);
    // Called on the window's thread when a load ended: shown, failed or dropped.
    void onEnded(std::function<void(int key, State state)> ended) { ended_ = std::move(ended); }
    // No branch starts any more in any load, and nothing more is shown.
    void stop();

    // The stop a load's fan-out watches (FanOutOptions::stop).
    std::shared_ptr<const std::atomic<bool>> stopFlag() const { return stop_; }

    // Waits until the thread of every load of the process has ended (a stopped one ends after the
    // branch work under way); for tests.
    static void waitForEndedLoads();
    // How many load threads of the process have not ended yet.
    static int runningLoads();

private:
    struct Entry {
        State state = State::None;
        int generation = 0;
    };
    void ended(int key, int generation, const Show &show, bool failed);

    std::shared_ptr<std::atomic<bool>> stop_;
    // Gone with this object: a load ending later finds nobody to hand over to.
    std::shared_ptr<int> alive_;
    std::map<int, Entry> entries_;
    std::function<void(int, State)> ended_;
    int generation_ = 0;
};

} // namespace crivex
