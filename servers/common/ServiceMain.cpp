/*
 * Carries a program from its arguments to its exit code. The command line is parsed and its help
 * or usage errors settled before anything is built; then start receives a function that creates,
 * binds and runs the service, and it decides when to call it.
 */
#include "servers/common/ServiceMain.h"

#include <cstdio>

namespace crivex::servers {

int runService(const char *program, int argc, char **argv,
               const std::function<bool(const QStringList &arguments, QString &helpText)> &parse,
               const std::function<int(const Serve &serve)> &start)
{
    blockStopSignals();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QString helpText;
    try {
        // True means that help was asked for, so no service is started.
        if (parse(arguments, helpText)) {
            std::fputs(helpText.toUtf8().constData(), stdout);
            return 0;
        }
    } catch (const UsageError &error) {
        std::fprintf(stderr, "%s: %s\nUse --help para ver as opções.\n", program, error.message().toUtf8().constData());
        return 2;
    }

    try {
        useUtf8CharacterSet();
        return start([program](const ServiceOptions &options, HttpService::Handler handler,
                               std::function<void()> onStop) {
            // The service lives only inside this call, so the objects that start built for the
            // handler outlive it, including the last onStop call made by its destructor.
            HttpService service(options, std::move(handler));
            service.setStopHandler(std::move(onStop));
            service.bind();
            const int code = serveUntilStopped(service);
            std::fprintf(stderr, "%s: parado\n", program);
            return code;
        });
    } catch (const Error &error) {
        std::fprintf(stderr, "%s: %s\n", program, error.message().toUtf8().constData());
        return 1;
    }
}

} // namespace crivex::servers
