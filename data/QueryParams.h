#pragma once

#include "platform/firebird/SqlText.h" // scanSqlText, for those that look at a statement's pieces
#include "platform/system/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <vector>

namespace crivex {

// The data type a parameter gets when a value of that type is assigned to it.
enum class ParamType : quint8 {
    Unknown, // nothing assigned yet
    String,
    Memo,
    Blob,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Date,
    DateTime,
    Time,
    Boolean,
};

// One parameter of a statement (always an input parameter).
class TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}

    const QString &Name() const { return name_; }
    ParamType DataType() const { return type_; }
    void setDataType(ParamType type) { type_ = type; }

    bool isNull() const { return value_.isNull() || !value_.isValid(); }
    const QVariant &value() const { return value_; }
    // Takes the data type from the value when none is set yet.
    void setValue(const QVariant &value);
    void clear() { value_ = QVariant(); } // null, keeps the data type

    void setAsString(const QString &value) { set(ParamType::String, value); }
    void setAsMemo(const QString &value) { set(ParamType::Memo, value); }
    void setAsBlob(const QByteArray &value) { set(ParamType::Blob, value); }
    void setAsSmallInt(int value) { set(ParamType::SmallInt, value); }
    void setAsInteger(int value) { set(ParamType::Integer, value); }
    void setAsLargeInt(qint64 value) { set(ParamType::LargeInt, qlonglong(value)); }
    void setAsFloat(double value) { set(ParamType::Float, value); }
    void setAsCurrency(double value) { set(ParamType::Currency, value); }
    void setAsDate(const QDate &value) { set(ParamType::Date, value); }
    void setAsDateTime(const QDateTime &value) { set(ParamType::DateTime, value); }
    void setAsTime(const QTime &value) { set(ParamType::Time, value); }
    void setAsBoolean(bool value) { set(ParamType::Boolean, value); }

    QString asString() const { return isNull() ? QString() : value_.toString(); }
    int asInteger() const { return value_.toInt(); }
    double asFloat() const { return value_.toDouble(); }

    // The value in the form the Firebird layer binds (null stays null).
    QVariant bindValue() const;

private:
    void set(ParamType type, const QVariant &value)
    {
        type_ = type;
        value_ = value;
    }

    QString name_;
    ParamType type_ = ParamType::Unknown;
    QVariant value_;
};

// The parameters of a statement, one per occurrence of ":name" in its text.
class TParams {
public:
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    TParam &operator[](int i) { return items_.at(size_t(i)); }
    const TParam &operator[](int i) const { return items_.at(size_t(i)); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    void clear() { items_.clear(); }
    TParam &add(const QString &name);
    // The first parameter of that name, letter case ignored; nullptr when there is none.
    TParam *findParam(const QString &name);
    const TParam *findParam(const QString &name) const;
    // The same, a DataSetError when there is none.
    TParam &ParamByName(const QString &name);

    // Rebuilds the list from a statement text: one parameter per occurrence, in order, values
    // and types reset.
    void parseSql(const QString &sql);

private:
    std::vector<TParam> items_;
};

// The names of the parameter occurrences outside literals and comments, in order ("::" is no
// parameter).
QStringList sqlParameterNames(const QString &sql);

// The statement for the Firebird layer: every parameter occurrence turned into "?", and the value
// bound to each placeholder, taken from the first parameter of that name.
struct BoundSql {
    QString sql;
    QVariantList values;
};
BoundSql bindParameters(const QString &sql, const TParams &params);

// A parameter's value written as SQL text, by its data type: texts quoted (quotes doubled),
// whole numbers bare, floats with four decimals, dates as 'mm/dd/yyyy' with the locale's date
// separator, times in the locale's long time format. A null value writes as '' or nothing; a
// null float, date or time is a ConversionError.
QString ParamValueAsSql(const TParam &param);

// The statement with its parameters written in, for the web server. Line breaks become spaces
// and "=:" outside literals becomes "= :". Then, in one pass over the text, every parameter
// occurrence outside literals and comments that has a delimiter (start of text, tab, line feed,
// carriage return, space, "!", "(", ")", ",", "." or "?") before its colon and after its name is
// replaced by the value of the first parameter of that name. Replacement texts are never looked
// at again, so a value can neither receive another parameter's value nor leave its quotes.
QString SubstituteParams(const QString &statement, const TParams &params);

} // namespace crivex
