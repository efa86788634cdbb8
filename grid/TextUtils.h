#pragma once

#include <QString>
#include <QStringList>

namespace crivex {

// Appends the pieces of text between the delimiters to list, in order: "A;B" gives A and B, a
// trailing delimiter a last empty piece, an empty text one empty piece. An empty delimiter
// appends the whole text.
void SplitText(const QString &text, const QString &delimiter, QStringList &list);

// The decimal digits 0 to 9 of text, in order.
QString DigitsOnly(const QString &text);

// A LIKE pattern that matches the digits of text however they are punctuated: "12.3" gives
// "%1%2%3%"; a text without digits gives "%".
QString DigitPattern(const QString &text);

} // namespace crivex
