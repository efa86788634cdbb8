// zel-memo: the client memo service. See --help.

#include "servers/common/HttpService.h"
#include "servers/memo/MemoOptions.h"
#include "servers/memo/MemoService.h"

#include <QStringList>

#include <cstdio>

using namespace crivex;
using namespace crivex::servers;

int main(int argc, char **argv)
{
    blockStopSignals();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    MemoCommandLine commandLine;
    try {
        commandLine = parseMemoCommandLine(arguments);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "zel-memo: %s\nUse --help para ver as opções.\n", error.message().toUtf8().constData());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(commandLine.helpText.toUtf8().constData(), stdout);
        return 0;
    }

    try {
        useUtf8CharacterSet();
        MemoStore store(commandLine.options.storage);
        MemoService memos(store);
        HttpService service(commandLine.options.service, [&memos](const HttpRequest &request) { return memos.handle(request); });
        service.bind();
        const int code = serveUntilStopped(service);
        std::fputs("zel-memo: parado\n", stderr);
        return code;
    } catch (const Error &error) {
        std::fprintf(stderr, "zel-memo: %s\n", error.message().toUtf8().constData());
        return 1;
    }
}
