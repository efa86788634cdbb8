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

// Date formats in the original platform's letters: d dd ddd dddd, m mm mmm mmmm (month),
// yy yyyy, h hh, n nn (minutes), s ss, z zzz, am/pm; "/" and ":" are the locale's separators.
QString formatDateTime(const QString &format, const QDateTime &value, const QLocale &locale = QLocale());

// The locale's short date ("dd/MM/yyyy" in Brazil) and long time ("HH:mm:ss") texts.
QString shortDateText(const QDate &date, const QLocale &locale = QLocale());
QString longTimeText(const QTime &time, const QLocale &locale = QLocale());
// Short date, a blank and the long time; only the date when the time is midnight.
QString dateTimeText(const QDateTime &value, const QLocale &locale = QLocale());

} // namespace crivex
