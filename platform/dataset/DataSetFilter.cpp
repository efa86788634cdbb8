/*
 * Compiles a filter text into a tree once and then evaluates that tree for one row at a time.
 * Lexer cuts the text into tokens, Parser holds one token of look-ahead and builds the nodes by
 * recursive descent, and FilterExpression owns the root. Field names become field indexes during
 * parsing, so evaluation only fetches values through the caller's function and compares them.
 * Syntax errors leave parsing as DataSetError. Because the tree keeps indexes and not names, a
 * text has to be parsed again if the fields change position.
 */
#include "platform/dataset/DataSetFilter.h"

#include "platform/dataset/ClientDataSet.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace crivex {

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

struct Operand {
    int field = -1; // -1: a literal
    QVariant literal;
    // Tells 5 from '5': a number literal stays a double against a number field, and two of them
    // compare as numbers.
    bool isNumberLiteral = false;
};

// Parentheses and End leave text empty. For Text it holds the content without quotes, for Name the
// name without brackets. The position counts from 1 and serves the messages.
struct Token {
    enum Kind { End, LParen, RParen, Operator, Text, Number, Name } kind = End;
    QString text;
    int position = 0;
};

// Being noreturn, a call also ends a branch or a case without a break or a return.
[[noreturn]] void invalid(const QString &detail) {
    throw DataSetError(QStringLiteral("Expressão de filtro inválida: %1").arg(detail));
}

class Lexer {
public:
    explicit Lexer(const QString &text) : s_(text) {}

    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        Token t;
        t.position = int(i_) + 1;
        // The default kind is End, and calling again at the end of the text gives End again.
        if (i_ >= s_.size())
            return t;
        const QChar c = s_[i_];
        if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? Token::LParen : Token::RParen;
            ++i_;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            t.kind = Token::Operator;
            t.text = c;
            ++i_;
            // Joins only <>, <= and >=. Any other pair stays two operators, so "=<" fails later,
            // where an operand is expected.
            if (i_ < s_.size() && ((c == u'<' && (s_[i_] == u'>' || s_[i_] == u'=')) || (c == u'>' && s_[i_] == u'=')))
                t.text += s_[i_++];
        } else if (c == u'\'') {
            t.kind = Token::Text;
            ++i_;
            for (;;) {
                if (i_ >= s_.size())
                    invalid(QStringLiteral("texto sem aspas de fechamento na posição %1").arg(t.position));
                if (s_[i_] == u'\'') {
                    // A doubled quote is one quote of the text: 'D''Avila' gives D'Avila. This has
                    // to be tested before the closing quote, or the text would end at the first of
                    // the two.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
                        t.text += u'\'';
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t.text += s_[i_++];
            }
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && i_ + 1 < s_.size() && (s_[i_ + 1].isDigit() || s_[i_ + 1] == u'.'))) {
            t.kind = Token::Number;
            const qsizetype start = i_++;
            while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == u'.'))
                ++i_;
            t.text = s_.mid(start, i_ - start);
        } else if (c == u'[') {
            t.kind = Token::Name;
            // Everything up to the next ']' is the name, spaces included, so brackets admit names
            // that the letter rule below would split.
            const qsizetype close = s_.indexOf(u']', i_);
            if (close < 0)
                invalid(QStringLiteral("nome de campo sem ']' na posição %1").arg(t.position));
            t.text = s_.mid(i_ + 1, close - i_ - 1);
            i_ = close + 1;
        } else if (c.isLetter() || c == u'_') {
            t.kind = Token::Name;
            const qsizetype start = i_;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_'))
                ++i_;
            t.text = s_.mid(start, i_ - start);
        } else {
            invalid(QStringLiteral("caractere '%1' inesperado na posição %2").arg(c).arg(t.position));
        }
        return t;
    }

private:
    const QString &s_;
    qsizetype i_ = 0;
};

bool isKeyword(const Token &t, const char *word) {
    return t.kind == Token::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Returns -1, 0 or 1 after bringing both values to the form that type calls for. Neither value may
// be null; eval sorts those out first. Texts compare by code unit, so 'Z' comes before 'a', unlike
// the folded order that compareText gives an index.
int compareValues(const QVariant &a, const QVariant &b, FieldType type) {
    auto cmp = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return cmp(a.toString(), b.toString());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Boolean:
        // A number literal on the right is still a double. Going through toLongLong would round
        // it: 3 > 2.5 would become 3 > 3 and fail.
        if (b.typeId() == QMetaType::Double)
            return cmp(a.toDouble(), b.toDouble());
        return cmp(a.toLongLong(), b.toLongLong());
    case FieldType::Float:
    case FieldType::Currency:
        return cmp(a.toDouble(), b.toDouble());
    case FieldType::Date:
        return cmp(a.toDate(), b.toDate());
    case FieldType::DateTime:
        return cmp(a.toDateTime(), b.toDateTime());
    case FieldType::Time:
        return cmp(a.toTime(), b.toTime());
    case FieldType::Blob:
        return cmp(a.toByteArray(), b.toByteArray());
    }
    return 0;
}

} // namespace

struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare } kind;
    // And and Or hold a whole chain of terms, so a long chain is no deeper than one term; Not
    // holds one.
    std::vector<std::unique_ptr<Node>> terms;
    Op op = Op::Eq;
    Operand a, b;
    FieldType type = FieldType::String; // how the two operands compare

    // Terms are tried from left to right and stop at the first that decides, so valueOf may not be
    // called for the later ones.
    bool eval(const std::function<QVariant(int)> &valueOf) const {
        switch (kind) {
        case And:
            return std::all_of(terms.begin(), terms.end(), [&](const auto &t) { return t->eval(valueOf); });
        case Or:
            return std::any_of(terms.begin(), terms.end(), [&](const auto &t) { return t->eval(valueOf); });
        case Not:
            return !terms.front()->eval(valueOf);
        case Compare:
            break;
        }
        const QVariant x = a.field >= 0 ? valueOf(a.field) : a.literal;
        const QVariant y = b.field >= 0 ? valueOf(b.field) : b.literal;
        // A null makes the comparison false whatever the operator, <> included. A "not" around it
        // therefore turns true: with A null, both A = 1 and A <> 1 are false, and not (A = 1) is
        // true.
        if (!x.isValid() || x.isNull() || !y.isValid() || y.isNull())
            return false;
        const int c = compareValues(x, y, type);
        switch (op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        }
        return false;
    }
};

namespace {

// One method per precedence level, loosest first: or, and, not, comparison. So "not A = 1 and B =
// 2" reads as (not A = 1) and (B = 2). On entry to each of these methods tok_ is the first token
// not yet used, and on return it is the first one after the part just parsed.
class Parser {
public:
    Parser(const QString &text, const ClientDataSet &ds) : lexer_(text), ds_(ds) { advance(); }

    std::unique_ptr<FilterExpression::Node> parseAll() {
        auto root = parseOr();
        // parseOr stops at the first token it cannot use, so anything but End here is left-over
        // input, such as a closing parenthesis too many.
        if (tok_.kind != Token::End)
            invalid(QStringLiteral("'%1' inesperado na posição %2").arg(tok_.text.isEmpty() ? QStringLiteral(")") : tok_.text).arg(tok_.position));
        return root;
    }

private:
    using NodePtr = std::unique_ptr<FilterExpression::Node>;

    void advance() { tok_ = lexer_.next(); }

    // Each level of parentheses or "not" is a level of recursion here and in the evaluation:
    // far more than any real filter, far less than the stack holds.
    static constexpr int MaxNesting = 256;

    // Starts a chain with its first term; the callers add the rest. "A = 1 or B = 2 or C = 3"
    // becomes one Or node with three terms, while a lone term gets no node around it.
    NodePtr chain(FilterExpression::Node::Kind kind, NodePtr first) {
        auto n = std::make_unique<FilterExpression::Node>();
        n->kind = kind;
        n->terms.push_back(std::move(first));
        return n;
    }

    NodePtr parseOr() {
        NodePtr n = parseAnd();
        if (!isKeyword(tok_, "or"))
            return n;
        n = chain(FilterExpression::Node::Or, std::move(n));
        while (isKeyword(tok_, "or")) {
            advance();
            n->terms.push_back(parseAnd());
        }
        return n;
    }

    NodePtr parseAnd() {
        NodePtr n = parseNot();
        if (!isKeyword(tok_, "and"))
            return n;
        n = chain(FilterExpression::Node::And, std::move(n));
        while (isKeyword(tok_, "and")) {
            advance();
            n->terms.push_back(parseNot());
        }
        return n;
    }

    NodePtr parseNot() {
        const bool nests = isKeyword(tok_, "not") || tok_.kind == Token::LParen;
        if (!nests)
            return parseComparison();
        // "not" and "(" count separately, so "not (A = 1)" uses two levels. The count goes back
        // down when a level closes, so groups side by side do not add up.
        if (depth_ == MaxNesting)
            invalid(QStringLiteral("mais de %1 níveis de parênteses ou 'not' na posição %2").arg(MaxNesting).arg(tok_.position));
        ++depth_;
        NodePtr n;
        if (tok_.kind == Token::LParen) {
            advance();
            // Parentheses start again at the loosest level and leave no node of their own; the
            // tree's shape carries the grouping.
            n = parseOr();
            if (tok_.kind != Token::RParen)
                invalid(QStringLiteral("')' esperado na posição %1").arg(tok_.position));
            advance();
        } else {
            advance();
            // Recurses into parseNot, not parseOr, so that "not" takes just the next term and
            // repeated "not" works.
            n = chain(FilterExpression::Node::Not, parseNot());
        }
        --depth_;
        return n;
    }

    Operand parseOperand() {
        Operand o;
        switch (tok_.kind) {
        case Token::Text:
            o.literal = tok_.text;
            break;
        case Token::Number: {
            bool ok = false;
            const double d = tok_.text.toDouble(&ok);
            if (!ok)
                invalid(QStringLiteral("número '%1' inválido").arg(tok_.text));
            o.literal = d;
            o.isNumberLiteral = true;
            break;
        }
        case Token::Name:
            // A keyword is a Name token too. Without this check "A = and" would look for a field
            // called "and" instead of giving the position of the mistake.
            if (isKeyword(tok_, "and") || isKeyword(tok_, "or") || isKeyword(tok_, "not"))
                invalid(QStringLiteral("operando esperado na posição %1").arg(tok_.position));
            // Only the index is kept; eval passes it to valueOf.
            o.field = ds_.fieldByName(tok_.text).index();
            break;
        // An empty filter text ends up here, so it is an error and not a filter that lets all rows
        // through.
        case Token::End:
            invalid(QStringLiteral("fim inesperado da expressão"));
        default:
            invalid(QStringLiteral("operando esperado na posição %1").arg(tok_.position));
        }
        advance();
        return o;
    }

    // The literal takes the field's type, so that '01/02/2024' compares as a date.
    void convertLiteral(Operand &literal, const Field &field) {
        const FieldType t = field.dataType();
        if (t == FieldType::String || t == FieldType::Memo) {
            // A number against a text field becomes its shortest text: 1.50 compares as "1.5" and
            // 007 as "7". Quoting the literal keeps it as written.
            literal.literal = literal.literal.toString();
            return;
        }
        if (literal.isNumberLiteral && t != FieldType::Date && t != FieldType::DateTime && t != FieldType::Time)
            return; // numbers compare as numbers
        try {
            literal.literal = toFieldValue(t, field.size(), literal.literal, field.fieldName());
        } catch (const ConversionError &) {
            // The literal still holds the original value here, since the assignment did not take
            // place, so the message can show what the user typed.
            invalid(QStringLiteral("'%1' não é um valor válido para o campo '%2'").arg(literal.literal.toString(), field.fieldName()));
        }
    }

    NodePtr parseComparison() {
        auto n = std::make_unique<FilterExpression::Node>();
        n->kind = FilterExpression::Node::Compare;
        n->a = parseOperand();
        if (tok_.kind != Token::Operator)
            invalid(QStringLiteral("operador de comparação esperado na posição %1").arg(tok_.position));
        const QString op = tok_.text;
        // The lexer yields only these six operators, so what is left at the end is >=.
        n->op = op == u"=" ? Op::Eq : op == u"<>" ? Op::Ne : op == u"<" ? Op::Lt : op == u">" ? Op::Gt : op == u"<=" ? Op::Le : Op::Ge;
        advance();
        n->b = parseOperand();
        if (n->a.field < 0 && n->b.field < 0) {
            // With no field to give a type, two numbers compare as numbers and any other pair as
            // text: 2 < 10 is true, '2' < 10 is false.
            n->type = n->a.isNumberLiteral && n->b.isNumberLiteral ? FieldType::Float : FieldType::String;
        } else if (n->a.field >= 0) {
            // With fields on both sides, the left one decides how the two compare.
            n->type = ds_.fields(n->a.field).dataType();
            if (n->b.field < 0)
                convertLiteral(n->b, ds_.fields(n->a.field));
        } else {
            n->type = ds_.fields(n->b.field).dataType();
            convertLiteral(n->a, ds_.fields(n->b.field));
        }
        return n;
    }

    Lexer lexer_;
    // Used only while parsing, for looking up names and types; the finished tree holds no
    // reference to the data set.
    const ClientDataSet &ds_;
    Token tok_;
    int depth_ = 0;
};

} // namespace

// The special members are defined here, where Node is complete, because unique_ptr needs the whole
// type to delete it.
FilterExpression::FilterExpression(std::unique_ptr<Node> root) : root_(std::move(root)) {}
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;
FilterExpression::~FilterExpression() = default;

FilterExpression FilterExpression::parse(const QString &text, const ClientDataSet &dataSet) {
    Parser parser(text, dataSet);
    return FilterExpression(parser.parseAll());
}

// Needs a root, so an expression that has been moved from must not be asked.
bool FilterExpression::matches(const std::function<QVariant(int)> &valueOf) const {
    return root_->eval(valueOf);
}

} // namespace crivex
