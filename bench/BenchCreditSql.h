#pragma once

// The credit statements with their parameters written in, for the raw fbclient floors (their
// binder takes integers and texts only).

#include "analysis/credit/CreditPicture.h"
#include "analysis/credit/CreditSql.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace crivex::bench {

// The statement with each named date written as a literal, the longest names first so that no
// name replaces the start of another.
inline std::string withDates(QString sql, std::map<QString, QDate> dates)
{
    std::vector<std::pair<QString, QDate>> byLength(dates.begin(), dates.end());
    std::sort(byLength.begin(), byLength.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &[name, date] : byLength)
        sql.replace(u':' + name, QStringLiteral("date '%1'").arg(date.toString(Qt::ISODate)));
    return sql.replace(QStringLiteral(":xcliente2"), QStringLiteral("?")).replace(QStringLiteral(":xcliente"), QStringLiteral("?")).toStdString();
}

inline std::map<QString, QDate> datesOf(const CreditStatement &s, const CreditDates &d)
{
    std::map<QString, QDate> dates;
    for (const QString &n : s.references)
        dates[n] = d.reference;
    for (const QString &n : s.overdueSince)
        dates[n] = d.overdueSince;
    for (const QString &n : s.windowStarts)
        dates[n] = d.windowStart;
    return dates;
}

inline std::string withCentres(std::string sql, const CreditStatement &s, const QStringList &centres)
{
    QString text = QString::fromStdString(sql);
    for (qsizetype i = s.chequeCentres.size() - 1; i >= 0; --i)
        text.replace(u':' + s.chequeCentres[i], u'\'' + centres.value(i) + u'\'');
    return text.toStdString();
}

} // namespace crivex::bench
