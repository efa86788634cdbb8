#include "grid/Sorting.h"

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "grid/TextUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/SqlText.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"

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

// The statement with its order clause replaced. The upper case goes character by character, so
// that positions found in the scan hold in the result; quoted texts and identifiers keep their
// letters, since upper case would change what they compare with or name, and no clause is looked
// for inside them or in comments.
QString reorderedStatement(const QString &statement, const QString &sortKey)
{
    QString upper = statement;
    QString searchable = statement;
    for (const SqlPiece &piece : scanSqlText(statement)) {
        for (qsizetype i = piece.start; i < piece.start + piece.length; ++i) {
            if (piece.kind != SqlPiece::Kind::Quoted)
                upper[i] = upper[i].toUpper();
            searchable[i] = piece.kind == SqlPiece::Kind::Comment || piece.kind == SqlPiece::Kind::Quoted
                                ? QChar(u'\0')
                                : upper[i];
        }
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
