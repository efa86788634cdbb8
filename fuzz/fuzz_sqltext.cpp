// The SQL text scanner (parameters, literals, comments) and the isql-style script splitter.
#include "fuzz/FuzzInput.h"
#include "platform/firebird/SqlScript.h"
#include "platform/firebird/SqlText.h"
#include "platform/system/Errors.h"

namespace {

// The pieces of a scan cover the text exactly, in order, each at least one character long.
void checkScan(const QString &sql, crivex::DoubleColon doubleColon)
{
    qsizetype at = 0;
    for (const crivex::SqlPiece &piece : crivex::scanSqlText(sql, doubleColon)) {
        if (piece.start != at || piece.length <= 0 || piece.start + piece.length > sql.size())
            __builtin_trap();
        at += piece.length;
    }
    if (at != sql.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(crivex::fuzz::inputBytes(data, size));
    checkScan(sql, crivex::DoubleColon::Text);
    checkScan(sql, crivex::DoubleColon::SecondBeginsParameter);
    for (qsizetype at = 0; at < sql.size() && at < 64; ++at) {
        const crivex::SqlPiece piece = crivex::sqlPieceAt(sql, at);
        if (piece.start != at || piece.length <= 0 || piece.start + piece.length > sql.size())
            __builtin_trap();
    }
    (void)crivex::QuotedSqlString(sql);
    try {
        for (const crivex::ScriptStatement &statement : crivex::splitSqlScript(sql))
            if (statement.line < 1)
                __builtin_trap();
    } catch (const crivex::Error &) {
    }
    return 0;
}
