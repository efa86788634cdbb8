#include "tools/DemoSchema.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/SqlScript.h"
#include "platform/system/Errors.h"

#include <QFile>

#include <firebird/Interface.h>

// Outside any namespace, as the resource system requires; a static library's resources are
// only registered when something calls this.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema);
}

namespace crivex::demo {

namespace {

const QString kOwner = QStringLiteral("SYSDBA");
// Seconds a server keeps a demo database open after the last detach.
constexpr int LingerSeconds = 120;

// Demo and fixture databases are scratch data: the engine need not force every page write to
// disk, which makes loading them many times faster. The setting is stored in the file.
void disableForcedWrites(const QString &path)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    IXpbBuilder *dpb = nullptr;
    IAttachment *attachment = nullptr;
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, kOwner.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
        dpb->insertInt(&status, isc_dpb_force_write, 0);
        IProvider *provider = master->getDispatcher();
        attachment = provider->attachDatabase(&status, path.toUtf8().constData(), dpb->getBufferLength(&status),
                                              dpb->getBuffer(&status));
        provider->release();
        attachment->detach(&status);
        attachment = nullptr;
        dpb->dispose();
        status.dispose();
    } catch (const FbException &e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        if (attachment)
            attachment->release();
        if (dpb)
            dpb->dispose();
        status.dispose();
        throw DatabaseError(QString::fromUtf8(text));
    }
}

// The indexes of our own tables: only the secondary ones (not those of keys and unique
// constraints), or all of them.
QStringList ownIndexes(FbAttachment &attachment, bool secondaryOnly)
{
    FbTransaction transaction(attachment);
    FbStatement statement(transaction,
                          QStringLiteral("SELECT TRIM(i.RDB$INDEX_NAME) FROM RDB$INDICES i "
                                         "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0%1 ORDER BY 1")
                              .arg(secondaryOnly ? QStringLiteral(" AND NOT EXISTS "
                                                                  "(SELECT 1 FROM RDB$RELATION_CONSTRAINTS c "
                                                                  "WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)")
                                                 : QString()));
    ClientDataSet rows;
    statement.fetchAll(rows);
    QStringList names;
    for (rows.first(); !rows.eof(); rows.next())
        names << rows.fields(0).asString();
    transaction.commit();
    return names;
}

void alterIndexes(FbAttachment &attachment, const QStringList &names, const QString &statement)
{
    for (const QString &name : names) {
        FbTransaction transaction(attachment);
        executeSql(transaction, statement.arg(name));
        transaction.commit();
    }
}

void setIndexes(FbAttachment &attachment, const QStringList &names, bool active)
{
    alterIndexes(attachment, names, active ? QStringLiteral("ALTER INDEX %1 ACTIVE") : QStringLiteral("ALTER INDEX %1 INACTIVE"));
}

} // namespace

QString schemaText(Schema schema)
{
    initSchemaResources();
    const QString path = schema == Schema::Branch ? QStringLiteral(":/schema/branch.sql")
                                                  : QStringLiteral(":/schema/support.sql");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("O esquema %1 não está no programa.").arg(path));
    return QString::fromUtf8(file.readAll());
}

void createDatabaseFromSchema(const QString &path, Schema schema)
{
    const QString script = schemaText(schema);
    FbAttachment::createDatabase(path, kOwner, QString());
    disableForcedWrites(path);
    FbAttachment attachment(path, kOwner, QString());
    RunSqlScript(attachment, script);
    // A server keeps the database open this long after its last detach, so that the next load
    // finds it open instead of opening it again (an engine in SuperServer mode; the others ignore it).
    FbTransaction transaction(attachment);
    executeSql(transaction, QStringLiteral("ALTER DATABASE SET LINGER TO %1").arg(LingerSeconds));
    transaction.commit();
}

void grantEverythingTo(FbAttachment &attachment, const QStringList &users)
{
    struct Kind {
        const char *query;
        const char *grant;
    };
    static const Kind kinds[] = {
        {"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0", "ALL ON \"%1\""},
        {"SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "EXECUTE ON PROCEDURE \"%1\""},
        {"SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
         "AND RDB$PACKAGE_NAME IS NULL",
         "EXECUTE ON FUNCTION \"%1\""},
        {"SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "USAGE ON SEQUENCE \"%1\""},
        {"SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "USAGE ON EXCEPTION \"%1\""},
    };
    QStringList grants;
    {
        FbTransaction transaction(attachment);
        for (const Kind &kind : kinds) {
            ClientDataSet rows;
            FbStatement(transaction, QString::fromLatin1(kind.query)).fetchAll(rows);
            for (rows.first(); !rows.eof(); rows.next())
                grants << QStringLiteral("GRANT ") + QString::fromLatin1(kind.grant).arg(rows.fields(0).asString());
        }
        transaction.commit();
    }
    for (const QString &user : users) {
        FbTransaction transaction(attachment);
        for (const QString &grant : grants)
            executeSql(transaction, grant + QStringLiteral(" TO USER \"%1\"").arg(user));
        transaction.commit();
    }
}

BulkLoad::BulkLoad(FbAttachment &attachment)
    : attachment_(attachment), indexes_(ownIndexes(attachment, true))
{
    setIndexes(attachment_, indexes_, false);
}

void BulkLoad::finish()
{
    // Rebuilding an index from sorted keys costs far less than keeping it during the load.
    setIndexes(attachment_, indexes_, true);
    indexes_.clear();
    // The optimizer chooses by the selectivity measured last; the indexes of keys were measured
    // on the empty tables and would make it scan pedidos_produtos for an order's items.
    alterIndexes(attachment_, ownIndexes(attachment_, false), QStringLiteral("SET STATISTICS INDEX %1"));
}

} // namespace crivex::demo
