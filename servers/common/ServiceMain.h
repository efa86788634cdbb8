#pragma once

#include "servers/common/HttpService.h"
#include "servers/common/ServiceOptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

namespace crivex::servers {

// Builds the HttpService on the handler, binds it and serves until SIGINT or SIGTERM; onStop
// (may be empty) runs when the stop begins, and again while it lasts.
using Serve = std::function<int(const ServiceOptions &, HttpService::Handler, std::function<void()> onStop)>;

// The main of one of our services around its own part. Blocks the stop signals, reads the
// command line with parse (a UsageError ends with exit code 2, --help prints the help on stdout
// and ends with 0), makes UTF-8 the character set, then start builds what the handler needs and
// calls serve; after a clean stop "PROGRAM: parado" goes to stderr. An Error from start or
// serve is printed as "PROGRAM: message" and ends with exit code 1.
int runService(const char *program, int argc, char **argv,
               const std::function<bool(const QStringList &arguments, QString &helpText)> &parse,
               const std::function<int(const Serve &serve)> &start);

template <typename Options>
int runService(const char *program, int argc, char **argv,
               CommandLine<Options> (*parse)(const QStringList &),
               const std::function<int(const std::type_identity_t<Options> &, const Serve &)> &start)
{
    CommandLine<Options> commandLine;
    return runService(
        program, argc, argv,
        [&](const QStringList &arguments, QString &helpText) {
            commandLine = parse(arguments);
            helpText = commandLine.helpText;
            return commandLine.help;
        },
        [&](const Serve &serve) { return start(commandLine.options, serve); });
}

} // namespace crivex::servers
