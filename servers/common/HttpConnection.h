#pragma once

#include "servers/common/HttpService.h"

#include <boost/asio/ip/tcp.hpp>

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace crivex::servers {

class HttpConnection;

// The service's books of its connections, kept on the I/O thread: what counts against the caps
// and which connection may be closed to make room for a new one.
class ConnectionBooks {
public:
    virtual ~ConnectionBooks() = default;
    // The connection is now served by another object (plain bytes turned out to be TLS).
    virtual void handOver(HttpConnection *from, HttpConnection *to) = 0;
    // The connection closes: it no longer counts against the caps (called once at most).
    virtual void closing(HttpConnection *connection) = 0;
    // The connection is gone.
    virtual void gone(HttpConnection *connection) = 0;
    // How many closing connections may still read the client's last bytes before they close.
    virtual bool mayLinger() const = 0;
};

// What every connection of one service shares with it. All of it is used on the service's I/O
// thread only.
struct ConnectionContext {
    const ServiceOptions &options;
    boost::asio::ssl::context *tls; // null when the service speaks plain HTTP only
    std::function<bool()> stopping;
    // Runs the handler away from the I/O thread and then calls answer() on the I/O thread.
    std::function<void(std::shared_ptr<HttpConnection>, HttpRequest)> dispatch;
    std::function<void(const QByteArray &line)> log;
    ConnectionBooks &books;
    AnswerBudget &budget;
    // Closes what it can to make room for `needed` more bytes in the budget (see AnswerBudget):
    // a closed connection's share for a body is given back at once, for an answer once its write
    // has ended.
    std::function<void(quint64 needed)> makeRoom;
};

// One client connection, driven by the service's event loop: no thread waits for its bytes.
// It reads one request at a time (its head within the head deadline, head and body within the
// request deadline, both counted from the moment the connection was ready for the request),
// hands the complete request to the handler and writes the answer; a kept-alive connection then
// reads the next request, also one the client sent before the answer (pipelined). A request
// whose framing is wrong is answered with its status (400 bad Content-Length, Transfer-Encoding,
// chunk size or a missing Host, 411 no Content-Length on a request with a body, 413 too large,
// 415 packed or multipart body, 431 head too large) and the connection is closed after the
// client's remaining bytes are read for a moment, so that the answer is not lost to a reset.
// Every answer is logged before it is sent. The same code serves plain and TLS streams: with TLS
// the first bytes decide, and a clear-text request gets a short refusal.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    virtual void start() = 0;
    // Answers at once without reading a request (a connection over a limit) and closes.
    virtual void refuse(int status, const QString &message, const QByteArray &outcome) = 0;
    // The handler's reply to the request dispatched last.
    virtual void answer(HttpReply reply) = 0;
    // The service stops: a connection still waiting for a whole request is closed; one whose
    // request is being handled or answered ends after its answer.
    virtual void stopIfWaiting() = 0;
    // Closed at once to make room: nothing is answered.
    virtual void evict() = 0;

    // Waiting for a request (idle between requests, or one not yet whole): it may be closed to
    // make room for a new connection; the one waiting longest goes first.
    bool waiting() const { return state_ == State::Reading; }
    Clock::time_point waitingSince() const { return readySince_; }
    const std::string &address() const { return address_; }
    // Writing an answer: how much of the answer budget it holds, and when the client last took
    // some of it.
    bool writingAnswer() const { return state_ == State::Writing && answerHold_ && answerHold_->bytes() > 0; }
    quint64 answerBytes() const { return answerHold_ ? answerHold_->bytes() : 0; }
    Clock::time_point lastProgress() const { return lastProgress_; }
    // Receiving a request's body: how much of the budget it holds for it, and since when.
    bool receivingBody() const { return state_ == State::Reading && bodyBytes() > 0; }
    quint64 bodyBytes() const { return bodyHold_ ? bodyHold_->bytes() : 0; }
    Clock::time_point bodySince() const { return bodySince_; }

protected:
    enum class State { Reading, Handling, Writing, Closing };

    HttpConnection(ConnectionContext &context, QByteArray peer, std::string address);
    void logAnswer(int status, const QByteArray &outcome, bool handled);
    // Leaves the caps' count (once).
    void leaveBooks();

    ConnectionContext &context_;
    QByteArray peer_; // "address:port"
    std::string address_;
    QByteArray method_ = "-";
    QByteArray path_ = "-";
    Clock::time_point readySince_ = Clock::now(); // the start of the request's deadlines
    Clock::time_point handledSince_;
    Clock::time_point lastProgress_;
    std::shared_ptr<AnswerBudget::Hold> answerHold_;
    // The request body's share of the budget, from its head until its answer.
    std::shared_ptr<AnswerBudget::Hold> bodyHold_;
    Clock::time_point bodySince_;
    State state_ = State::Reading;
    bool counted_ = true;
    bool handedOver_ = false; // another object serves the connection now
};

// The connection for a socket the service accepted: TLS or plain as the service is set up.
std::shared_ptr<HttpConnection> makeConnection(boost::asio::ip::tcp::socket socket, ConnectionContext &context);

// The path of a request target as the handler sees it: without the query string, "%hh"
// decoded (a bad escape stays as written).
QByteArray decodedRequestPath(const QByteArray &target);

} // namespace crivex::servers
