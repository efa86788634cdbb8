#include "analysis/pages/CostCentres.h"

#include "data/KovaIBQuery.h"

#include <QHash>

#include <optional>

namespace crivex {

namespace {

// Code to name; absent until the first receivables load reads it.
std::optional<QHash<QString, QString>> &names()
{
    static std::optional<QHash<QString, QString>> list;
    return list;
}

} // namespace

bool CostCentreNames::exists()
{
    return names().has_value();
}

void CostCentreNames::create(TKovaIBQuery &rows)
{
    QHash<QString, QString> built;
    const Field &code = rows.fieldByName(QStringLiteral("CODIGO"));
    const Field &name = rows.fieldByName(QStringLiteral("DESCRICAO"));
    for (rows.first(); !rows.eof(); rows.next()) {
        // A name-value lookup finds the first text of a code.
        if (!built.contains(code.asString()))
            built.insert(code.asString(), name.asString());
    }
    names() = std::move(built);
}

QString CostCentreNames::nameOf(const QString &code)
{
    if (!names())
        return code;
    const auto it = names()->constFind(code);
    return it == names()->cend() ? code : it.value();
}

} // namespace crivex
