#pragma once

// A small HTTP server of the tests' own on 127.0.0.1 (a free port): it records every request it
// receives, byte for byte as far as the method, target, version, headers and body go, and
// answers with what the test asks for.

#include "tests/support/Ports.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace crivex::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path, or the absolute URL a proxy receives
    QByteArray version;
    std::multimap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

struct ServerAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html";
};

class RecordingServer {
public:
    using Handler = std::function<ServerAnswer(const RecordedRequest &)>;

    RecordingServer();
    ~RecordingServer();
    RecordingServer(const RecordingServer &) = delete;
    RecordingServer &operator=(const RecordingServer &) = delete;

    int port() const { return port_; }
    QString url() const; // "http://127.0.0.1:<port>"

    void setHandler(Handler handler);
    void answerWith(const QByteArray &body, int status = 200);

    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const; // a test failure message when none came
    int requestCount() const;
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// The error page of the web server with a message in it.
QByteArray serverErrorPage(const QString &message);

} // namespace crivex::test
