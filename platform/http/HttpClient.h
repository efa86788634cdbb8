#pragma once

#include "platform/system/Errors.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace crivex {

// One field of a form-encoded body; the name goes on the wire as it is, the value encoded.
struct FormField {
    QByteArray name;
    QString value;
};
using FormFields = std::vector<FormField>;

// Form encoding of bytes one by one: ASCII letters and digits unchanged, a space as "+", every
// other byte as "%" and two upper-case hexadecimal digits ("-", ".", "_" and "~" included).
QByteArray EncodeFormBytes(const QByteArray &bytes);
// A text's UTF-8 bytes so encoded, as the web server reads them.
QByteArray EncodeFormValue(const QString &value);
// Every field as name "=" encoded value, each one followed by "&" (the last one too).
QByteArray EncodeFormBody(const FormFields &fields);

// A blocking HTTP client over one libcurl easy handle, speaking HTTP/1.0, plain or over TLS
// (1.2 or later) as the address says. Settings stay on the client between requests. Every failure (no connection, time-out, proxy refusal, an answer
// whose status is not 2xx) is an HttpError with a message in the user's words; the message
// never holds a password.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Requests go through the HTTP proxy host:port; basic authentication at the proxy only when
    // user is not empty. A port of 0 leaves libcurl's default proxy port.
    void setProxy(const QString &host, int port, const QString &user, const QString &password);
    // Direct connection; proxies named by the environment (http_proxy, ...) are ignored too.
    void clearProxy();

    // Nothing waits without a limit unless told to.
    static constexpr int DefaultConnectTimeoutMs = 15000;
    static constexpr int DefaultReadTimeoutMs = 600000;

    // An https:// address is verified against this file of trusted authorities (PEM) instead of
    // the system's store when it is not empty. The certificate is always checked (authority,
    // dates and the name in the address); a failure is an HttpError, never a clear-text retry.
    void setCaFile(const QString &path) { caFile_ = path; }
    const QString &caFile() const { return caFile_; }

    // 0 means no limit. The read time-out ends a request when no byte arrives for that long
    // (libcurl counts it in whole seconds, rounded up), also while waiting for the answer.
    void setConnectTimeout(int milliseconds) { connectTimeoutMs_ = milliseconds; }
    int connectTimeout() const { return connectTimeoutMs_; }
    void setReadTimeout(int milliseconds) { readTimeoutMs_ = milliseconds; }
    int readTimeout() const { return readTimeoutMs_; }

    // POST with Content-Type "application/x-www-form-urlencoded" and the body EncodeFormBody
    // makes; returns the answer's body.
    QByteArray postForm(const QString &url, const FormFields &fields);
    // POST of a body that is already encoded.
    QByteArray post(const QString &url, const QByteArray &body, const QByteArray &contentType);

    // Status code of the last answer (0 when none came).
    int lastStatus() const { return lastStatus_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString proxyHost_;
    int proxyPort_ = 0;
    QString proxyUser_;
    QString proxyPassword_;
    bool useProxy_ = false;
    QString caFile_;
    int connectTimeoutMs_ = DefaultConnectTimeoutMs;
    int readTimeoutMs_ = DefaultReadTimeoutMs;
    int lastStatus_ = 0;
};

} // namespace crivex
