#pragma once

#include "app/FilterLock.h"
#include "data/BranchFanOut.h"
#include "data/IBComponents.h"

#include <QDate>

#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QProgressBar;
class QWidget;

namespace crivex {

struct AnalysisContext;

// One load of a page while it lets events in: the controls that would start another load are
// locked, busy says a load runs (a page change must not start a second one inside it), and the
// progress bar counts the branches that answered. Everything comes back however the load ends.
class PageLoad {
public:
    PageLoad(bool &busy, QProgressBar *progress, std::initializer_list<QWidget *> locked);
    ~PageLoad();
    PageLoad(const PageLoad &) = delete;
    PageLoad &operator=(const PageLoad &) = delete;

    // Moves the progress bar as branches answer.
    FanOutOptions fanOut() const;

private:
    bool &busy_;
    QProgressBar *progress_;
    FilterLock lock_;
};

// A page's progress bar: hidden until a load shows it.
QProgressBar *MakePageProgress(QWidget *parent, const char *name);

// The client's code in each branch, found once for the loads that share it (the window's first
// loads, which all start within moments): a branch whose code is known is not asked again. Any
// thread.
class ClientCodes {
public:
    std::optional<int> find(const QString &branchDb) const;
    void remember(const QString &branchDb, int code);

private:
    mutable std::mutex mutex_;
    std::map<QString, int> codes_;
};

// What a page's load reads of the window, copied on the window's thread so that the load's fetch
// can run on any thread: the support and main databases' connection strings and parameter lists
// (in components of their own that are never connected themselves), the digits of the client's
// document, the reference date, and the branches of the branch list the window loaded.
struct LoadSource {
    explicit LoadSource(const AnalysisContext &context);
    LoadSource(const LoadSource &) = delete;
    LoadSource &operator=(const LoadSource &) = delete;

    TIBDatabase support;
    TIBDatabase main;
    QString document;
    QDate referenceDate;
    std::vector<BranchTarget> listed;
    // The codes the window's first loads share; none for a load of its own.
    std::shared_ptr<ClientCodes> codes;
};

// The branches of the branch register that are in use, read on a private connection of the
// support database.
std::vector<BranchTarget> ActiveBranches(const LoadSource &source);

// Opens the statement, line by line, on the support database through the window's second
// general query (Tr_Geral2 restarted); its parameters take the values in the order given.
TKovaIBQuery &OpenOnSupport(const AnalysisContext &context, const QStringList &lines, const QVariantList &values = {});
// The branches of the branch register that are in use, read so.
std::vector<BranchTarget> ActiveBranches(const AnalysisContext &context);

// A branch's answer to a client load: its session, and the client's code there (0 when the
// branch has no client with the document, and then the session holds no rows).
struct ClientBranch {
    std::unique_ptr<BranchSession> session;
    int clientCode = 0;
};

// The load of every branch at once (RunOnBranches) for the client with the document's digits:
// each branch first finds the client (FindClientInBranch, on the branch's own connection; or in
// known, which then learns it), and work runs only where it is, with its code. The branches come
// back in list order; failures are RunOnBranches' own.
std::vector<ClientBranch> RunOnClientBranches(const std::vector<BranchTarget> &branches,
                                              const TIBDatabase &mainDatabase, const QString &document,
                                              const std::function<void(BranchSession &, int clientCode)> &work,
                                              const FanOutOptions &options, ClientCodes *known = nullptr);

} // namespace crivex
