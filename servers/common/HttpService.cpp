#include "servers/common/HttpService.h"

#include "servers/common/HttpConnection.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <chrono>
#include <clocale>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <pthread.h>

namespace crivex::servers {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The Mozilla "intermediate" settings: TLS 1.2 and 1.3 only, forward-secret AEAD ciphers,
// the client's preference among them.
constexpr char intermediateCiphers[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";
constexpr char intermediateSuites[] = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr char intermediateGroups[] = "X25519:prime256v1:secp384r1";

QString openSslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("erro desconhecido");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The TLS context of a service, made once at start from its files.
std::unique_ptr<ssl::context> makeTlsContext(const ServiceOptions &options)
{
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    SSL_CTX *native = context->native_handle();
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3
                         | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_clear_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    if (SSL_CTX_set_cipher_list(native, intermediateCiphers) != 1 || SSL_CTX_set_ciphersuites(native, intermediateSuites) != 1
        || SSL_CTX_set1_groups_list(native, intermediateGroups) != 1)
        throw Error(QStringLiteral("Não foi possível configurar o TLS: %1").arg(openSslReason()));
    SSL_CTX_set_dh_auto(native, 1);
    const QByteArray certificate = QFile::encodeName(options.tlsCertificate);
    const QByteArray key = QFile::encodeName(options.tlsKey);
    if (SSL_CTX_use_certificate_chain_file(native, certificate.constData()) != 1)
        throw Error(QStringLiteral("Não foi possível ler o certificado TLS %1: %2").arg(options.tlsCertificate, openSslReason()));
    if (SSL_CTX_use_PrivateKey_file(native, key.constData(), SSL_FILETYPE_PEM) != 1) {
        if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH) {
            ERR_clear_error();
            throw Error(QStringLiteral("A chave TLS %1 não é a do certificado %2.").arg(options.tlsKey, options.tlsCertificate));
        }
        throw Error(QStringLiteral("Não foi possível ler a chave TLS %1: %2").arg(options.tlsKey, openSslReason()));
    }
    if (SSL_CTX_check_private_key(native) != 1)
        throw Error(QStringLiteral("A chave TLS %1 não é a do certificado %2.").arg(options.tlsKey, options.tlsCertificate));
    return context;
}

} // namespace

struct HttpService::Impl final : ConnectionBooks {
    explicit Impl(const ServiceOptions &settings, Handler serve, std::FILE *logFile)
        : options(settings), handler(std::move(serve)), log(logFile),
          tls(settings.tlsCertificate.isEmpty() ? nullptr : makeTlsContext(settings)),
          budget(quint64(settings.answerBudgetBytes)),
          context{this->options, tls.get(), [this] { return stopRequested.load(); },
                  [this](std::shared_ptr<HttpConnection> connection, HttpRequest request) {
                      dispatch(std::move(connection), std::move(request));
                  },
                  [this](const QByteArray &line) { writeLog(line); }, *this, budget,
                  [this](quint64 needed) { makeRoom(needed); }},
          mainLane(settings.threads),
          ownLane(settings.ownThreads ? std::make_unique<Lane>(settings.threads) : nullptr)
    {
        budget.setMakeRoom([this](quint64 needed) { makeRoomFromWorker(needed); });
    }

    // A handler's answer found the budget full: the I/O thread closes what it can, and the
    // handler goes on once the connections it closed have let their answers go.
    void makeRoomFromWorker(quint64 needed)
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> closed = done->get_future();
        asio::post(io, [this, needed, done] {
            makeRoom(needed);
            // After the aborted writes' own handlers, which are queued by now.
            asio::post(io, [done] { done->set_value(); });
        });
        closed.wait_for(std::chrono::seconds(2));
    }

    // Answers larger than their fair share whose clients do not take them, and bodies of at least
    // that share still being sent or waiting for a handler thread of their client's, the longest
    // without progress first (a body counts from its head), are closed until the needed bytes fit.
    void makeRoom(quint64 needed)
    {
        const quint64 share = budget.capacity() / quint64(std::max(1, budget.holders()));
        std::set<HttpConnection *> queued;
        for (Lane *lane : {&mainLane, ownLane.get()})
            if (lane)
                for (const Lane::Waiting &waiting : lane->waiting)
                    queued.insert(waiting.connection.get());
        std::vector<std::pair<HttpConnection::Clock::time_point, HttpConnection *>> stalled;
        for (const auto &entry : open) {
            HttpConnection *connection = entry.first;
            if (connection->writingAnswer() && connection->answerBytes() > share)
                stalled.emplace_back(connection->lastProgress(), connection);
            else if ((connection->receivingBody() || queued.count(connection)) && connection->bodyBytes() >= share)
                stalled.emplace_back(connection->bodySince(), connection);
        }
        std::sort(stalled.begin(), stalled.end());
        quint64 freed = 0;
        std::set<HttpConnection *> closed;
        for (const auto &[since, connection] : stalled) {
            if (budget.used() + needed <= budget.capacity() + freed)
                break;
            freed += connection->answerBytes(); // a body's share is given back at once
            connection->evict();
            closed.insert(connection);
        }
        // A closed connection's waiting request goes, and its body with it.
        for (Lane *lane : {&mainLane, ownLane.get()})
            if (lane)
                std::erase_if(lane->waiting, [&](const Lane::Waiting &waiting) { return closed.count(waiting.connection.get()) != 0; });
    }

    void writeLog(const QByteArray &line)
    {
        std::lock_guard lock(logMutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), log);
        std::fflush(log);
    }

    // The handlers of one pool of threads. A client, by its address and by the user its request
    // names, may hold a quarter of them at most (one at least); its further requests wait for one
    // of its own to end, so that one client's long requests leave the others threads to run on,
    // whether it comes from one address or from many.
    struct Lane {
        explicit Lane(int threads) : pool(size_t(threads)), perClient(std::max(1, threads / 4)) {}
        struct Waiting {
            std::shared_ptr<HttpConnection> connection;
            HttpRequest request;
            std::string user;
        };
        asio::thread_pool pool;
        int perClient;
        std::map<std::string, int> byAddress;
        std::map<std::string, int> byUser;
        std::deque<Waiting> waiting; // in the order they came
        bool mayRun(const std::string &address, const std::string &user) const
        {
            const auto count = [](const std::map<std::string, int> &counts, const std::string &key) {
                const auto found = counts.find(key);
                return found == counts.end() ? 0 : found->second;
            };
            return count(byAddress, address) < perClient && (user.empty() || count(byUser, user) < perClient);
        }
    };

    void dispatch(std::shared_ptr<HttpConnection> connection, HttpRequest request)
    {
        Lane &lane = options.ownThreads && options.ownThreads(request.path) ? *ownLane : mainLane;
        std::string user = options.requester ? options.requester(request).toStdString() : std::string();
        if (!lane.mayRun(connection->address(), user)) {
            lane.waiting.push_back(Lane::Waiting{std::move(connection), std::move(request), std::move(user)});
            return;
        }
        run(lane, std::move(connection), std::move(request), std::move(user));
    }

    // The handler runs on a worker; the answer goes back to the connection on the I/O thread.
    // The work guard keeps the event loop running while a request is being handled.
    void run(Lane &lane, std::shared_ptr<HttpConnection> connection, HttpRequest request, std::string user)
    {
        ++lane.byAddress[connection->address()];
        if (!user.empty())
            ++lane.byUser[user];
        asio::post(lane.pool, [this, &lane, connection = std::move(connection), request = std::move(request),
                               user = std::move(user), guard = asio::make_work_guard(io)]() mutable {
            HttpReply reply;
            try {
                reply = handler(request);
            } catch (const std::exception &) {
                reply = HttpReply{500, "text/plain; charset=utf-8", "Erro interno do servidor.", "erro-interno"};
            }
            asio::post(io, [this, &lane, connection = std::move(connection), reply = std::move(reply),
                            user = std::move(user)]() mutable {
                const std::string address = connection->address();
                connection->answer(std::move(reply));
                connection.reset();
                finished(lane, address, user);
            });
        });
    }

    // Waiting requests whose client has room now run, in the order they came (the end of one
    // request can make room for two: one of its address, one of its user).
    void finished(Lane &lane, const std::string &address, const std::string &user)
    {
        if (--lane.byAddress[address] == 0)
            lane.byAddress.erase(address);
        if (!user.empty() && --lane.byUser[user] == 0)
            lane.byUser.erase(user);
        for (auto next = lane.waiting.begin(); next != lane.waiting.end();) {
            if (!lane.mayRun(next->connection->address(), next->user)) {
                ++next;
                continue;
            }
            Lane::Waiting chosen = std::move(*next);
            next = lane.waiting.erase(next);
            run(lane, std::move(chosen.connection), std::move(chosen.request), std::move(chosen.user));
        }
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

    // The connection that has waited longest for a request, of one address or of any; null when
    // every connection is being served.
    HttpConnection *longestWaiting(const std::string *address) const
    {
        HttpConnection *oldest = nullptr;
        for (const auto &[connection, where] : open) {
            if (!connection->waiting() || (address && where != *address))
                continue;
            if (!oldest || connection->waitingSince() < oldest->waitingSince())
                oldest = connection;
        }
        return oldest;
    }

    // At a cap, the connection waiting longest for a request (of this address at its own cap)
    // is closed to make room; only when every one is being served is the new one answered 503.
    void admit(tcp::socket socket)
    {
        boost::system::error_code error;
        const tcp::endpoint remote = socket.remote_endpoint(error);
        if (error)
            return;
        const std::string address = remote.address().to_string();
        bool fromThisClient = false;
        bool full = false;
        if (auto found = perAddress.find(address); found != perAddress.end() && found->second >= options.maxConnectionsPerClient) {
            if (HttpConnection *oldest = longestWaiting(&address))
                oldest->evict();
            else
                full = fromThisClient = true;
        }
        if (!full && total >= options.maxConnections) {
            if (HttpConnection *oldest = longestWaiting(nullptr))
                oldest->evict();
            else
                full = true;
        }
        auto connection = makeConnection(std::move(socket), context);
        if (full) {
            connection->refuse(503,
                               fromThisClient ? QStringLiteral("Conexões demais abertas deste endereço; tente de novo em instantes.")
                                              : QStringLiteral("O serviço está com conexões demais abertas; tente de novo em instantes."),
                               "conexoes-demais");
            return;
        }
        ++total;
        ++perAddress[address];
        open.emplace(connection.get(), address);
        connection->start();
    }

    void handOver(HttpConnection *from, HttpConnection *to) override
    {
        const auto found = open.find(from);
        if (found == open.end())
            return;
        std::string address = std::move(found->second);
        open.erase(found);
        open.emplace(to, std::move(address));
    }

    void closing(HttpConnection *connection) override
    {
        const auto found = open.find(connection);
        if (found == open.end())
            return;
        --total;
        if (--perAddress[found->second] == 0)
            perAddress.erase(found->second);
        open.erase(found);
        ++lingering;
        closingSet.insert(connection);
    }

    void gone(HttpConnection *connection) override
    {
        closing(connection);
        if (closingSet.erase(connection))
            --lingering;
    }

    // Closing connections no longer count against the caps, but as many again at most may
    // still read a client's last bytes; beyond that they close at once.
    bool mayLinger() const override { return lingering <= options.maxConnections; }

    void stopOnLoop()
    {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        retry.cancel();
        std::vector<HttpConnection *> waiting;
        for (const auto &entry : open)
            waiting.push_back(entry.first);
        for (HttpConnection *connection : waiting)
            connection->stopIfWaiting();
    }

    ServiceOptions options;
    Handler handler;
    std::function<void()> stopHandler;
    std::FILE *log;
    std::mutex logMutex;
    std::atomic<bool> stopRequested{false};
    std::unique_ptr<ssl::context> tls;
    AnswerBudget budget;
    // The books of open connections, used on the I/O thread only; declared before the event
    // loop, whose end may still close connections.
    int total = 0;
    int lingering = 0;
    std::map<std::string, int> perAddress;
    std::map<HttpConnection *, std::string> open;
    std::set<HttpConnection *> closingSet;
    ConnectionContext context;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io};
    Lane mainLane;
    std::unique_ptr<Lane> ownLane;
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
    return QStringLiteral("%1://%2:%3").arg(options_.tlsCertificate.isEmpty() ? "http" : "https", host).arg(port_);
}

void HttpService::run()
{
    if (impl_->stopRequested || !impl_->acceptor.is_open())
        return;
    impl_->accept();
    impl_->io.run();
    impl_->mainLane.pool.join();
    if (impl_->ownLane)
        impl_->ownLane->pool.join();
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
