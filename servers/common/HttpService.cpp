/*
 * Runs a listening socket, the event loop behind it and a pool of workers. bind() opens the
 * socket, then run() starts accept() and drives the loop; admit() counts a new connection and
 * starts it, and its request comes back through the shared context to dispatch(), which runs the
 * handler on the pool and posts the reply to the loop. The connection counts have no lock because
 * they are touched on the loop's thread alone, so stop() reaches the loop through a post.
 * serveUntilStopped() adds a thread that turns SIGINT and SIGTERM into stop().
 */
#include "servers/common/HttpService.h"

#include "servers/common/HttpConnection.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <pthread.h>

namespace crivex::servers {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HttpService::Impl {
    // The context keeps a reference, so it is bound to the member copy of the options and not to
    // the parameter, which may end before the service does.
    explicit Impl(const ServiceOptions &settings, Handler serve, std::FILE *logFile)
        : options(settings), handler(std::move(serve)), log(logFile),
          context{this->options, [this] { return stopRequested.load(); },
                  [this](std::shared_ptr<HttpConnection> connection, HttpRequest request) {
                      dispatch(std::move(connection), std::move(request));
                  },
                  [this](const QByteArray &line) { writeLog(line); }},
          workers(size_t(settings.threads))
    {
    }

    void writeLog(const QByteArray &line)
    {
        std::lock_guard lock(logMutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), log);
        std::fflush(log);
    }

    // The handler runs on a worker; the answer goes back to the connection on the I/O thread.
    // The work guard keeps the event loop running while a request is being handled.
    void dispatch(std::shared_ptr<HttpConnection> connection, HttpRequest request)
    {
        // The shared pointer travels through both lambdas and keeps the connection alive until
        // answer() has run. The guard goes only after the reply is posted, so the loop cannot run
        // out of work in between.
        asio::post(workers, [this, connection = std::move(connection), request = std::move(request),
                             guard = asio::make_work_guard(io)]() mutable {
            HttpReply reply;
            try {
                reply = handler(request);
            } catch (const std::exception &) {
                // A std::exception from the handler becomes a 500, so the connection still gets an
                // answer and the exception does not escape into the pool.
                reply = HttpReply{500, "text/plain; charset=utf-8", "Erro interno do servidor.", "erro-interno"};
            }
            asio::post(io, [connection = std::move(connection), reply = std::move(reply)]() mutable {
                connection->answer(std::move(reply));
            });
        });
    }

    void accept()
    {
        acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
            // Closing the acceptor ends a pending accept with an error; this test comes first so
            // that a stop is not taken for a failure to retry. A socket accepted after the stop
            // request is closed unanswered.
            if (!acceptor.is_open() || stopRequested)
                return;
            if (error) {
                // Out of descriptors, most likely: try again in a moment rather than spin.
                retry.expires_after(std::chrono::milliseconds(100));
                retry.async_wait([this](boost::system::error_code waited) {
                    if (!waited)
                        accept();
                });
                return;
            }
            admit(std::move(socket));
            accept();
        });
    }

    // A connection within the limits gets served; one over them is answered 503 at once.
    void admit(tcp::socket socket)
    {
        boost::system::error_code error;
        const tcp::endpoint remote = socket.remote_endpoint(error);
        if (error)
            return;
        const std::string address = remote.address().to_string();
        if (total >= options.maxConnections || perAddress[address] >= options.maxConnectionsPerClient) {
            // Looking an address up with [] creates a zero entry; it is removed again so that
            // refused addresses do not pile up in the map.
            if (perAddress[address] == 0)
                perAddress.erase(address);
            // The total takes precedence: with limits of 1000 and 64, a 65th connection from one
            // address gets the per-address message unless 1000 are already open.
            const bool fromThisClient = total < options.maxConnections;
            auto refused = std::make_shared<HttpConnection>(std::move(socket), context, nullptr);
            refused->refuse(503,
                            fromThisClient ? QStringLiteral("Conexões demais abertas deste endereço; tente de novo em instantes.")
                                           : QStringLiteral("O serviço está com conexões demais abertas; tente de novo em instantes."),
                            "conexoes-demais");
            return;
        }
        ++total;
        ++perAddress[address];
        // The set holds plain pointers and owns nothing, so this callback must take the connection
        // out and undo both counts added above. A refused connection was never counted and
        // therefore has no callback.
        auto connection = std::make_shared<HttpConnection>(std::move(socket), context, [this, address](HttpConnection *gone) {
            open.erase(gone);
            --total;
            if (--perAddress[address] == 0)
                perAddress.erase(address);
        });
        open.insert(connection.get());
        connection->start();
    }

    void stopOnLoop()
    {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        retry.cancel();
        for (HttpConnection *connection : open)
            connection->stopIfWaiting();
    }

    ServiceOptions options;
    Handler handler;
    std::function<void()> stopHandler;
    std::FILE *log;
    std::mutex logMutex;
    std::atomic<bool> stopRequested{false};
    // The books of open connections, used on the I/O thread only; declared before the event
    // loop, whose end may still close connections.
    int total = 0;
    std::map<std::string, int> perAddress;
    std::set<HttpConnection *> open;
    ConnectionContext context;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io};
    // Declared last and so destroyed first: the pool joins its threads while the loop and the
    // handler they use still exist.
    asio::thread_pool workers;
};

HttpService::HttpService(const ServiceOptions &options, Handler handler, std::FILE *log)
    : impl_(std::make_unique<Impl>(options, std::move(handler), log)), options_(options)
{
}

// The stop handler is called here too, even after an earlier stop(), so whatever it refers to must
// outlive the service.
HttpService::~HttpService()
{
    stop();
}

void HttpService::bind()
{
    boost::system::error_code error;
    // Takes a numeric address only; a host name such as "localhost" is not resolved and ends in
    // the Error below.
    const asio::ip::address address = asio::ip::make_address(options_.bind.toStdString(), error);
    tcp::acceptor &acceptor = impl_->acceptor;
    if (!error) {
        const tcp::endpoint endpoint(address, quint16(options_.port));
        acceptor.open(endpoint.protocol(), error);
        // Only a quick restart on the same port: never SO_REUSEPORT, which would let a second
        // service take half of the connections.
        if (!error)
            acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error)
            acceptor.bind(endpoint, error);
        if (!error)
            acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (!error)
            port_ = acceptor.local_endpoint(error).port();
    }
    if (error) {
        // Closing after a failed step leaves the acceptor shut, which makes a later run() return
        // at once.
        boost::system::error_code ignored;
        acceptor.close(ignored);
        port_ = 0;
        throw Error(QStringLiteral("Não foi possível escutar em %1 porta %2.").arg(options_.bind).arg(options_.port));
    }
}

QString HttpService::url() const
{
    const QString host = options_.bind.contains(u':') ? u'[' + options_.bind + u']' : options_.bind;
    return QStringLiteral("http://%1:%2").arg(host).arg(port_);
}

void HttpService::run()
{
    if (impl_->stopRequested || !impl_->acceptor.is_open())
        return;
    // The first accept must be pending before the loop starts, since a loop without work returns
    // immediately. Once stopped, run() lasts until the open connections and running handlers are
    // done.
    impl_->accept();
    impl_->io.run();
    impl_->workers.join();
}

void HttpService::setStopHandler(std::function<void()> stopping)
{
    impl_->stopHandler = std::move(stopping);
}

void HttpService::stop()
{
    // Set before the post, so an accept that completes ahead of stopOnLoop() already sees it. The
    // stop handler runs on the caller's thread.
    impl_->stopRequested = true;
    if (impl_->stopHandler)
        impl_->stopHandler();
    asio::post(impl_->io, [impl = impl_.get()] { impl->stopOnLoop(); });
}

void blockStopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The watcher does not wait for this one; it stays blocked so that writing to a connection the
    // client has closed gives an error instead of ending the process.
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void useUtf8CharacterSet()
{
    for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name))
            return;
    throw Error(QStringLiteral("O sistema não tem uma localização UTF-8 (C.UTF-8)."));
}

QByteArray listeningLine(const QString &url)
{
    return "listening on " + url.toUtf8() + '\n';
}

int serveUntilStopped(HttpService &service)
{
    std::atomic<bool> served{false};
    std::thread watcher([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        // The wait ends every 200 ms so the watcher notices when run() has returned without a
        // signal; a timeout yields -1, which matches neither signal below.
        const timespec pause{0, 200 * 1000 * 1000};
        bool signalled = false;
        while (!served) {
            if (signalled) {
                // Repeated until run() returns: a stop that comes before the accept loop runs
                // would otherwise be lost.
                service.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            const int signal = sigtimedwait(&set, nullptr, &pause);
            signalled = signal == SIGINT || signal == SIGTERM;
        }
    });
    // The service must be bound by now, or the printed URL would carry port 0.
    const QByteArray line = listeningLine(service.url());
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    service.run();
    served = true;
    watcher.join();
    return 0;
}

} // namespace crivex::servers
