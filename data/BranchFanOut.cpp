#include "data/BranchFanOut.h"

#include "data/KeptAttachments.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "platform/system/EventPump.h"
#include "platform/system/HostPaths.h"
#include "platform/system/IniFile.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace crivex {

namespace {

constexpr int DefaultParallelBranches = 8;
constexpr auto EventInterval = std::chrono::milliseconds(30);

// The boxes a branch's components show on its worker thread, kept for the calling thread.
class KeptDialogs final : public Dialogs {
public:
    void information(QWidget *, const QString &text) override
    {
        shown_.push_back([text](Dialogs &dialogs) { dialogs.information(nullptr, text); });
    }
    void error(QWidget *, const QString &text) override
    {
        shown_.push_back([text](Dialogs &dialogs) { dialogs.error(nullptr, text); });
    }
    void acknowledge(QWidget *, const QString &text) override
    {
        shown_.push_back([text](Dialogs &dialogs) { dialogs.acknowledge(nullptr, text); });
    }
    // No branch load asks the user anything; a question here is a fault of the work given.
    bool confirm(QWidget *, const QString &text) override { refuse(text); }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &prompt,
                                     const QString &) override
    {
        refuse(prompt);
    }
    std::optional<QFont> chooseFont(QWidget *, const QFont &) override { refuse(QString()); }
    std::optional<QString> saveFileName(QWidget *, const QString &caption, const QString &,
                                        const QStringList &) override
    {
        refuse(caption);
    }

    void showOn(Dialogs &dialogs) const
    {
        for (const auto &show : shown_)
            show(dialogs);
    }

private:
    [[noreturn]] static void refuse(const QString &text)
    {
        throw DataSetError(QStringLiteral("Uma carga de várias filiais não pode fazer perguntas: ") + text);
    }

    std::vector<std::function<void(Dialogs &)>> shown_;
};

QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

// What one branch's worker leaves for the calling thread.
struct BranchOutcome {
    std::exception_ptr error;
    KeptDialogs dialogs;
};

} // namespace

// ---- targets and sessions ---------------------------------------------------------------------

std::vector<BranchTarget> BranchTargets(ClientDataSet &branches, const QString &nameField,
                                        const QString &databaseField,
                                        const std::function<bool(const BranchTarget &)> &keep)
{
    std::vector<BranchTarget> targets;
    const Field &name = branches.fieldByName(nameField);
    const Field &database = branches.fieldByName(databaseField);
    for (branches.first(); !branches.eof(); branches.next()) {
        BranchTarget target{name.asString(), database.asString()};
        if (!keep || keep(target))
            targets.push_back(std::move(target));
    }
    return targets;
}

BranchSession::BranchSession(BranchTarget branch, int index, const QStringList &mainParams)
    : branch_(std::move(branch)), index_(index)
{
    database_.setLoginPrompt(false);
    database_.setParams(mainParams);
    transaction_.setDefaultDatabase(&database_);
    query_.setDatabase(&database_);
    query_.setTransaction(&transaction_);
}

BranchSession::~BranchSession()
{
    disconnect();
}

void BranchSession::connect()
{
    database_.setKeepAttachment(KeptAttachments::KeepSetting());
    // The session's own parameter list stands for the main database's.
    ConnectBranch(database_, branch_.database, database_, branch_.name);
}

void BranchSession::disconnect() noexcept
{
    try {
        database_.setConnected(false);
    } catch (...) {
        // Closing never fails a load; the attachment is released with the component.
    }
}

TKovaIBQuery &BranchSession::prepare(const QStringList &lines)
{
    query_.Close();
    transaction_.setActive(false);
    transaction_.setActive(true);
    query_.SQL().clear();
    for (const QString &line : lines)
        query_.SQL().add(line);
    return query_;
}

LoadStopped::LoadStopped() : Error(QStringLiteral("A consulta das filiais foi interrompida."))
{
}

int ParallelBranchesSetting()
{
    const IniFile ini(IniPath());
    return std::max(1, ini.readInteger(ZELConsts::IniSection, ZELConsts::ParallelBranchesKey,
                                       DefaultParallelBranches));
}

// ---- the run ----------------------------------------------------------------------------------

// The shared state of one RunOnBranches: the workers take branches in list order, so every
// branch before a failing one has started by the time it fails.
class BranchRun {
public:
    BranchRun(const std::vector<BranchTarget> &branches, const TIBDatabase &mainDatabase,
              const std::function<void(BranchSession &)> &work, bool keepGoing,
              std::shared_ptr<const std::atomic<bool>> stop)
        : work_(work), keepGoing_(keepGoing), stop_(std::move(stop)), outcomes_(branches.size())
    {
        sessions_.reserve(branches.size());
        for (size_t i = 0; i < branches.size(); ++i)
            sessions_.push_back(std::make_unique<BranchSession>(branches[i], int(i), mainDatabase.Params()));
    }

    void start(int workers)
    {
        threads_.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i) {
            {
                std::lock_guard lock(mutex_);
                ++running_;
            }
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error &) {
                {
                    std::lock_guard lock(mutex_);
                    --running_;
                }
                if (threads_.empty())
                    throw;
                break; // the threads there are serve every branch
            }
        }
    }

    // Waits for the workers, letting events in; progress on this thread as branches finish.
    void wait(const std::function<void(int, int)> &progress)
    {
        // Only the application's thread has events to let in; a load on another thread just waits.
        const bool events = QCoreApplication::instance() != nullptr &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
        const int total = int(sessions_.size());
        int reported = -1;
        EventPump pump;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (finished_ != reported) {
                reported = finished_;
                if (progress) {
                    lock.unlock();
                    progress(reported, total);
                    lock.lock();
                }
                continue;
            }
            if (running_ == 0)
                break;
            if (events) {
                lock.unlock();
                pump.tick();
                lock.lock();
            }
            changed_.wait_for(lock, EventInterval, [&] { return running_ == 0 || finished_ != reported; });
        }
    }

    // After wait: the boxes up to the first failing branch, then its error or the sessions.
    std::vector<std::unique_ptr<BranchSession>> outcome()
    {
        if (stopped())
            throw LoadStopped();
        for (BranchOutcome &o : outcomes_) {
            if (keepGoing_ && o.error)
                continue;
            o.dialogs.showOn(Dialogs::current());
            if (o.error)
                std::rethrow_exception(o.error);
        }
        return std::move(sessions_);
    }

    // Nothing starts any more; the workers end after the branch they are on.
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopAfter_ = -1;
    }

    ~BranchRun()
    {
        stop();
        for (std::thread &t : threads_)
            t.join();
    }

private:
    void serve()
    {
        for (;;) {
            int index;
            {
                std::lock_guard lock(mutex_);
                if (next_ >= int(sessions_.size()) || next_ > stopAfter_ || stopped())
                    break;
                index = next_++;
            }
            runOne(index);
        }
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    void runOne(int index)
    {
        BranchSession &session = *sessions_[size_t(index)];
        BranchOutcome &outcome = outcomes_[size_t(index)];
        Dialogs::installForThisThread(&outcome.dialogs);
        try {
            session.connect();
            // A branch that fails once connected (its server gone mid-fetch) is named as a
            // refused connection is.
            RunNamed(QStringLiteral("consultar o CD ") + session.branch().name, [&] { work_(session); });
        } catch (...) {
            outcome.error = std::current_exception();
            if (keepGoing_)
                session.failure_ = failureText(outcome.error);
        }
        session.disconnect();
        Dialogs::installForThisThread(nullptr);

        std::lock_guard lock(mutex_);
        ++finished_;
        // The branches after a failing one would not have run one after another.
        if (outcome.error && !keepGoing_)
            stopAfter_ = std::min(stopAfter_, index);
        changed_.notify_all();
    }

    bool stopped() const { return stop_ && stop_->load(); }

    const std::function<void(BranchSession &)> &work_;
    const bool keepGoing_;
    const std::shared_ptr<const std::atomic<bool>> stop_;
    std::vector<std::unique_ptr<BranchSession>> sessions_;
    std::vector<BranchOutcome> outcomes_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;
    int stopAfter_ = std::numeric_limits<int>::max();
    int running_ = 0;
    int finished_ = 0;
};

std::vector<std::unique_ptr<BranchSession>>
RunOnBranches(const std::vector<BranchTarget> &branches, const TIBDatabase &mainDatabase,
              const std::function<void(BranchSession &)> &work, const FanOutOptions &options)
{
    if (branches.empty())
        return {};
    const int cap = options.maxConcurrent > 0 ? options.maxConcurrent : ParallelBranchesSetting();
    BranchRun run(branches, mainDatabase, work, options.keepGoing, options.stop);
    run.start(std::min(cap, int(branches.size())));
    run.wait(options.progress);
    return run.outcome();
}

} // namespace crivex
