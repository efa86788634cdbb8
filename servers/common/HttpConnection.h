#pragma once

#include "servers/common/HttpService.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>

#include <QByteArray>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace crivex::servers {

class HttpConnection;

// What every connection of one service shares with it. All of it is used on the service's I/O
// thread only.
struct ConnectionContext {
    const ServiceOptions &options;
    std::function<bool()> stopping;
    // Runs the handler away from the I/O thread and then calls answer() on the I/O thread.
    std::function<void(std::shared_ptr<HttpConnection>, HttpRequest)> dispatch;
    std::function<void(const QByteArray &line)> log;
};

// One client connection, driven by the service's event loop: no thread waits for its bytes.
// It reads one request at a time, head and body within one deadline, hands the complete request
// to the handler and writes the answer; a kept-alive connection then reads the next request,
// also one the client sent before the answer (pipelined). A request whose framing is wrong is
// answered with its status (400 bad Content-Length or chunk size, 411 no Content-Length on a
// request with a body, 413 too large, 415 packed or multipart body, 431 head too large) and the
// connection is closed after the client's remaining bytes are read for a moment, so that the
// answer is not lost to a reset. Every answer is logged before it is sent.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // onClose runs when the connection is gone (on the I/O thread).
    HttpConnection(boost::asio::ip::tcp::socket socket, ConnectionContext &context,
                   std::function<void(HttpConnection *)> onClose);
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    void start();
    // Answers at once without reading a request (a connection over a limit) and closes.
    void refuse(int status, const QString &message, const QByteArray &outcome);
    // The handler's reply to the request dispatched last.
    void answer(HttpReply reply);
    // The service stops: a connection still waiting for a whole request is closed; one whose
    // request is being handled or answered ends after its answer.
    void stopIfWaiting();

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Reading, Handling, Writing, Closing };

    void readHead();
    void onHead(boost::beast::error_code error);
    void readBody();
    void onBody(boost::beast::error_code error);
    void failRead(boost::beast::error_code error);
    void reject(int status, const QString &message);
    void send(int status, QByteArray contentType, QByteArray body, bool keepAlive, unsigned version);
    void onWritten(boost::beast::error_code error);
    void lingeringClose();
    void drain();
    void close();
    void logAnswer(int status, const QByteArray &outcome, bool handled);

    boost::beast::tcp_stream stream_;
    ConnectionContext &context_;
    std::function<void(HttpConnection *)> onClose_;
    QByteArray peer_; // "address:port"
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::optional<boost::beast::http::response<boost::beast::http::span_body<const char>>> response_;
    QByteArray responseBody_; // what response_ points into
    QByteArray method_ = "-";
    QByteArray path_ = "-";
    Clock::time_point handledSince_;
    bool keepAlive_ = false;
    State state_ = State::Reading;
    std::array<char, 8192> drainBuffer_{};
    qint64 drained_ = 0;
};

// The path of a request target as the handler sees it: without the query string, "%hh"
// decoded (a bad escape stays as written).
QByteArray decodedRequestPath(const QByteArray &target);

} // namespace crivex::servers
