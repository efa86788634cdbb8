#pragma once

#include <QString>

namespace crivex {

// The one way a text value enters an SQL statement's text: between single quotes, every single
// quote inside doubled. Firebird reads nothing else specially inside such a literal, so the value
// can neither end the literal nor change the statement.
QString QuotedSqlString(QStringView text);

// A number as an SQL literal: exactly four decimals, no thousands separators, "." as the decimal
// point (1234.5 -> "1234.5000", -2 -> "-2.0000").
QString FloatToSQL(double value);

} // namespace crivex
