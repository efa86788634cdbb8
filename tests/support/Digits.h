#pragma once

#include <QString>

namespace crivex::test {

// The ASCII digits of a text, in order (a document number without its punctuation).
QString digitsOf(const QString &text);

} // namespace crivex::test
