/*
 * Turns numbers and date-times into text by way of format strings. A number passes through three
 * steps: shortestDecimal makes a digit string of it, roundToDecimals cuts that to the decimals of
 * the chosen section, and applySection writes the digits into the section's placeholders. The sign
 * travels apart from the digits, so rounding works on magnitudes only. Dates take a single
 * left-to-right pass in formatDateTime, which borrows separators and names from the locale and
 * leans on shortDateText, longTimeText and dateTimeText for whole dates and times. Nothing is kept
 * between calls.
 */
#include "platform/system/Formats.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace crivex {

namespace {

// A finite non-negative number as decimal digits: value = 0.<digits> x 10^exponent, no leading
// or trailing zeros in digits; zero has no digits.
struct Decimal {
    // 1234.5 is "12345" with exponent 4, and 0.05 is "5" with exponent -1.
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    int integerDigitCount() const { return exponent > 0 ? exponent : 0; }
    // The digit at a place counted from the decimal point: 1 = units, 2 = tens ...;
    // 0 = first decimal, -1 = second decimal ...
    char digitAtPlace(int place) const
    {
        // The first digit sits at the place equal to the exponent: for 1234.5, place 1 is index 3,
        // the '4', and place 0 is index 4, the '5'. Places outside the stored digits read as '0',
        // so callers can pad on either side without checking.
        const int index = exponent - place;
        return index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
    }
    int fractionDigitCount() const
    {
        // A negative exponent adds the zeros right after the point: 0.05 gives 1 - (-1) = 2. A
        // whole number such as 1200, "12" with exponent 4, gives a negative count and so 0.
        const int count = int(digits.size()) - exponent;
        return count > 0 ? count : 0;
    }
};

// Restores the rule that digits end in no zero. isZero depends on it, because zero must have no
// digits at all rather than a string of '0'. Otherwise the exponent stays, since dropping zeros at
// the end does not move the first digit.
void trimTrailingZeros(Decimal &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

// The shortest text that reads back as the same double: what a person typed or what the database
// stored, so rounding works on 1.005 and not on 1.00499999999999989...
Decimal shortestDecimal(double magnitude)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    }
    int exponent = 0;
    // from_chars accepts a minus but no plus, so the plus that to_chars writes is stepped over.
    // 1234.5 arrives as "1.2345e+03"; moving the point in front of the first digit makes the
    // exponent 3 + 1 = 4.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    d.exponent = exponent + 1;
    trimTrailingZeros(d);
    return d;
}

// Half away from zero, on the decimal digits.
Decimal roundToDecimals(Decimal d, int decimals)
{
    // For 1.005 at two decimals the digits are "1005" with exponent 1, so keep is 3; the '5' at
    // index 3 then rounds "100" up to "101", which is 1.01.
    const int keep = d.exponent + decimals; // digits that stay
    if (keep >= int(d.digits.size()))
        return d;
    // The first dropped place lies before the first digit and holds a zero: 0.009 at one decimal
    // has exponent -2 and keep -1. With keep 0 the first digit itself still decides, so 0.05 at
    // one decimal becomes 0.1.
    if (keep < 0)
        return {};
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            // The kept digits were all 9, or none was kept, so the carry needs a new place in
            // front: 0.995 at two decimals goes from "99" to "00", then "100" with exponent 1,
            // trimmed to "1".
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    trimTrailingZeros(d);
    return d;
}

// ---- numeric formats -------------------------------------------------------------------------

QStringList splitSections(const QString &format)
{
    // Quotes stay in the pieces because scanSection and applySection read them again; here they
    // only keep a quoted ';' from splitting. There is at least one piece, which formatFloat relies
    // on when it takes index 0.
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// What the placeholders of a section ask for. "#,##0.00" gives integerPlaces 4, firstZero 3,
// decimals 2 and lastZeroDecimal 2, with hasPoint and grouping both true.
struct SectionLayout {
    int integerPlaces = 0;  // '0' and '#' before the decimal point
    int firstZero = -1;     // index among integer placeholders of the first '0', -1 when none
    int decimals = 0;       // placeholders after the decimal point
    int lastZeroDecimal = 0; // 1-based position of the last '0' after the point, 0 when none
    bool hasPoint = false;
    bool grouping = false;
};

// Has to read quotes and the point the same way as applySection, which walks the same text using
// these counts.
SectionLayout scanSection(const QString &section)
{
    SectionLayout layout;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (layout.hasPoint) {
                ++layout.decimals;
                if (c == u'0')
                    layout.lastZeroDecimal = layout.decimals;
            } else {
                if (c == u'0' && layout.firstZero < 0)
                    layout.firstZero = layout.integerPlaces;
                ++layout.integerPlaces;
            }
        } else if (c == u'.') {
            layout.hasPoint = true;
        } else if (c == u',' && !layout.hasPoint) {
            layout.grouping = true;
        }
    }
    return layout;
}

// Does no rounding: the number must already fit the section's decimals, or digits past the last
// placeholder are lost. The minus goes in front of everything, literal text included.
QString applySection(const QString &section, const Decimal &number, bool minus,
                     const QLocale &locale)
{
    const SectionLayout layout = scanSection(section);
    const QString decimalPoint = locale.decimalPoint();
    const QString groupSeparator = locale.groupSeparator();
    const int valueDigits = number.integerDigitCount();
    // The last '0' after the point forces decimals up to its position, while a '#' behind it
    // appears only if the number reaches that far: "0.0#" shows 1.5 with one decimal and 1.25 with
    // two.
    const int fractionShown = std::max(layout.lastZeroDecimal, number.fractionDigitCount());

    QString out;
    if (minus)
        out += u'-';

    // Place 1 is the units, so a separator follows places 4, 7 and so on, but not the units.
    auto putIntegerDigit = [&](int place) {
        out += QChar(u'0' + (number.digitAtPlace(place) - '0'));
        if (layout.grouping && place > 1 && (place - 1) % 3 == 0)
            out += groupSeparator;
    };
    // Digits beyond the placeholders go in front of the first one.
    auto putLeadingDigits = [&]() {
        // 1234567 in "#,##0" has seven digits for four placeholders, so places 7, 6 and 5 are
        // written before the first '#' handles place 4.
        for (int place = valueDigits; place > layout.integerPlaces; --place)
            putIntegerDigit(place);
    };

    int integerIndex = 0;
    int decimalIndex = 0;
    bool pastPoint = false;
    bool pointWritten = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !pastPoint) {
            if (integerIndex == 0)
                putLeadingDigits();
            const int place = layout.integerPlaces - integerIndex;
            // A placeholder left of the number's first digit prints nothing unless a '0' stands
            // there or earlier. In "#,##0" a 5 skips places 4 to 2; a zero, which has no digits,
            // still prints '0' at place 1 because index 3 equals firstZero.
            if (place <= valueDigits
                || (layout.firstZero >= 0 && integerIndex >= layout.firstZero))
                putIntegerDigit(place);
            ++integerIndex;
        } else if (c == u'0' || c == u'#') {
            ++decimalIndex;
            if (decimalIndex <= fractionShown) {
                // The point waits for the first decimal that is shown, so "0.##" writes 3 as "3"
                // with no point behind it.
                if (!pointWritten) {
                    out += decimalPoint;
                    pointWritten = true;
                }
                out += QChar(u'0' + (number.digitAtPlace(1 - decimalIndex) - '0'));
            }
        } else if (c == u'.') {
            if (!pastPoint) {
                pastPoint = true;
                // A format without integer placeholders still shows the integer digits.
                if (layout.integerPlaces == 0)
                    putLeadingDigits();
            }
        } else if (c == u',') {
            // Only a switch for grouping.
        } else {
            out += c;
        }
    }
    return out;
}

// An empty section counts as absent: in "0.00;;-" a negative number falls back to the first
// section with a minus, while zero prints "-".
std::optional<QString> section(const QStringList &sections, int index)
{
    if (index < sections.size() && !sections.at(index).isEmpty())
        return sections.at(index);
    return std::nullopt;
}

QString shortestText(double value, const QLocale &locale)
{
    const Decimal d = shortestDecimal(std::fabs(value));
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (value < 0)
        out += u'-';
    auto digit = [&](size_t i) { return QChar(u'0' + (d.digits[i] - '0')); };
    // Plain notation covers up to 15 integer digits and up to four zeros after the point: 0.00001
    // has exponent -4 and is written out, while 0.000001 has -5 and becomes "1E-6".
    if (d.exponent > 15 || d.exponent < -4) {
        out += digit(0);
        if (d.digits.size() > 1) {
            out += locale.decimalPoint();
            for (size_t i = 1; i < d.digits.size(); ++i)
                out += digit(i);
        }
        out += u'E' + QString::number(d.exponent - 1);
        return out;
    }
    if (d.exponent <= 0) {
        out += u'0' + locale.decimalPoint() + QString(-d.exponent, u'0');
        for (size_t i = 0; i < d.digits.size(); ++i)
            out += digit(i);
        return out;
    }
    // Runs past the digits to fill a whole number with zeros: 1200 is "12" with exponent 4, and as
    // i stops at 3 no point is written. 12.5, "125" with exponent 2, gets its point before index
    // 2.
    for (int i = 0; i < std::max(d.exponent, int(d.digits.size())); ++i) {
        if (i == d.exponent)
            out += locale.decimalPoint();
        out += i < int(d.digits.size()) ? digit(size_t(i)) : QChar(u'0');
    }
    return out;
}

// ---- date formats ----------------------------------------------------------------------------

QString separatorOf(const QString &qtFormat, const QString &fallback)
{
    // The first character outside quotes that is no letter decides, so "dd/MM/yyyy" gives "/". The
    // search ends there even when it is a blank, which gives the fallback.
    bool quoted = false;
    for (const QChar c : qtFormat) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter())
            return c.isSpace() ? fallback : QString(c);
    }
    return fallback;
}

QString dateSeparator(const QLocale &locale)
{
    return separatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString timeSeparator(const QLocale &locale)
{
    return separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

// Qt's long time format carries the time zone ("HH:mm:ss t"); the system's long time has none.
QString longTimeFormat(const QLocale &locale)
{
    const QString qtFormat = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : qtFormat) {
        if (c == u'\'')
            quoted = !quoted;
        // A quoted t is literal text and stays, quotes included, since Qt parses the result again.
        // The blank left by a dropped t at the end goes with the final trim.
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.trimmed();
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

bool startsWithCi(const QString &text, qsizetype pos, QLatin1StringView word)
{
    return QStringView(text).mid(pos).startsWith(word, Qt::CaseInsensitive);
}

// The length of the run of the same letter (any case) starting at pos.
qsizetype runLength(const QString &text, qsizetype pos)
{
    const QChar c = text.at(pos).toLower();
    qsizetype n = 1;
    while (pos + n < text.size() && text.at(pos + n).toLower() == c)
        ++n;
    return n;
}

// Asked before formatDateTime starts its pass, because the hour can come ahead of the marker: in
// "hh:nn am/pm" the clock must be known at the first h. Markers inside quotes do not count.
bool hasAmPm(const QString &format)
{
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (startsWithCi(format, i, QLatin1StringView("am/pm"))
                 || startsWithCi(format, i, QLatin1StringView("a/p"))
                 || startsWithCi(format, i, QLatin1StringView("ampm")))
            return true;
    }
    return false;
}

} // namespace

QString formatFloat(const QString &format, double value, const QLocale &locale)
{
    // Decimal can hold only finite values, so these two cases must leave before shortestDecimal is
    // called.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (format.isEmpty())
        return shortestText(value, locale);

    const QStringList sections = splitSections(format);
    const QString positive = sections.at(0);
    // -0.0 is not below zero, so it takes the zero path and gets no minus.
    const bool negative = value < 0;
    const Decimal magnitude = shortestDecimal(std::fabs(value));

    QString chosen = positive;
    bool minus = negative;
    if (negative) {
        if (const auto negativeSection = section(sections, 1)) {
            chosen = *negativeSection;
            minus = false; // the section writes its own sign
        }
    } else if (magnitude.isZero()) {
        if (const auto zeroSection = section(sections, 2))
            chosen = *zeroSection;
    }

    // The section must be picked first, as its decimals decide the rounding. With "0.00;(0.00)",
    // -0.004 picks the negative section, rounds to zero and is then laid out by the first section,
    // without brackets.
    const Decimal rounded = roundToDecimals(magnitude, scanSection(chosen).decimals);
    if (rounded.isZero() && !magnitude.isZero()) {
        // What rounds to zero is zero: zero section, no minus.
        const QString zero = section(sections, 2).value_or(positive);
        return applySection(zero, Decimal{}, false, locale);
    }
    return applySection(chosen, rounded, minus && !rounded.isZero(), locale);
}

// Each branch appends its text and moves i past the letters it used; a character that no branch
// takes is copied as it stands.
QString formatDateTime(const QString &format, const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    if (format.isEmpty())
        return dateTimeText(value, locale);

    const QDate date = value.date();
    const QTime time = value.time();
    const bool twelveHour = hasAmPm(format);
    QString out;

    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            // A quote with no partner runs to the end of the format; i then lands past the end and
            // the loop stops.
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += QStringView(format).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == u'/') {
            out += dateSeparator(locale);
            ++i;
            continue;
        }
        if (c == u':') {
            out += timeSeparator(locale);
            ++i;
            continue;
        }
        // "am/pm" and "a/p" follow the case of their first letter, while "ampm" takes the locale's
        // own texts. An 'a' that starts none of the three falls through to the literal copy at the
        // bottom.
        if (lower == u'a') {
            if (startsWithCi(format, i, QLatin1StringView("am/pm"))) {
                const QString marker = time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                const bool upper = format.at(i).isUpper();
                out += upper ? marker.toUpper() : marker;
                i += 5;
                continue;
            }
            if (startsWithCi(format, i, QLatin1StringView("a/p"))) {
                const QChar marker = time.hour() < 12 ? u'a' : u'p';
                out += format.at(i).isUpper() ? marker.toUpper() : marker;
                i += 3;
                continue;
            }
            if (startsWithCi(format, i, QLatin1StringView("ampm"))) {
                out += time.hour() < 12 ? locale.amText() : locale.pmText();
                i += 4;
                continue;
            }
        }
        if (lower == u'c') {
            out += dateTimeText(value, locale);
            ++i;
            continue;
        }
        if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' || lower == u'n'
            || lower == u's' || lower == u'z' || lower == u't') {
            // used may be smaller than the run, and the rest is read in the next round: seven d's
            // give the long date followed by the day number.
            const qsizetype n = runLength(format, i);
            qsizetype used = n;
            if (lower == u'd') {
                switch (std::min<qsizetype>(n, 6)) {
                case 1: out += QString::number(date.day()); used = 1; break;
                case 2: out += twoDigits(date.day()); used = 2; break;
                case 3: out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat); used = 3; break;
                case 4: out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat); used = 4; break;
                case 5: out += shortDateText(date, locale); used = 5; break;
                default: out += locale.toString(date, QLocale::LongFormat); used = 6; break;
                }
            } else if (lower == u'm') {
                // m is the month wherever it stands, even right after an hour, so "hh:mm" does not
                // show minutes.
                switch (std::min<qsizetype>(n, 4)) {
                case 1: out += QString::number(date.month()); used = 1; break;
                case 2: out += twoDigits(date.month()); used = 2; break;
                case 3: out += locale.monthName(date.month(), QLocale::ShortFormat); used = 3; break;
                default: out += locale.monthName(date.month(), QLocale::LongFormat); used = 4; break;
                }
            } else if (lower == u'y') {
                // The whole run is consumed: 2024 gives "24" for one or two letters and "2024" for
                // three or more.
                if (n <= 2)
                    out += twoDigits(date.year() % 100);
                else
                    out += QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            } else if (lower == u'h') {
                int hour = time.hour();
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                if (twelveHour) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                used = std::min<qsizetype>(n, 2);
                out += used == 1 ? QString::number(hour) : twoDigits(hour);
            } else if (lower == u'n') {
                used = std::min<qsizetype>(n, 2);
                out += used == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (lower == u's') {
                used = std::min<qsizetype>(n, 2);
                out += used == 1 ? QString::number(time.second()) : twoDigits(time.second());
            } else if (lower == u'z') {
                // A run of two has no form of its own, so each z prints the unpadded milliseconds
                // in its own round.
                used = n >= 3 ? 3 : 1;
                out += used == 1 ? QString::number(time.msec())
                                 : QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'));
            } else { // t: short time, tt: long time
                used = std::min<qsizetype>(n, 2);
                out += used == 1 ? locale.toString(time, locale.timeFormat(QLocale::ShortFormat))
                                 : longTimeText(time, locale);
            }
            i += used;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString shortDateText(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
}

QString longTimeText(const QTime &time, const QLocale &locale)
{
    if (!time.isValid())
        return QString();
    return locale.toString(time, longTimeFormat(locale));
}

QString dateTimeText(const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    const QString date = shortDateText(value.date(), locale);
    // Milliseconds count too: half a second past midnight is not equal to this and prints the time
    // as well.
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + longTimeText(value.time(), locale);
}

} // namespace crivex
