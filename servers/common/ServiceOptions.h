#pragma once

#include "platform/Errors.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace crivex::servers {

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

// What every service of ours takes: where it listens and how much it accepts.
struct ServiceOptions {
    QString bind = QStringLiteral("127.0.0.1");
    int port = 0;
    int threads = 8;
    qint64 maxRequestBytes = 0;
    int requestTimeoutSeconds = 30; // for the client to send a whole request, head and body
    int ioTimeoutSeconds = 30;      // for the client to take an answer
    int maxConnections = 1000;      // open at once, in all
    int maxConnectionsPerClient = 64; // open at once from one client address
};

// Declares --bind, --port, --threads, --max-request-kb, --request-timeout, --io-timeout,
// --max-connections, --max-client-connections and --help.
void addServiceOptions(OptionParser &parser, int defaultPort, qint64 defaultMaxRequestKb);
ServiceOptions readServiceOptions(const OptionParser &parser);

// A service's command line once read: the help text when --help asked for it, else the options.
template <typename Options>
struct CommandLine {
    bool help = false;
    QString helpText;
    Options options;
};

// Fills in the help answer when the parser saw --help, and says so.
template <typename Options>
bool readHelp(const OptionParser &parser, CommandLine<Options> &result)
{
    if (!parser.isSet(QStringLiteral("help")))
        return false;
    result.help = true;
    result.helpText = parser.helpText();
    return true;
}

} // namespace crivex::servers
