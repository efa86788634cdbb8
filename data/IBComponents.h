#pragma once

#include "data/KeptAttachments.h"
#include "data/SharedAttachments.h"
#include "platform/firebird/Firebird.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace crivex {

class TIBTransaction;

// The value of the line "name=value" of a parameter list (name without regard to letter case,
// first such line); "" when there is none.
QString ParamListValue(const QStringList &lines, const QString &name);

// A connection to a Firebird database: DatabaseName is "server:path" (a bare path opens the file
// on the embedded engine), the credentials are the "user_name" and "password" lines of Params.
// Always SQL dialect 3. Disconnecting rolls back the transactions still active on it.
class TIBDatabase {
public:
    TIBDatabase();
    virtual ~TIBDatabase();
    TIBDatabase(const TIBDatabase &) = delete;
    TIBDatabase &operator=(const TIBDatabase &) = delete;

    const QString &DatabaseName() const { return databaseName_; }
    // Takes effect at the next connect.
    void setDatabaseName(const QString &name) { databaseName_ = name; }
    QStringList &Params() { return params_; }
    const QStringList &Params() const { return params_; }
    void setParams(const QStringList &lines) { params_ = lines; }
    bool LoginPrompt() const { return loginPrompt_; }
    void setLoginPrompt(bool on) { loginPrompt_ = on; } // no prompt exists here; kept as a setting
    int SQLDialect() const { return 3; }
    int IdleTimer() const { return idleTimer_; }
    void setIdleTimer(int ms) { idleTimer_ = ms; }
    // For longer than zero: a disconnect keeps the attachment open that long for a later connect
    // with the same connection string and credentials (KeptAttachments), and a connect takes such
    // a kept one, still alive, before it attaches anew. Direct connections only.
    void setKeepAttachment(std::chrono::seconds idle) { keepAttachment_ = idle; }
    // A direct connect takes its database's attachment from these, and a disconnect gives it
    // back (see SharedAttachments: only for components connected for one operation at a time).
    // Copied by the components made from this one for one use: private connections, branch
    // sessions.
    void setSharedAttachments(std::shared_ptr<SharedAttachments> shared) { shared_ = std::move(shared); }
    const std::shared_ptr<SharedAttachments> &sharedAttachments() const { return shared_; }

    bool Connected() const { return GetConnected(); }
    void setConnected(bool on);
    void Open() { setConnected(true); }
    void Close() { setConnected(false); }

    // The attachment of a direct connection; nullptr when not attached.
    FbAttachment *attachment() const { return attachment_.get(); }

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual bool GetConnected() const;
    // Rolls back the transactions still active here and detaches; never throws.
    void detachDirect() noexcept;

private:
    friend class TIBTransaction;
    KeptAttachments::Key keptKey() const;

    QString databaseName_;
    QStringList params_;
    bool loginPrompt_ = false;
    int idleTimer_ = 0;
    std::chrono::seconds keepAttachment_{0};
    std::shared_ptr<SharedAttachments> shared_;
    std::unique_ptr<FbAttachment> attachment_;
    std::vector<TIBTransaction *> transactions_; // registered through setDefaultDatabase
};

// A transaction on its DefaultDatabase. Read committed, record version, no wait unless other
// options are set. The destructor rolls back what is still active.
class TIBTransaction {
public:
    TIBTransaction();
    virtual ~TIBTransaction();
    TIBTransaction(const TIBTransaction &) = delete;
    TIBTransaction &operator=(const TIBTransaction &) = delete;

    TIBDatabase *DefaultDatabase() const { return database_; }
    // An active transaction is rolled back before it moves to another database.
    void setDefaultDatabase(TIBDatabase *database);
    const TransactionOptions &options() const { return options_; }
    void setOptions(const TransactionOptions &options) { options_ = options; }

    // A DatabaseError when already active, without a database or when it is not connected.
    virtual void StartTransaction();
    // Commits and ends the transaction; a DatabaseError when none is active.
    virtual void Commit();
    // Rolls back and ends the transaction; a DatabaseError when none is active.
    virtual void Rollback();
    // true starts a transaction when none is active; false rolls back the active one.
    virtual void setActive(bool on);
    virtual bool Active() const { return InTransaction(); }
    bool InTransaction() const;

    // The running Firebird transaction; nullptr when none.
    FbTransaction *handle() const { return InTransaction() ? transaction_.get() : nullptr; }

private:
    friend class TIBDatabase;
    void databaseGoing() noexcept; // the database disconnects or goes away

    TIBDatabase *database_ = nullptr;
    TransactionOptions options_;
    std::unique_ptr<FbTransaction> transaction_;
};

} // namespace crivex
