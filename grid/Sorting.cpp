#include "grid/Sorting.h"

#include "grid/TextUtils.h"
#include "platform/ClientDataSet.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <algorithm>
#include <exception>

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

} // namespace crivex
