#pragma once

#include "data/QueryParams.h"
#include "platform/dataset/ClientDataSet.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace crivex {

class HttpClient;

// The marker of the web server's error page, and the text of that page that is shown.
inline constexpr char ServerErrorTitle[] = "<TITLE>ZEL.Net</TITLE>";

// The server's message in its error page: the text between
// "<p align=center><strong><font face=Arial color=#990000 size=6>" and the next
// "</font></strong></p>"; "" when either marker is missing.
QString ExtractServerMessage(const QString &body);
QString ExtractServerMessage(const QByteArray &body);

// An in-memory data set that can fill itself from the web server: ExecuteRemote sends one
// statement, with its parameters written in, as a form POST to URL + "/" + WebServer + "/sql"
// and loads the data packet a select answers with. One HTTP client serves all its requests.
class TZELAppDataSet : public ClientDataSet {
public:
    TZELAppDataSet();
    ~TZELAppDataSet() override;

    const QString &URL() const { return url_; }
    void setURL(const QString &value) { url_ = value; }
    const QString &WebServer() const { return webServer_; }
    void setWebServer(const QString &value) { webServer_ = value; }
    const QString &AltWebServer() const { return altWebServer_; }
    void setAltWebServer(const QString &value) { altWebServer_ = value; }
    const QString &DataBaseName() const { return dataBaseName_; }
    void setDataBaseName(const QString &value) { dataBaseName_ = value; }
    const QString &User() const { return user_; }
    void setUser(const QString &value) { user_ = value; }
    const QString &Password() const { return password_; }
    void setPassword(const QString &value) { password_ = value; }
    bool Compressed() const { return compressed_; }
    void setCompressed(bool on) { compressed_ = on; }
    const QString &ProxyHost() const { return proxyHost_; }
    void setProxyHost(const QString &value) { proxyHost_ = value; }
    int ProxyPort() const { return proxyPort_; }
    void setProxyPort(int value) { proxyPort_ = value; }
    const QString &ProxyUser() const { return proxyUser_; }
    void setProxyUser(const QString &value) { proxyUser_ = value; }
    const QString &ProxyPass() const { return proxyPass_; }
    void setProxyPass(const QString &value) { proxyPass_ = value; }
    bool UseProxy() const { return useProxy_; }
    void setUseProxy(bool on) { useProxy_ = on; }

    // The parameters of the statement, one per occurrence of ":name".
    TParams &Params() { return params_; }
    const TParams &Params() const { return params_; }

    // One request to the server. The error page and a select answer that is no data packet are
    // shown in a message box (the data set then stays closed) and give false; a failed request
    // is an HttpError. rows: the answer must be a data packet even when the statement does not
    // begin with "select " (an EXECUTE BLOCK that answers its outcome as a row).
    bool ExecuteRemote(const QString &statement, bool showWait, bool rows = false);

    // Where the error page and an answer that is no data packet go: a message box (the Part's
    // way, the default), or a DataSetError with the same text for a caller that reports many
    // outcomes together.
    enum class ServerFailures { Shown, Raised };
    void setServerFailures(ServerFailures how) { serverFailures_ = how; }
    // The statement with the values of Params written in (see crivex::SubstituteParams).
    QString SubstituteParams(const QString &statement) const;

    HttpClient &httpClient() { return *http_; }

    // What the wait window reads: a select is a statement that, trimmed and in lower case,
    // begins with "select ".
    static bool isSelectStatement(const QString &statement);

private:
    QString url_;
    QString webServer_ = QStringLiteral("vidaveradudar.dll");
    QString altWebServer_ = QStringLiteral("zelwebserver.exe");
    QString dataBaseName_;
    QString user_;
    QString password_;
    bool compressed_ = false;
    QString proxyHost_;
    int proxyPort_ = 0;
    QString proxyUser_;
    QString proxyPass_;
    bool useProxy_ = false;
    ServerFailures serverFailures_ = ServerFailures::Shown;
    TParams params_;
    std::unique_ptr<HttpClient> http_;
};

} // namespace crivex
