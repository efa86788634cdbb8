#pragma once

#include "platform/system/Errors.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace crivex {

// A command line that cannot be used: the message says which flag and why.
class UsageError : public Error {
public:
    using Error::Error;
};

// A small parser for "--flag value" and "--flag=value" command lines. Flags are declared with
// a value name (or none for a switch) and a help line; a flag declared repeatable keeps every
// value, any other keeps its last one. Unknown flags and missing values are UsageErrors.
class OptionParser {
public:
    OptionParser(QString program, QString summary);

    void addFlag(const QString &name, const QString &help);
    void addOption(const QString &name, const QString &valueName, const QString &help,
                   const QString &defaultValue = {}, bool repeatable = false);

    void parse(const QStringList &arguments); // the arguments after the program name

    bool isSet(const QString &name) const;
    QString value(const QString &name) const; // the last value, or the default
    QStringList values(const QString &name) const;
    // The value as an integer in [minimum, maximum]; a UsageError otherwise.
    qint64 integer(const QString &name, qint64 minimum, qint64 maximum) const;

    QString helpText() const;

private:
    struct Option {
        QString name;
        QString valueName; // empty for a switch
        QString help;
        QString defaultValue;
        bool repeatable = false;
        QStringList values;
        bool set = false;
    };
    Option *find(const QString &name);
    const Option &get(const QString &name) const;

    QString program_;
    QString summary_;
    std::vector<Option> options_;
};

} // namespace crivex
