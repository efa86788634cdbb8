#include "servers/common/ServiceMain.h"

#include <atomic>
#include <cstdio>

#include <malloc.h>
#include <memory>

namespace crivex::servers {

namespace {

// GET /health for a load balancer or monitor: 200 while the service serves, 503 once it stops;
// no database or storage is touched.
HttpService::Handler withHealth(HttpService::Handler handler, std::shared_ptr<const std::atomic<bool>> stopping)
{
    return [handler = std::move(handler), stopping = std::move(stopping)](const HttpRequest &request) {
        if (request.path != "/health")
            return handler(request);
        HttpReply reply;
        reply.outcome = "saude";
        if (request.method != "GET" && request.method != "HEAD") {
            reply.status = 405;
            reply.body = "Use GET /health.\n";
        } else if (*stopping) {
            reply.status = 503;
            reply.body = "parando\n";
        } else {
            reply.body = "ok\n";
        }
        return reply;
    };
}

} // namespace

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
        // Large blocks (rows, packets, bodies) go back to the system as soon as they are freed,
        // instead of staying in each thread's heap: the memory the service holds follows what its
        // answers hold, not the most that each thread ever held.
        mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
        return start([program](const ServiceOptions &options, HttpService::Handler handler,
                               std::function<void()> onStop) {
            auto stopping = std::make_shared<std::atomic<bool>>(false);
            HttpService service(options, withHealth(std::move(handler), stopping));
            service.setStopHandler([stopping, onStop = std::move(onStop)] {
                *stopping = true;
                if (onStop)
                    onStop();
            });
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
