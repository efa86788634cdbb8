/*
 * Turns a statement with ":name" parameters into the form its receiver needs. scanSqlText decides
 * what is a parameter, and two paths follow: bindParameters puts "?" in its place and lists typed
 * values for the Firebird layer, while SubstituteParams writes the values in as SQL text made by
 * ParamValueAsSql. Both ignore letter case and let the first parameter of a name serve its
 * repeats. parseSql builds the list and drops earlier values, so it has to run before values are
 * set.
 */
#include "data/QueryParams.h"

#include "platform/firebird/SqlText.h"
#include "platform/system/Formats.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace crivex {

namespace {

// The characters that may stand right before a parameter's colon and right after its name for
// the web form to write the value in.
bool isDelimiter(QChar c)
{
    // An operator is no delimiter: in ":a+1" the plus sign keeps SubstituteParams from writing the
    // value in. "=" is missing too, hence the blank put in after it there.
    switch (c.unicode()) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'!':
    case u'(': case u')': case u',': case u'.': case u'?':
        return true;
    default:
        return false;
    }
}

QString typeWord(ParamType type)
{
    switch (type) {
    case ParamType::Float:
    case ParamType::Currency:
        return QStringLiteral("número");
    case ParamType::Date:
    case ParamType::DateTime:
        return QStringLiteral("data");
    case ParamType::Time:
        return QStringLiteral("hora");
    default:
        return QStringLiteral("valor");
    }
}

[[noreturn]] void throwNoValue(const TParam &param)
{
    throw ConversionError(QStringLiteral("O parâmetro \"%1\" não tem valor (%2 esperado).")
                              .arg(param.Name(), typeWord(param.DataType())));
}

} // namespace

void TParam::setValue(const QVariant &value)
{
    value_ = value;
    // The first valid value fixes the type and later ones are converted to it when bound: after 5
    // and then the text "12" the type is still Integer, and bindValue gives the number 12. An
    // invalid value fixes nothing.
    if (type_ != ParamType::Unknown || !value.isValid())
        return;
    switch (value.typeId()) {
    case QMetaType::QString: type_ = ParamType::String; break;
    case QMetaType::QByteArray: type_ = ParamType::Blob; break;
    case QMetaType::Short:
    case QMetaType::UShort: type_ = ParamType::SmallInt; break;
    case QMetaType::Int:
    case QMetaType::UInt: type_ = ParamType::Integer; break;
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: type_ = ParamType::LargeInt; break;
    case QMetaType::Float:
    case QMetaType::Double: type_ = ParamType::Float; break;
    case QMetaType::QDate: type_ = ParamType::Date; break;
    case QMetaType::QDateTime: type_ = ParamType::DateTime; break;
    case QMetaType::QTime: type_ = ParamType::Time; break;
    case QMetaType::Bool: type_ = ParamType::Boolean; break;
    default: break;
    }
}

QVariant TParam::bindValue() const
{
    if (isNull())
        return QVariant();
    switch (type_) {
    case ParamType::String:
    case ParamType::Memo: return value_.toString();
    case ParamType::Blob: return value_.toByteArray();
    case ParamType::SmallInt:
    case ParamType::Integer: return value_.toInt();
    case ParamType::LargeInt: return value_.toLongLong();
    case ParamType::Float:
    case ParamType::Currency: return value_.toDouble();
    case ParamType::Date: return value_.toDate();
    case ParamType::DateTime: return value_.toDateTime();
    case ParamType::Time: return value_.toTime();
    case ParamType::Boolean: return value_.toBool();
    case ParamType::Unknown: break;
    }
    return value_;
}

TParam &TParams::add(const QString &name)
{
    items_.emplace_back(name);
    return items_.back();
}

TParam *TParams::findParam(const QString &name)
{
    // With ":id" twice in a statement the list has two items of that name; this finds the first,
    // and the second can be reached by index or by iterating.
    for (TParam &p : items_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::findParam(const QString &name) const
{
    return const_cast<TParams *>(this)->findParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = findParam(name))
        return *p;
    throw DataSetError(QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(name));
}

void TParams::parseSql(const QString &sql)
{
    // Pointers and references got from findParam, ParamByName or add end here. Repeated names are
    // kept: "a = :x or b = :x" gives two items.
    items_.clear();
    for (const QString &name : sqlParameterNames(sql))
        add(name);
}

QStringList sqlParameterNames(const QString &sql)
{
    QStringList names;
    for (const SqlPiece &piece : scanSqlText(sql))
        if (piece.kind == SqlPiece::Kind::Parameter)
            names << piece.name;
    return names;
}

BoundSql bindParameters(const QString &sql, const TParams &params)
{
    BoundSql bound;
    bound.sql.reserve(sql.size());
    for (const SqlPiece &piece : scanSqlText(sql)) {
        if (piece.kind != SqlPiece::Kind::Parameter) {
            bound.sql.append(QStringView(sql).mid(piece.start, piece.length));
            continue;
        }
        // Each "?" gets exactly one value, null for a name not in the list, so placeholders and
        // values stay in step. "a = :x and b = :X" with x = 5 gives "a = ? and b = ?" and the
        // values 5, 5.
        bound.sql.append(u'?');
        const TParam *param = params.findParam(piece.name);
        bound.values.append(param ? param->bindValue() : QVariant());
    }
    return bound;
}

QString ParamValueAsSql(const TParam &param)
{
    const QVariant &value = param.value();
    switch (param.DataType()) {
    case ParamType::SmallInt:
    case ParamType::Integer:
    case ParamType::LargeInt:
        // Without this test a null would be written as 0.
        if (param.isNull())
            return QString();
        return QString::number(value.toLongLong());
    case ParamType::Float:
    case ParamType::Currency: {
        if (param.isNull())
            throwNoValue(param);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw ConversionError(QStringLiteral("O valor \"%1\" do parâmetro \"%2\" não é um número.")
                                      .arg(value.toString(), param.Name()));
        return FloatToSQL(number);
    }
    case ParamType::Date:
    case ParamType::DateTime: {
        // Only the day travels; the time of day is dropped.
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                  : value.toDate();
        // A text that cannot be read as a date ends here as well, reported as having no value.
        if (param.isNull() || !date.isValid())
            throwNoValue(param);
        return QuotedSqlString(formatDateTime(QStringLiteral("mm/dd/yyyy"), QDateTime(date, QTime(0, 0)), QLocale()));
    }
    case ParamType::Time: {
        const QTime time = value.toTime();
        if (param.isNull() || !time.isValid())
            throwNoValue(param);
        return QuotedSqlString(longTimeText(time, QLocale()));
    }
    case ParamType::Boolean:
        if (param.isNull())
            return QStringLiteral("''");
        return QuotedSqlString(value.toBool() ? u"True" : u"False");
    case ParamType::Blob:
        return QuotedSqlString(QString::fromUtf8(value.toByteArray()));
    case ParamType::String:
    case ParamType::Memo:
    case ParamType::Unknown:
        break;
    }
    return QuotedSqlString(param.asString());
}

QString SubstituteParams(const QString &statement, const TParams &params)
{
    QString text = statement;
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');

    // "=:" gets a blank so that a parameter right after "=" has its delimiter; literals and
    // comments keep their text.
    {
        QString spaced;
        spaced.reserve(text.size() + 8);
        for (const SqlPiece &piece : scanSqlText(text)) {
            const QStringView part = QStringView(text).mid(piece.start, piece.length);
            if (piece.kind == SqlPiece::Kind::Quoted || piece.kind == SqlPiece::Kind::Comment) {
                spaced.append(part);
                continue;
            }
            for (qsizetype k = 0; k < part.size(); ++k) {
                // The "=" can end one piece and the colon open the next, so the test looks at the
                // last character written, not within the piece. "id=:id" becomes "id= :id".
                if (part[k] == u':' && !spaced.isEmpty() && spaced.back() == u'=')
                    spaced.append(u' ');
                spaced.append(part[k]);
            }
        }
        // The blanks shift what follows them, so positions from the scan above do not fit this
        // text; it is scanned anew below.
        text = std::move(spaced);
    }

    // Every value is written first, in the order of the list, so a value that cannot be
    // written fails whether or not its occurrence qualifies.
    QHash<QString, QString> values;
    for (const TParam &param : params) {
        const QString key = param.Name().toLower();
        // The first parameter of a name counts. Its repeats are not even converted, so a repeat
        // left without a value raises no error.
        if (!values.contains(key))
            values.insert(key, ParamValueAsSql(param));
    }

    QString out;
    out.reserve(text.size() + 32);
    const qsizetype n = text.size();
    for (const SqlPiece &piece : scanSqlText(text)) {
        const QStringView part = QStringView(text).mid(piece.start, piece.length);
        if (piece.kind == SqlPiece::Kind::Parameter) {
            const qsizetype end = piece.start + piece.length;
            // Neighbours are read from text, not from out, so a value just written does not affect
            // the test, and one delimiter may serve two parameters: "(:a,:b)" with the whole
            // numbers 1 and 2 gives "(1,2)". The end of the text counts as a delimiter too.
            const bool before = piece.start == 0 || isDelimiter(text[piece.start - 1]);
            const bool after = end == n || isDelimiter(text[end]);
            const auto found = values.constFind(piece.name.toLower());
            if (before && after && found != values.constEnd()) {
                out.append(*found);
                continue;
            }
        }
        // A parameter without both delimiters, or not in the list, stays in the text as ":name".
        out.append(part);
    }
    return out;
}

} // namespace crivex
