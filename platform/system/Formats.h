#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace crivex {

// Numeric display formats of the system, as the original platform wrote them: up to three
// sections "positive;negative;zero", '0' a digit always shown, '#' a digit shown when
// significant, ',' anywhere before the decimal point turns on thousands grouping, '.' the
// decimal point, anything else (or text in quotes) literal. Separators come from the locale
// (Brazilian: 1.234,50). An empty format gives the shortest exact form.
QString formatFloat(const QString &format, double value, const QLocale &locale = QLocale());

// The amount formats the windows share, one spelling each: most amounts, the order's totals
// (one thousands group fewer), weights, and a currency field that has no format of its own.
inline constexpr char16_t MoneyFormat[] = u"#,###,###,##0.00";
inline constexpr char16_t TotalFormat[] = u"###,###,##0.00";
inline constexpr char16_t WeightFormat[] = u"#,##0.000";
inline constexpr char16_t CurrencyFieldFormat[] = u"#,##0.00";
inline QString formatFloat(const char16_t *format, double value, const QLocale &locale = QLocale())
{
    return formatFloat(QString::fromUtf16(format), value, locale);
}

// Date formats in the original platform's letters: d dd ddd dddd, m mm mmm mmmm (month),
// yy yyyy, h hh, n nn (minutes), s ss, z zzz, am/pm; "/" and ":" are the locale's separators.
QString formatDateTime(const QString &format, const QDateTime &value, const QLocale &locale = QLocale());

// The locale's short date ("dd/MM/yyyy" in Brazil) and long time ("HH:mm:ss") texts.
QString shortDateText(const QDate &date, const QLocale &locale = QLocale());
QString longTimeText(const QTime &time, const QLocale &locale = QLocale());
// Short date, a blank and the long time; only the date when the time is midnight.
QString dateTimeText(const QDateTime &value, const QLocale &locale = QLocale());

} // namespace crivex
