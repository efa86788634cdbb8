#include "analysis/core/BackgroundLoads.h"

#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "platform/system/EventPump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>

#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace crivex {

namespace {

// Every load thread of the process, until it is joined: a stopped load's thread ends after the
// branch work under way, so nobody waits for it when its window closes; the threads that have
// ended are joined as later loads start, and all of them before the library goes.
class LoadThreads {
public:
    void add(std::thread thread, std::shared_ptr<std::atomic<bool>> done)
    {
        std::lock_guard lock(mutex_);
        threads_.push_back({std::move(thread), std::move(done)});
    }

    void joinEnded()
    {
        std::list<Running> ended;
        {
            std::lock_guard lock(mutex_);
            for (auto it = threads_.begin(); it != threads_.end();) {
                auto next = std::next(it);
                if (it->done->load())
                    ended.splice(ended.end(), threads_, it);
                it = next;
            }
        }
        for (Running &r : ended)
            r.thread.join();
    }

    int running() const
    {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const Running &r : threads_)
            count += r.done->load() ? 0 : 1;
        return count;
    }

    void joinAll()
    {
        std::list<Running> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(threads_);
        }
        for (Running &r : all)
            r.thread.join();
    }

    ~LoadThreads() { joinAll(); }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    mutable std::mutex mutex_;
    std::list<Running> threads_;
};

// A load's thread has no window to show a box on: a load that would show one fails instead, and
// the load its page's click starts again shows it.
class NoBoxes final : public Dialogs {
public:
    void information(QWidget *, const QString &) override { refuse(); }
    void error(QWidget *, const QString &) override { refuse(); }
    void acknowledge(QWidget *, const QString &) override { refuse(); }
    bool confirm(QWidget *, const QString &) override { refuse(); }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &, const QString &) override { refuse(); }
    std::optional<FontChoice> chooseFont(QWidget *, const FontChoice &) override { refuse(); }
    std::optional<QString> saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override
    {
        refuse();
    }

private:
    [[noreturn]] static void refuse() { throw Error(QStringLiteral("Uma carga em segundo plano não mostra mensagens.")); }
};

LoadThreads &loadThreads()
{
    static LoadThreads threads;
    return threads;
}

} // namespace

BackgroundLoads::BackgroundLoads()
    : stop_(std::make_shared<std::atomic<bool>>(false)), alive_(std::make_shared<int>(0))
{
}

BackgroundLoads::~BackgroundLoads()
{
    stop();
}

void BackgroundLoads::start(int key, Fetch fetch)
{
    loadThreads().joinEnded();
    Entry &entry = entries_[key];
    entry.state = State::Running;
    entry.generation = ++generation_;
    const int generation = entry.generation;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The load's thread touches only what the fetch was given and this message to the window.
    auto run = [fetch = std::move(fetch), alive = std::weak_ptr<int>(alive_), this, key, generation, done] {
        NoBoxes noBoxes;
        Dialogs::installForThisThread(&noBoxes);
        Show show;
        bool failed = false;
        try {
            show = fetch();
        } catch (...) {
            failed = true; // shown, as the Parts say, by the load a click starts again
        }
        Dialogs::installForThisThread(nullptr);
        // To the application object, which outlives every window: the window may be gone by then.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [alive, this, key, generation, show = std::move(show), failed] {
                    if (alive.lock())
                        ended(key, generation, show, failed);
                },
                Qt::QueuedConnection);
        done->store(true);
    };
    try {
        loadThreads().add(std::thread(std::move(run)), done);
    } catch (const std::system_error &) {
        entry.state = State::Failed;
    }
}

BackgroundLoads::State BackgroundLoads::state(int key) const
{
    const auto it = entries_.find(key);
    return it == entries_.end() ? State::None : it->second.state;
}

void BackgroundLoads::drop(int key)
{
    const auto it = entries_.find(key);
    if (it != entries_.end() && it->second.state == State::Running)
        it->second.state = State::Dropped;
}

void BackgroundLoads::stop()
{
    stop_->store(true);
}

void BackgroundLoads::ended(int key, int generation, const Show &show, bool failed)
{
    if (stop_->load())
        return;
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.generation != generation)
        return;
    Entry &entry = it->second;
    if (entry.state == State::Running) {
        entry.state = failed ? State::Failed : State::Shown;
        if (!failed && show)
            show();
    }
    if (ended_)
        ended_(key, entry.state);
}

int BackgroundLoads::runningLoads()
{
    return loadThreads().running();
}

void BackgroundLoads::waitForEndedLoads()
{
    loadThreads().joinAll();
}

// ---- steps at once ---------------------------------------------------------------------------

StepsAtOnce::~StepsAtOnce()
{
    join();
}

void StepsAtOnce::start(int place, std::function<void()> step)
{
    auto &entry = *steps_.emplace_back(std::make_unique<Step>());
    entry.place = place;
    entry.done = std::make_shared<std::atomic<bool>>(false);
    auto run = [step = std::move(step), &entry] {
        NoBoxes noBoxes;
        Dialogs::installForThisThread(&noBoxes);
        try {
            step();
        } catch (...) {
            entry.failure = std::current_exception();
        }
        Dialogs::installForThisThread(nullptr);
        entry.done->store(true);
    };
    try {
        entry.thread = std::thread(run);
    } catch (const std::system_error &) {
        run();
    }
}

void StepsAtOnce::runHere(int place, const std::function<void()> &step)
{
    auto &entry = *steps_.emplace_back(std::make_unique<Step>());
    entry.place = place;
    if (failedHere_)
        return;
    try {
        step();
    } catch (...) {
        entry.failure = std::current_exception();
        failedHere_ = true;
    }
}

void StepsAtOnce::join()
{
    const bool events = QCoreApplication::instance() != nullptr &&
                        QThread::currentThread() == QCoreApplication::instance()->thread();
    EventPump pump;
    for (auto &step : steps_) {
        if (!step->thread.joinable())
            continue;
        while (events && !step->done->load()) {
            pump.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        step->thread.join();
    }
}

void StepsAtOnce::finish()
{
    join();
    const Step *first = nullptr;
    for (const auto &step : steps_)
        if (step->failure && (!first || step->place < first->place))
            first = step.get();
    if (first)
        std::rethrow_exception(first->failure);
}

} // namespace crivex
