#pragma once

#include "servers/common/AnswerBudget.h"
#include "servers/common/ServiceOptions.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace crivex::servers {

struct HttpRequest {
    QByteArray method;
    QByteArray path;          // without the query string
    QByteArray clientAddress; // "address:port"
    QByteArray contentType;
    QByteArray body;
    // The service's budget for answers in memory: a handler that builds a large answer holds
    // its share as it grows (and hands the Hold over with its reply).
    AnswerBudget *budget = nullptr;
};

struct HttpReply {
    HttpReply() = default;
    HttpReply(int code, QByteArray type, QByteArray content, QByteArray result)
        : status(code), contentType(std::move(type)), body(std::move(content)), outcome(std::move(result))
    {
    }

    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    // One word or two for the log line ("ok", "erro-sql", ...); never a value from the request.
    QByteArray outcome = "ok";
    // The body's share of the answer budget; a reply without one is held as it is.
    std::shared_ptr<AnswerBudget::Hold> hold;
};

// One HTTP/1.x service on an event loop (Boost.Beast over Asio): connections are read and
// written by one I/O thread without blocking, so a client that sends or reads slowly holds no
// worker; a complete request goes to a fixed pool of worker threads that run the handler.
// Limits: a deadline for the whole request (head and body), the body size, the time to take an
// answer, connections in all and per client address (503 beyond them). One log line per answer:
// time (UTC), client address, method and path, status, duration and outcome.
class HttpService {
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    HttpService(const ServiceOptions &options, Handler handler, std::FILE *log = stderr);
    ~HttpService();
    HttpService(const HttpService &) = delete;
    HttpService &operator=(const HttpService &) = delete;

    // Binds the listening socket; port 0 picks a free one. An Error when it cannot.
    void bind();
    int port() const { return port_; }
    // "http://ADDR:PORT" with the real port (an IPv6 address in brackets).
    QString url() const;

    // Serves until stop(); requests already accepted are answered before it returns.
    void run();
    // Safe from any thread, also before run() starts. Requests whose handler already runs are
    // answered; the stop handler, when set, is called first (it should make them end soon).
    void stop();
    void setStopHandler(std::function<void()> stopping);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ServiceOptions options_;
    int port_ = 0;
};

// Blocks SIGINT, SIGTERM and SIGPIPE in the calling thread and so in every thread it starts
// later. Call it first thing in main.
void blockStopSignals();

// Makes UTF-8 the character set of the process, whatever the environment's locale says: every
// text this process hands to libraries (Firebird transliterates user names and passwords from
// it) is UTF-8. An Error when the system has no UTF-8 locale at all.
void useUtf8CharacterSet();

// Prints "listening on http://ADDR:PORT" on stdout, serves until SIGINT or SIGTERM arrives and
// then stops cleanly. Returns the process exit code.
int serveUntilStopped(HttpService &service);

// The line the programs print when they are ready to serve.
QByteArray listeningLine(const QString &url);

} // namespace crivex::servers
