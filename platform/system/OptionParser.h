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
// Every parser knows --version.
//
// With a settings file (enableSettingsFile), --config FILE reads an ini whose keys are the long
// options' names ("port = 8080", a switch as "no-auth = true"), in any sections; a repeatable
// option repeats its key. What the command line sets wins over the file, and a repeatable option
// given on the command line drops the file's values. An unknown key, a key twice, a line that is
// no "key = value", a file that is missing, unreadable or not UTF-8 are UsageErrors naming the
// file and line; a value out of range names them too.
class OptionParser {
public:
    OptionParser(QString program, QString summary);

    // Declares --config FILE and --print-config.
    void enableSettingsFile();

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
    // "PROGRAM VERSION", the version the build was made with.
    QString versionText() const;
    // The settings in force as a settings file: every option but the switches that only act
    // (help, version, config, print-config), a default written as such, grouped under one section.
    QString settingsText() const;
    // Where the option's value came from: "" for the command line or the default, else
    // " (FILE, linha N)".
    QString origin(const QString &name) const;

private:
    struct Option {
        QString name;
        QString valueName; // empty for a switch
        QString help;
        QString defaultValue;
        bool repeatable = false;
        QStringList values;
        bool set = false;
        QString origin; // " (FILE, linha N)" when the value is the settings file's
    };
    void readSettingsFile(const QString &path);
    Option *find(const QString &name);
    const Option &get(const QString &name) const;

    QString program_;
    QString summary_;
    std::vector<Option> options_;
};

} // namespace crivex
