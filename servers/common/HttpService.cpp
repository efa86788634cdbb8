#include "servers/common/HttpService.h"

#include <QDateTime>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <clocale>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>

namespace crivex::servers {

namespace {

using Clock = std::chrono::steady_clock;

// A worker pool whose queue holds at most `capacity` accepted connections: the accepting thread
// waits when it is full instead of piling up sockets without bound.
class BoundedThreadPool : public httplib::TaskQueue {
public:
    BoundedThreadPool(size_t threads, size_t capacity) : capacity_(capacity)
    {
        for (size_t i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
    }
    ~BoundedThreadPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override
    {
        std::unique_lock lock(mutex_);
        spaceLeft_.wait(lock, [this] { return jobs_.size() < capacity_ || closing_; });
        jobs_.push_back(std::move(job));
        jobWaiting_.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            if (closing_ && workers_.empty())
                return;
            closing_ = true;
        }
        jobWaiting_.notify_all();
        spaceLeft_.notify_all();
        for (std::thread &worker : workers_)
            worker.join();
        workers_.clear();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                jobWaiting_.wait(lock, [this] { return !jobs_.empty() || closing_; });
                if (jobs_.empty())
                    return; // closing, and every accepted connection has been served
                job = std::move(jobs_.front());
                jobs_.pop_front();
                spaceLeft_.notify_one();
            }
            job();
        }
    }

    const size_t capacity_;
    std::vector<std::thread> workers_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::mutex mutex_;
    std::condition_variable jobWaiting_;
    std::condition_variable spaceLeft_;
};

// What the handler leaves for the log line of the request it served on this thread.
struct RequestNote {
    bool handled = false;
    Clock::time_point start;
    QByteArray outcome;
};
thread_local RequestNote currentRequest;

QByteArray header(const httplib::Request &request, const char *name)
{
    return QByteArray::fromStdString(request.get_header_value(name));
}

} // namespace

struct HttpService::Impl {
    httplib::Server server;
    Handler handler;
    std::FILE *log;
    std::mutex logMutex;
    std::atomic<bool> stopRequested{false};

    void writeLog(const httplib::Request &request, const httplib::Response &response)
    {
        const RequestNote note = currentRequest;
        currentRequest = RequestNote{};
        QByteArray duration = "-";
        if (note.handled) {
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - note.start).count();
            duration = QByteArray::number(double(micros) / 1000.0, 'f', 1) + "ms";
        }
        const QByteArray time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1();
        // The path as the client sent it, decoded: no line break or control byte of it may
        // start a line of its own in the log.
        QByteArray path = QByteArray::fromStdString(request.path).left(200);
        for (char &c : path)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        // The path alone: a query string could carry anything the client put in it.
        const QByteArray line = time + ' ' + QByteArray::fromStdString(request.remote_addr) + ':'
                              + QByteArray::number(request.remote_port) + ' '
                              + QByteArray::fromStdString(request.method) + ' '
                              + path + ' '
                              + QByteArray::number(response.status) + ' ' + duration + ' '
                              + (note.handled ? note.outcome : QByteArray("recusada")) + '\n';
        std::lock_guard lock(logMutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), log);
        std::fflush(log);
    }
};

HttpService::HttpService(const ServiceOptions &options, Handler handler, std::FILE *log)
    : impl_(std::make_unique<Impl>()), options_(options)
{
    impl_->handler = std::move(handler);
    impl_->log = log;
    httplib::Server &server = impl_->server;
    const size_t threads = size_t(options.threads);
    server.new_task_queue = [threads] { return new BoundedThreadPool(threads, threads * 4); };
    server.set_payload_max_length(size_t(options.maxRequestBytes));
    server.set_read_timeout(options.ioTimeoutSeconds, 0);
    server.set_write_timeout(options.ioTimeoutSeconds, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    // The library's default also sets SO_REUSEPORT, which lets a second service bind the same
    // port and take half of the connections: only a quick restart on the same port is allowed.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    // Compressed request bodies would unpack past the size limit, and none of our clients sends
    // them or multipart bodies.
    server.set_pre_routing_handler([](const httplib::Request &request, httplib::Response &response) {
        currentRequest = RequestNote{true, Clock::now(), "recusada"};
        const bool multipart = request.get_header_value("Content-Type").find("multipart/") != std::string::npos;
        if (request.has_header("Content-Encoding") || multipart) {
            response.status = 415;
            response.set_content("Este tipo de corpo de requisição não é aceito.", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    auto answer = [this](const httplib::Request &request, httplib::Response &response, QByteArray body) {
        HttpRequest in;
        in.method = QByteArray::fromStdString(request.method);
        in.path = QByteArray::fromStdString(request.path);
        in.clientAddress = QByteArray::fromStdString(request.remote_addr) + ':' + QByteArray::number(request.remote_port);
        in.contentType = header(request, "Content-Type");
        in.body = std::move(body);
        HttpReply reply;
        try {
            reply = impl_->handler(in);
        } catch (const std::exception &) {
            reply = HttpReply{500, "text/plain; charset=utf-8", "Erro interno do servidor.", "erro-interno"};
        }
        response.status = reply.status;
        response.set_content(reply.body.constData(), size_t(reply.body.size()), reply.contentType.constData());
        currentRequest.outcome = reply.outcome;
    };
    const size_t maximum = size_t(options.maxRequestBytes);
    // Bodies are read here rather than by the library: it refuses form bodies above 8 KiB.
    auto withBody = [answer, maximum](const httplib::Request &request, httplib::Response &response,
                                      const httplib::ContentReader &reader) {
        QByteArray body;
        const bool complete = reader([&body, maximum](const char *data, size_t length) {
            if (size_t(body.size()) + length > maximum)
                return false;
            body.append(data, qsizetype(length));
            return true;
        });
        if (!complete) {
            response.status = 413;
            response.set_content("Requisição grande demais.", "text/plain; charset=utf-8");
            return;
        }
        answer(request, response, std::move(body));
    };
    auto withoutBody = [answer](const httplib::Request &request, httplib::Response &response) {
        answer(request, response, QByteArray::fromStdString(request.body));
    };
    // Every method and path goes to the handler, which knows its own routes.
    server.Post(".*", withBody);
    server.Put(".*", withBody);
    server.Patch(".*", withBody);
    server.Get(".*", withoutBody);
    server.Delete(".*", withoutBody);
    server.Options(".*", withoutBody);
    server.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        impl_->writeLog(request, response);
    });
}

HttpService::~HttpService()
{
    stop();
}

void HttpService::bind()
{
    const std::string host = options_.bind.toStdString();
    if (options_.port == 0) {
        port_ = impl_->server.bind_to_any_port(host);
        if (port_ <= 0)
            port_ = 0;
    } else if (impl_->server.bind_to_port(host, options_.port)) {
        port_ = options_.port;
    }
    if (port_ == 0)
        throw Error(QStringLiteral("Não foi possível escutar em %1 porta %2.").arg(options_.bind).arg(options_.port));
}

QString HttpService::url() const
{
    const QString host = options_.bind.contains(u':') ? u'[' + options_.bind + u']' : options_.bind;
    return QStringLiteral("http://%1:%2").arg(host).arg(port_);
}

void HttpService::run()
{
    if (impl_->stopRequested)
        return;
    impl_->server.listen_after_bind();
}

void HttpService::stop()
{
    impl_->stopRequested = true;
    impl_->server.stop();
}

void blockStopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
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
    const QByteArray line = listeningLine(service.url());
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    service.run();
    served = true;
    watcher.join();
    return 0;
}

} // namespace crivex::servers
