/*
 * Fits texts to a width, keeps query results in cache files and runs short jobs on databases. The
 * cache writers and the scalar queries each open a PrivateConnection, which copies the settings of
 * the component passed in and works in its own transaction; the writers save rows as files that
 * can be read later without a database. A missing cache file is no error to the readers.
 * ConnectBranch goes through ConnectNamed to RunNamed, which puts what was attempted in front of
 * the error's message.
 */
#include "data/Utils.h"

#include "data/ZELConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/HostPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace crivex {

// ---- text fitting ------------------------------------------------------------------------------

QString PadText(QChar padChar, QChar side, const QString &text, int width)
{
    // A negative width counts as 0; QString::left would return the whole text for it.
    const qsizetype target = std::max(width, 0);
    if (text.size() < target) {
        // 'A' pads in front and 'D' behind: "42" to width 5 with zeros and 'A' gives "00042". For
        // another side a short text stays short.
        const QString padding(target - text.size(), padChar);
        if (side == u'A')
            return padding + text;
        if (side == u'D')
            return text + padding;
        return text;
    }
    return text.left(target);
}

// ---- cache files -------------------------------------------------------------------------------

QString CacheFolder()
{
    return QDir(HostFolder()).filePath(ZELConsts::CacheFolder);
}

QString CacheFilePath(const QString &fileName)
{
    return QDir(CacheFolder()).filePath(fileName);
}

std::unique_ptr<ClientDataSet> LoadCacheFile(const QString &fileName)
{
    auto dataSet = std::make_unique<ClientDataSet>();
    const QString path = CacheFilePath(fileName);
    // Without a file the caller gets a data set with nothing loaded, not a null pointer.
    if (QFileInfo::exists(path))
        dataSet->loadFromFile(path);
    return dataSet;
}

// An empty optional means that the file is missing and nothing else; when no row passes the
// filter, the optional still holds whatever the field gives.
std::optional<QVariant> ReadCacheValue(const QString &fileName, const QString &fieldName,
                                       const QString &filter)
{
    const QString path = CacheFilePath(fileName);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    ClientDataSet rows;
    rows.setFiltered(false);
    rows.loadFromFile(path);
    if (!filter.trimmed().isEmpty()) {
        rows.setFilter(filter);
        rows.setFiltered(true);
    }
    // Resolved before the value is read, so that a missing field fails even when no row passes.
    const Field &field = rows.fieldByName(fieldName);
    return field.value();
}

QDateTime ZeroDateTime()
{
    // Marks a date that is not known: ReadCachedCurrentDate falls back on it, so what it returns
    // is a valid date.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

QDateTime ReadCachedCurrentDate()
{
    const QString path = CacheFilePath(ZELConsts::CurrentDateFile);
    if (!QFileInfo::exists(path))
        return ZeroDateTime();
    ClientDataSet rows;
    rows.loadFromFile(path);
    rows.first();
    const QDateTime value = rows.fieldByName(ZELConsts::CurrentDateField).asDateTime();
    return value.isValid() ? value : ZeroDateTime();
}

namespace {

void writeQueryCache(const TIBDatabase &component, const QStringList &sql, const QString &fileName)
{
    PrivateConnection connection(component);
    TKovaIBQuery &query = connection.query();
    query.SQL().assign(sql);
    // Opened before the folder and the file are touched, so a failing query leaves the older cache
    // file as it was.
    query.Open();
    // The host may run from a folder where the cache cannot live; the older file then stays.
    if (!QDir().mkpath(CacheFolder()))
        return;
    query.saveToFile(CacheFilePath(fileName));
}

} // namespace

void WriteRepresentativesCache(const TIBDatabase &component)
{
    writeQueryCache(component,
                    {QStringLiteral("select distinct codigo, nome, funcao, cod_fornecedor from vendedores"),
                     QStringLiteral("where ativo = 'SIM'"), QStringLiteral("order by nome")},
                    ZELConsts::RepresentativesFile);
}

void WriteConfigurationCache(const TIBDatabase &component, const QString &fileName)
{
    writeQueryCache(component, {QStringLiteral("select * from configuracoes")}, fileName);
}

// ---- private connections -----------------------------------------------------------------------

PrivateConnection::PrivateConnection(const TIBDatabase &component)
{
    database_.setLoginPrompt(false);
    database_.setDatabaseName(component.DatabaseName());
    database_.setParams(component.Params());
    // With shared attachments, connecting takes the database's attachment, and other threads wait
    // for it until this object disconnects, so it should live briefly. A thread that already holds
    // one gets another of its own.
    database_.setSharedAttachments(component.sharedAttachments());
    transaction_.setDefaultDatabase(&database_);
    query_.setDatabase(&database_);
    query_.setTransaction(&transaction_);
    // A failure here unwinds the members, which disconnect themselves.
    database_.setConnected(true);
    transaction_.setActive(false);
    transaction_.setActive(true);
}

PrivateConnection::~PrivateConnection()
{
    try {
        // Closed first because a shared attachment must go back with nothing open on it. Writes
        // not committed by now are lost.
        query_.Close();
        // Disconnecting rolls back what is still open, without connecting again first.
        database_.setConnected(false);
    } catch (...) {
        // Released anyway: the members detach whatever is left without throwing.
    }
}

// ---- branch connection -------------------------------------------------------------------------

void RunNamed(const QString &what, const std::function<void()> &work)
{
    // With "conectar ao CD Norte" the message starts "Não foi possível conectar ao CD Norte." and
    // the original text follows on the next line.
    const QString lead = QStringLiteral("Não foi possível %1.\n").arg(what);
    try {
        work();
    } catch (const DatabaseError &e) {
        // The new error keeps the code, the SQL state and the lost-connection mark, so callers can
        // still decide by them. Errors of classes not caught here pass unchanged.
        throw DatabaseError(lead + e.message(), e.code(), e.sqlState(), e.statement(), e.connectionLost());
    } catch (const HttpError &e) {
        throw HttpError(lead + e.message(), e.status(), e.requestSent());
    } catch (const DataSetError &e) {
        // A web answer that brought no rows (an error page, a body that is no packet).
        throw DataSetError(lead + e.message());
    }
}

void ConnectNamed(TIBDatabase &component, const QString &whichDatabase)
{
    RunNamed(QStringLiteral("conectar ") + whichDatabase, [&] { component.setConnected(true); });
}

void ConnectBranch(TIBDatabase &component, const QString &branchDb,
                   const TIBDatabase &mainDatabase, const QString &branchName)
{
    const QStringList params = mainDatabase.Params(); // the main database may be the component
    // Name and params are changed while disconnected. After a failed connect the component keeps
    // the branch's settings; the former ones are not restored.
    component.setConnected(false);
    component.setDatabaseName(branchDb);
    component.setParams(params);
    ConnectNamed(component, branchName.isEmpty() ? QStringLiteral("ao banco do CD %1").arg(branchDb)
                                                 : QStringLiteral("ao CD %1").arg(branchName));
}

// ---- scalar queries ----------------------------------------------------------------------------

namespace {

// Runs the statement on a private connection and hands its first row to read.
template <typename Read>
auto queryFirstColumn(const TIBDatabase &component, const QString &sql, const QVariantList &values,
                      Read read)
{
    PrivateConnection connection(component);
    TKovaIBQuery &query = connection.query();
    query.SQL().setText(sql);
    TParams &params = query.Params();
    // A surplus value would make operator[] throw std::out_of_range, so it is refused here with a
    // readable message. Values go by position, one per occurrence, so a name used twice takes two;
    // fewer values leave the rest unset.
    if (values.size() > params.count())
        throw DataSetError(QStringLiteral("A consulta tem %1 parâmetro(s) e recebeu %2 valor(es).")
                               .arg(params.count())
                               .arg(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        params[int(i)].setValue(values[i]);
    query.Open();
    if (query.fieldCount() == 0)
        throw DataSetError(QStringLiteral("A consulta não retornou colunas."));
    // Read while the connection is open; the result must not refer to the field, which ends with
    // it. An empty result is not reported here.
    return read(query.fields(0));
}

} // namespace

// Each call has its own connection and transaction, so two calls may see different states of the
// data.
double QueryFloat(const TIBDatabase &component, const QString &sql, const QVariantList &values)
{
    return queryFirstColumn(component, sql, values, [](const Field &f) { return f.asFloat(); });
}

int QueryInteger(const TIBDatabase &component, const QString &sql, const QVariantList &values)
{
    return queryFirstColumn(component, sql, values, [](const Field &f) { return f.asInteger(); });
}

QString QueryString(const TIBDatabase &component, const QString &sql, const QVariantList &values)
{
    return queryFirstColumn(component, sql, values, [](const Field &f) { return f.asString(); });
}

} // namespace crivex
