#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <exception>

namespace crivex {

struct BranchAccess;

// One input of a write block: the variable its body reads (as ":NAME"), its SQL type and value
// (an integer or a text; null for NULL).
struct BlockInput {
    QString name;
    QString type;
    QVariant value;
};

// The text of a write block, an EXECUTE BLOCK that the branch's server runs whole (one statement:
// all of it is committed or none) and that answers its outcome as one row.
// Direct way: the inputs are the block's input parameters ("NAME TYPE = ?"), bound in order.
// Web way: the web substitution of ":name"s would take the body's own variables for parameters
// and has no "?" to fill, so the inputs are local variables given their values in the body's
// first lines, as literals: whole numbers as numbers, texts through the quoting helper as
// expressions in which no line break stands inside quotes (the substitution turns line breaks
// into spaces).
struct WriteBlockText {
    QString sql;
    QVariantList boundValues; // in the order of the "?"s; empty on the web way
};
WriteBlockText BuildWriteBlock(bool webWay, const QList<BlockInput> &inputs, const QString &returns,
                               const QString &body);

// Runs the block on Qry_Geral, pointed at its branch, in a transaction of its own (the direct way
// commits it when the row has come, the web server when the block has run) and leaves the query
// on the block's row. On the web way the row comes back as a data packet: an error page, a page
// of another server or a body that is no packet is a DataSetError, never a row. A block that
// answers no row is a DataSetError too.
void OpenWriteBlock(const BranchAccess &access, const QList<BlockInput> &inputs, const QString &returns,
                    const QString &body);

// For an error OpenWriteBlock raised: the block may have run all the same, since the connection
// went down or the web exchange failed after the request was on its way (its answer was lost).
bool AnswerLost(const std::exception_ptr &error);

} // namespace crivex
