#pragma once

#include <QString>

#include <vector>

namespace crivex {

// The one way a text value enters an SQL statement's text: between single quotes, every single
// quote inside doubled. Firebird reads nothing else specially inside such a literal, so the value
// can neither end the literal nor change the statement.
QString QuotedSqlString(QStringView text);

// The same value as an SQL expression in which no control character stands inside a literal: the
// runs between them quoted as above, each control character ASCII_CHAR(code), joined by "||"
// (an empty text is ''). For statements whose text goes through a rewrite that turns line
// breaks into spaces (the web way), where a line break inside a literal would change the value.
QString SqlTextExpression(QStringView text);

// A number as an SQL literal: exactly four decimals, no thousands separators, "." as the decimal
// point (1234.5 -> "1234.5000", -2 -> "-2.0000").
QString FloatToSQL(double value);

// How a LIKE pattern is sent. A plain prefix followed by one "%" (no other "%", no "_" and no
// backslash in the prefix) becomes "starting with" the prefix: the same rows, and an index on the
// column can serve it, which no index does for "like" with a bound pattern. Any other pattern
// stays "like" the pattern itself.
struct PatternMatch {
    QString keyword; // "like" or "starting with"
    QString operand; // what the statement compares with: the pattern, or the prefix
};
PatternMatch MatchPattern(const QString &likePattern);
// The same rule inside a statement, for a prefix the statement itself reads (a column of its
// rows): a condition true where MatchPattern would send the prefix followed by "%" as
// "starting with".
QString PlainPrefixSql(const QString &prefixExpression);

// What an SQL text consists of, as far as parameters and statement ends care: plain text, quoted
// literals ('...' with doubled quotes, q'{...}'), "quoted identifiers", comments (-- to the end
// of the line, /* ... */) and parameter occurrences (":" and a name).
struct SqlPiece {
    enum class Kind : quint8 { Text, Quoted, Comment, Parameter };
    Kind kind;
    qsizetype start;  // position in the text
    qsizetype length; // characters, the colon included for a parameter
    QString name;     // parameter name as written, else empty
    bool closed;      // false for a literal, identifier or /* comment still open at the end of
                      // the text (the piece then runs to the end)
};

// The literal, identifier, comment or parameter that begins at `at`; where none does, a Text
// piece of that one character.
SqlPiece sqlPieceAt(QStringView sql, qsizetype at);

// Whether "::" is plain text ("a::b" holds no parameter) or its second colon may begin one.
enum class DoubleColon : quint8 { Text, SecondBeginsParameter };

// The whole text as pieces, in order, each run of plain characters one Text piece.
std::vector<SqlPiece> scanSqlText(QStringView sql, DoubleColon doubleColon = DoubleColon::Text);

} // namespace crivex
