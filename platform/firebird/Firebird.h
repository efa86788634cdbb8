#pragma once

// A thin RAII layer over fbclient's C++ API: attachments, transactions (several per attachment)
// and prepared statements whose results go straight into a ClientDataSet. Every Firebird failure
// is a crivex::DatabaseError carrying Firebird's own message, its gds code, the SQLSTATE, the
// statement text and whether the connection is gone. No password ever appears in an error.

#include "platform/system/Errors.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
} // namespace Firebird

namespace crivex {

class ClientDataSet;
class FbTransaction;
class FbStatement;

// A statement text with its ":name" parameters turned into "?" placeholders. Quoted texts
// ('...', q'{...}'), "quoted identifiers" and -- / /* */ comments are left alone.
struct PositionalSql {
    QString sql;       // the text Firebird prepares
    QStringList names; // one name per placeholder, in order of occurrence, as written
};
PositionalSql rewriteNamedParameters(const QString &sql);

// Whether a connection string goes over the network ("server:path", "server/port:path",
// "inet://..."); anything else is a file for the embedded engine.
bool isRemoteConnection(const QString &connectionString);

// One database attachment. A connection string "server:path", "server/port:path" or
// "inet://..." goes through the remote provider; a bare path opens the file in this process on
// the embedded engine. Always dialect 3 and character set UTF8.
class FbAttachment {
public:
    // How long an attach through the network may wait for the server (connect and first answer)
    // before it fails; the client library's own default is 180 s.
    static constexpr int DefaultConnectTimeoutSeconds = 15;

    // Whether statements on the attachment may make the engine attach anew: "execute statement"
    // on an external data source, or as another user, which the embedded engine lets in under
    // any name without a password. Refused, execute statement still runs on the attachment itself.
    enum class NestedAttachments { Allowed, Refused };

    FbAttachment(const QString &connectionString, const QString &user, const QString &password,
                 const QString &role = {}, int connectTimeoutSeconds = DefaultConnectTimeoutSeconds,
                 NestedAttachments nested = NestedAttachments::Allowed);
    ~FbAttachment(); // detaches (rolling back what is still open); never throws
    FbAttachment(const FbAttachment &) = delete;
    FbAttachment &operator=(const FbAttachment &) = delete;

    // Creates a new database file (UTF8 default character set) and detaches from it again.
    static void createDatabase(const QString &connectionString, const QString &user,
                               const QString &password, int pageSize = 8192);

    // Rolls back every transaction still active on this attachment, then detaches. Transactions
    // and statements of the attachment stay valid objects but can no longer be used.
    void detach();
    bool connected() const;
    // From any thread, while another may be using the attachment. Through the network its
    // connection is cut on this side, so whatever runs on it ends at once with an error (a lost
    // connection) and nothing more can be done on it but detach. On the embedded engine what runs
    // on it, or else the next call, stops with a cancelled error and the attachment stays sound
    // (the engine's own shutdown of a local attachment is not safe beside other attaches to its
    // database). Never throws.
    void cancel() noexcept;
    // Asks the server whether the attachment is still alive; a DatabaseError (connectionLost())
    // when it is not.
    void ping();

    const QString &connectionString() const;
    const QString &userName() const;
    // The raw attachment for this layer's own use (nullptr once detached).
    Firebird::IAttachment *handle() const;

private:
    friend class FbTransaction;
    friend class FbStatement;
    struct Private;
    std::unique_ptr<Private> d;
};

struct TransactionOptions {
    enum class Isolation : quint8 { ReadCommitted, Snapshot, Consistency };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true; // read committed: read the last committed version, do not wait
    bool wait = false;         // wait for locks held by other transactions
    int lockTimeout = 0;       // seconds, only with wait; 0 waits for ever
    bool readOnly = false;
};

// A transaction on an attachment, started by the constructor. Commit and rollback end it;
// start() begins a new one on the same object. The destructor rolls back what is still active.
class FbTransaction {
public:
    explicit FbTransaction(FbAttachment &attachment, const TransactionOptions &options = {});
    ~FbTransaction(); // never throws
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    void start(); // a DatabaseError when already active
    void commit();
    void rollback();
    void commitRetaining(); // commits and stays active with the same context
    bool active() const;

    FbAttachment &attachment() const { return *attachment_; }
    const TransactionOptions &options() const { return options_; }
    Firebird::ITransaction *handle() const { return handle_; }

private:
    friend class FbAttachment;
    void abandon() noexcept; // the attachment goes away: roll back and drop the handle

    FbAttachment *attachment_;
    TransactionOptions options_;
    Firebird::ITransaction *handle_ = nullptr;
};

enum class StatementType : quint8 {
    Select,              // has a cursor
    ProcedureWithOutput, // EXECUTE PROCEDURE / ... RETURNING: one row of output, no cursor
    Other,               // DML without output, DDL, everything else
};

// A prepared statement with "?" placeholders. It runs in the transaction it was prepared in
// (or another one of the same attachment given by setTransaction).
class FbStatement {
public:
    FbStatement(FbTransaction &transaction, const QString &sql);
    ~FbStatement(); // never throws
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    const QString &sql() const;
    StatementType type() const;
    bool isSchemaChange() const; // DDL: CREATE, ALTER, DROP, ...
    int parameterCount() const;
    int columnCount() const;
    void setTransaction(FbTransaction &transaction);

    // Positional parameters, 0-based. Accepted values: null (an invalid or null QVariant), text,
    // integers, double, bool, QDate, QTime, QDateTime (its wall-clock date and time), QByteArray.
    // Firebird converts them to the parameter's type; texts and bytes bound to a blob parameter
    // are written as a blob. Values stay bound until changed or cleared.
    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values);
    void clearParameters();

    // Runs a statement without a cursor; returns the rows inserted, updated or deleted. The
    // output of a procedure call is kept in outputRow().
    quint64 execute();
    const QVariantList &outputRow() const;

    // Runs the statement and puts its whole result into the data set: the fields are defined
    // from the columns (the data set is closed and its fields replaced), then every row is
    // added. A procedure call with output gives its one row. afterEachRow, when given, runs
    // after every row is added and may throw to stop the fetch (the data set is then closed).
    void fetchAll(ClientDataSet &dataSet, const std::function<void()> &afterEachRow = {});

    Firebird::IStatement *handle() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// One-shot helpers: prepare, bind, run.
quint64 executeSql(FbTransaction &transaction, const QString &sql, const QVariantList &params = {});
void fetchAll(FbTransaction &transaction, const QString &sql, ClientDataSet &dataSet,
              const QVariantList &params = {});

} // namespace crivex
