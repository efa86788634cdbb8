#pragma once

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace crivex {

class ClientDataSet;
class TIBDatabase;

// ---- text fitting ------------------------------------------------------------------------------

// Fits text to width characters for fixed-width codes: side 'A' pads in front with padChar,
// side 'D' pads behind; any other side leaves a short text as it is. A longer text is cut to its
// first width characters whatever the side (a width below one gives "").
QString PadText(QChar padChar, QChar side, const QString &text, int width);

// ---- cache files -------------------------------------------------------------------------------

// The host's cache folder: the host folder followed by "TempData" (no trailing separator).
QString CacheFolder();
// A cache file's path in the cache folder.
QString CacheFilePath(const QString &fileName);

// A new data set owned by the caller: the file's rows, open on the first one, when the file
// exists; otherwise an empty data set that is not open, so that positioning it or reading a
// field fails with the data set's own error. A file that exists but is no data packet is a
// DataSetError.
std::unique_ptr<ClientDataSet> LoadCacheFile(const QString &fileName);

// The value of fieldName in the first row of the file that passes filter (the data set's filter
// syntax, e.g. "nome = 'VORMEK'"; empty or blank means no filter). The result is unassigned
// (std::nullopt) when the file does not exist, and a null QVariant when no row passes, so that
// either compares unequal to "SIM". A field the file does not hold, or a malformed filter, is
// the data set's DataSetError.
std::optional<QVariant> ReadCacheValue(const QString &fileName, const QString &fieldName,
                                       const QString &filter);

// The platform's zero date and time, 30/12/1899 00:00, in the form the data sets keep
// date-times (no time zone, Qt::UTC). Every date of a real document lies after it.
QDateTime ZeroDateTime();

// CURRENT_DATE of the first row of "seg00.data" as a date and time; ZeroDateTime() when the file
// does not exist, holds no row or a null date.
QDateTime ReadCachedCurrentDate();

// Saves the active representatives of the component's database (distinct codigo, nome, funcao,
// cod_fornecedor, ordered by nome) to "seg04.data", through a private connection. The file is
// replaced as a whole, atomically. When the cache folder cannot be created nothing is saved and
// nothing is said. Connection and SQL errors propagate.
void WriteRepresentativesCache(const TIBDatabase &component);

// The same for every row and column of configuracoes, saved to fileName (the system uses
// "seg06.data").
void WriteConfigurationCache(const TIBDatabase &component, const QString &fileName);

// ---- private connections -----------------------------------------------------------------------

// A connection of one operation's own, built from a caller's component: a new TKovaIBDatabase
// (login prompt off, the caller's connection string, a copy of the caller's parameter list, so
// the same user and password; the web settings come from the ini file at connect as for every
// component), a TKovaIBTransaction on it and a TKovaIBQuery on both. The constructor connects and
// restarts the transaction; the destructor closes the query, disconnects and releases all three,
// on every path. The caller's component is only read. A component with shared attachments gives
// them to the private connection, which then takes its database's attachment from them.
class PrivateConnection {
public:
    explicit PrivateConnection(const TIBDatabase &component);
    ~PrivateConnection();
    PrivateConnection(const PrivateConnection &) = delete;
    PrivateConnection &operator=(const PrivateConnection &) = delete;

    TKovaIBDatabase &database() { return database_; }
    TKovaIBTransaction &transaction() { return transaction_; }
    TKovaIBQuery &query() { return query_; }

private:
    // Destroyed in reverse: the query, then the transaction, then the connection it uses.
    TKovaIBDatabase database_;
    TKovaIBTransaction transaction_;
    TKovaIBQuery query_;
};

// ---- branch connection -------------------------------------------------------------------------

// Runs the work; a database, HTTP or data set error it raises says first what failed ("Não foi
// possível " what "."), then gives its own text on the next line, and keeps its kind, code and
// SQLSTATE.
void RunNamed(const QString &what, const std::function<void()> &work);

// Connects the component. A failure says first which database failed, as in "Não foi possível
// conectar ao banco de suporte.", then gives the error's own text on the next line; the error
// keeps its kind, code and SQLSTATE.
void ConnectNamed(TIBDatabase &component, const QString &whichDatabase);

// Points a component at a branch database: disconnect, connection string := branchDb, parameter
// list := a copy of the main database's, connect. A failure names the branch (by branchName, or
// by branchDb when no name is given). The queries and transactions of the window are pointed at
// the component by the caller.
void ConnectBranch(TIBDatabase &component, const QString &branchDb,
                   const TIBDatabase &mainDatabase, const QString &branchName = {});

// ---- scalar queries ----------------------------------------------------------------------------

// Each runs sql (one or more lines) on a private connection of the component, its parameter
// occurrences taking values in the order given, and returns the first column of the first row:
// as a float, a 32-bit integer or a text. No row (or a null value) gives 0, 0 and "". More values
// than the statement has parameters is a DataSetError; connection and SQL errors propagate.
double QueryFloat(const TIBDatabase &component, const QString &sql, const QVariantList &values = {});
int QueryInteger(const TIBDatabase &component, const QString &sql, const QVariantList &values = {});
QString QueryString(const TIBDatabase &component, const QString &sql, const QVariantList &values = {});

} // namespace crivex
