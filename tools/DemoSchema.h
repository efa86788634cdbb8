#pragma once

#include <QString>
#include <QStringList>

namespace crivex {
class FbAttachment;
}

namespace crivex::demo {

enum class Schema { Branch, Support };

// The text of schema/branch.sql or schema/support.sql, built into the program.
QString schemaText(Schema schema);

// Creates an empty database file (UTF8, owner SYSDBA, writes not forced page by page) on the
// embedded engine and runs the schema on it. The process must already use its Firebird root
// (UsePrivateFirebirdRoot).
void createDatabaseFromSchema(const QString &path, Schema schema);

// Grants every table, view, procedure, function, sequence and exception of the database to each
// of these users (names as Firebird holds them, upper case), so that they work in it under their
// own names with no administrator's rights.
void grantEverythingTo(FbAttachment &attachment, const QStringList &users);

// Loading many rows: the secondary indexes stay inactive from construction until finish(),
// which builds them again and measures the statistics of every index on the data loaded.
class BulkLoad {
public:
    explicit BulkLoad(FbAttachment &attachment);
    void finish();

private:
    FbAttachment &attachment_;
    QStringList indexes_;
};

} // namespace crivex::demo
