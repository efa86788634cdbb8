// zel-webserver: the multi-tier SQL server. See --help.

#include "platform/FirebirdRoot.h"
#include "servers/common/HttpService.h"
#include "servers/webserver/SqlService.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace crivex;
using namespace crivex::servers;

int main(int argc, char **argv)
{
    blockStopSignals();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    WebServerCommandLine commandLine;
    try {
        commandLine = parseWebServerCommandLine(arguments);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "zel-webserver: %s\nUse --help para ver as opções.\n", error.message().toUtf8().constData());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(commandLine.helpText.toUtf8().constData(), stdout);
        return 0;
    }

    try {
        useUtf8CharacterSet();
        // The credentials of an attachment come only from the request: fbclient must not fill
        // in missing ones from the environment of this process.
        unsetenv("ISC_USER");
        unsetenv("ISC_PASSWORD");
        UsePrivateFirebirdRoot();
        SqlService sql(commandLine.options);
        HttpService service(commandLine.options.service, [&sql](const HttpRequest &request) { return sql.handle(request); });
        service.bind();
        const int code = serveUntilStopped(service);
        std::fputs("zel-webserver: parado\n", stderr);
        return code;
    } catch (const Error &error) {
        std::fprintf(stderr, "zel-webserver: %s\n", error.message().toUtf8().constData());
        return 1;
    }
}
