#include "analysis/pages/CostCentres.h"

#include "platform/dataset/ClientDataSet.h"

#include <optional>

namespace crivex {

namespace {

// Code (case-folded) to name; absent until the first receivables load reads it.
std::optional<QHash<QString, QString>> &names()
{
    static std::optional<QHash<QString, QString>> list;
    return list;
}

// A name-value lookup ignores the letter case of the code.
QString keyOf(const QString &code)
{
    return code.toCaseFolded();
}

} // namespace

bool CostCentreNames::exists()
{
    return names().has_value();
}

CostCentreNames::Names CostCentreNames::read(ClientDataSet &rows)
{
    Names built;
    const Field &code = rows.fieldByName(QStringLiteral("CODIGO"));
    const Field &name = rows.fieldByName(QStringLiteral("DESCRICAO"));
    for (rows.first(); !rows.eof(); rows.next()) {
        // A name-value lookup finds the first text of a code.
        const QString key = keyOf(code.asString());
        if (!built.contains(key))
            built.insert(key, name.asString());
    }
    return built;
}

void CostCentreNames::create(Names list)
{
    names() = std::move(list);
}

QString CostCentreNames::nameOf(const QString &code)
{
    if (!names())
        return code;
    const auto it = names()->constFind(keyOf(code));
    // A cost centre without a name is shown by its code, as one the list lacks.
    return it == names()->cend() || it.value().isEmpty() ? code : it.value();
}

} // namespace crivex
