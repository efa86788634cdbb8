#pragma once

#include "platform/system/OptionParser.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace crivex::servers {

struct HttpRequest;

using crivex::OptionParser;
using crivex::UsageError;

// What every service of ours takes: where it listens and how much it accepts.
struct ServiceOptions {
    QString bind = QStringLiteral("127.0.0.1");
    int port = 0;
    int threads = 8;
    qint64 maxRequestBytes = 0;
    int requestTimeoutSeconds = 30; // for the client to send a whole request, head and body
    int headTimeoutSeconds = 5;     // for the client to send a request's head (and TLS handshake)
    int ioTimeoutSeconds = 30;      // for the client to take an answer
    int maxConnections = 1000;      // open at once, in all
    int maxConnectionsPerClient = 64; // open at once from one client address
    qint64 answerBudgetBytes = qint64(256) << 20; // answers and request bodies in memory, all connections together
    QString tlsCertificate; // PEM certificate chain; with tlsKey, the service speaks TLS only
    QString tlsKey;         // PEM private key
    // Requests whose path this accepts run on a pool of --threads threads of their own, so that
    // the others cannot hold them up (null: one pool for all).
    bool (*ownThreads)(const QByteArray &path) = nullptr;
    // Who a request comes from beyond its address (the user its form names), empty for nobody in
    // particular: one client holds a quarter of a pool's threads at most, by address and by this.
    QByteArray (*requester)(const HttpRequest &request) = nullptr;
};

// Declares --bind, --port, --threads, --max-request-kb, --request-timeout, --head-timeout,
// --io-timeout, --max-connections, --max-client-connections, --answer-budget-mb, --tls-cert,
// --tls-key, --help and
// the settings file (--config, --print-config).
void addServiceOptions(OptionParser &parser, int defaultPort, qint64 defaultMaxRequestKb);
ServiceOptions readServiceOptions(const OptionParser &parser);

// A service's command line once read: the help text when --help asked for it, else the options.
template <typename Options>
struct CommandLine {
    bool help = false;
    QString helpText;
    Options options;
};

// Fills in the answer when the parser saw --help or --version, and says so.
template <typename Options>
bool readHelp(const OptionParser &parser, CommandLine<Options> &result)
{
    if (!parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("version")))
        return false;
    result.help = true;
    result.helpText = parser.isSet(QStringLiteral("help")) ? parser.helpText() : parser.versionText() + u'\n';
    return true;
}

// Once every option was read and found usable: the settings in force as the answer when the
// parser saw --print-config. Returns the command line.
template <typename Options>
CommandLine<Options> &readPrintConfig(const OptionParser &parser, CommandLine<Options> &result)
{
    if (parser.isSet(QStringLiteral("print-config"))) {
        result.help = true;
        result.helpText = parser.settingsText();
    }
    return result;
}

} // namespace crivex::servers
