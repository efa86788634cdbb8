#include "grid/Sorting.h"

#include "grid/TextUtils.h"
#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/ClientDataSet.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace crivex {

namespace {

const QString sortFailedText = QStringLiteral("Não é possível ordenar por essa coluna: ");

bool hasIndexDef(const ClientDataSet &dataSet, const QString &name)
{
    const auto &defs = dataSet.indexDefs();
    return std::any_of(defs.begin(), defs.end(),
                       [&](const IndexDef &def) { return def.name == name; });
}

void applySort(ClientDataSet &dataSet, const QString &fieldNames, bool descending)
{
    dataSet.setIndexName(QString());
    dataSet.setIndexFieldNames(QString());
    dataSet.clearIndexDefs();

    if (!fieldNames.contains(u';')) {
        const QString name = QStringLiteral("IDX_") + fieldNames.left(26);
        dataSet.addIndexDef({name, fieldNames, descending});
        dataSet.setIndexName(name);
    } else {
        QStringList pieces;
        SplitText(fieldNames, QStringLiteral(";"), pieces);
        QStringList order;
        for (const QString &piece : pieces) {
            const QString name = piece.left(30);
            if (!hasIndexDef(dataSet, name))
                dataSet.addIndexDef({name, piece, false});
            // The order names the fields themselves: a 31-character field name (Firebird's
            // longest) cut to the definition's 30 would name no field at all.
            order << piece;
        }
        dataSet.setIndexFieldNames(order.join(u';').trimmed());
    }
    dataSet.first();
}

// A failed sort leaves the rows as they were loaded, without half a sort.
void restoreLoadOrder(ClientDataSet &dataSet) noexcept
{
    try {
        dataSet.setIndexName(QString());
        dataSet.setIndexFieldNames(QString());
        dataSet.clearIndexDefs();
    } catch (...) {
        // An inactive data set has no order to restore.
    }
}

// The field list for SortDataSet: "," becomes ";", " desc" goes, and a piece made of digits
// names the query's field at that 1-based position.
QString sortFieldsOf(const ClientDataSet &dataSet, const QString &sortKey)
{
    QString key = sortKey;
    key.replace(u',', u';');
    key.remove(QStringLiteral(" desc"), Qt::CaseInsensitive);
    QStringList pieces;
    SplitText(key, QStringLiteral(";"), pieces);
    for (QString &piece : pieces) {
        if (DigitsOnly(piece).size() != piece.size())
            continue; // a field name already
        bool ok = false;
        const int position = piece.toInt(&ok);
        if (!ok || position < 1 || position > dataSet.fieldCount())
            throw DataSetError(QStringLiteral("A consulta não tem a coluna %1").arg(piece));
        piece = dataSet.fields(position - 1).fieldName();
    }
    return pieces.join(u';');
}

// What each character of a statement belongs to: plain text, a quoted text or identifier
// ('...' or "..." with doubled quotes inside), or a comment (-- to the end of the line, /* */).
enum class CharKind : quint8 { Plain, Quoted, Comment };

std::vector<CharKind> classifyStatement(const QString &sql)
{
    const qsizetype n = sql.size();
    std::vector<CharKind> kinds(size_t(n), CharKind::Plain);
    auto mark = [&](qsizetype from, qsizetype to, CharKind kind) {
        std::fill(kinds.begin() + from, kinds.begin() + std::min(to, n), kind);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            while (end < n && !(sql[end] == c && (end + 1 >= n || sql[end + 1] != c)))
                end += sql[end] == c ? 2 : 1;
            mark(i, end + 1, CharKind::Quoted);
            i = end + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (end < n && sql[end] != u'\n')
                ++end;
            mark(i, end, CharKind::Comment);
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            end = close < 0 ? n : close + 2;
            mark(i, end, CharKind::Comment);
            i = end;
        } else {
            i = end;
        }
    }
    return kinds;
}

// The statement with its order clause replaced. The upper case goes character by character, so
// that positions found in the scan hold in the result; quoted texts and identifiers keep their
// letters, since upper case would change what they compare with or name, and no clause is looked
// for inside them or in comments.
QString reorderedStatement(const QString &statement, const QString &sortKey)
{
    const std::vector<CharKind> kinds = classifyStatement(statement);
    QString upper = statement;
    QString searchable = statement;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const CharKind kind = kinds[size_t(i)];
        if (kind != CharKind::Quoted)
            upper[i] = upper[i].toUpper();
        searchable[i] = kind == CharKind::Plain ? upper[i] : QChar(u'\0');
    }
    const qsizetype orderBy = searchable.indexOf(QLatin1String("ORDER BY"));
    if (orderBy < 0)
        return statement + QStringLiteral(" ORDER BY ") + sortKey;
    return upper.left(orderBy).trimmed() + QStringLiteral(" ORDER BY ") + sortKey;
}

void sortOnServer(TKovaIBQuery &query, const QString &sortKey)
{
    const std::vector<TParam> saved(query.Params().begin(), query.Params().end());
    const QString statement = query.SQL().text();

    TIBTransaction *transaction = query.Transaction();
    if (!transaction)
        throw DataSetError(QStringLiteral("A consulta não tem transação definida."));
    transaction->setActive(false);
    transaction->setActive(true);
    query.Close();

    query.SQL().setText(reorderedStatement(statement, sortKey));
    TParams &params = query.Params();
    const size_t restored = std::min(saved.size(), size_t(params.count()));
    for (size_t i = 0; i < restored; ++i) {
        TParam &param = params[int(i)];
        param.setDataType(saved[i].DataType());
        param.setValue(saved[i].value());
    }
    query.Open();
}

} // namespace

void SortDataSet(ClientDataSet &dataSet, const QString &fieldNames, bool descending)
{
    QString failure;
    try {
        applySort(dataSet, fieldNames, descending);
        return;
    } catch (const Error &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    restoreLoadOrder(dataSet);
    Dialogs::current().information(nullptr, sortFailedText + failure);
}

void SortQuery(TKovaIBQuery &query, const QString &sortKey)
{
    QString failure;
    try {
        if (query.webWay()) {
            const QString fields = sortFieldsOf(query, sortKey);
            SortDataSet(query, fields, sortKey.contains(QStringLiteral(" desc"), Qt::CaseInsensitive));
        } else {
            sortOnServer(query, sortKey);
        }
        return;
    } catch (const Error &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    Dialogs::current().information(nullptr, sortFailedText + failure);
}

} // namespace crivex
