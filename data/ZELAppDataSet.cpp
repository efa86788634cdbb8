#include "data/ZELAppDataSet.h"

#include "data/PacketCompression.h"
#include "data/WebWaitWindow.h"
#include "platform/http/HttpClient.h"
#include "platform/system/Dialogs.h"

#include <QApplication>
#include <QThread>

namespace crivex {

namespace {

// The wait window lives exactly as long as the request, also when the request fails.
std::unique_ptr<WebWaitWindow> showWaitWindow(bool wanted)
{
    // Tools without a widget application have no screen to show it on, and a request made on a
    // worker thread may not create a window.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!wanted || !qobject_cast<const QApplication *>(app) || QThread::currentThread() != app->thread())
        return nullptr;
    auto window = std::make_unique<WebWaitWindow>();
    window->showNow();
    return window;
}

} // namespace

QString ExtractServerMessage(const QString &body)
{
    static const QString open = QStringLiteral("<p align=center><strong><font face=Arial color=#990000 size=6>");
    static const QString close = QStringLiteral("</font></strong></p>");
    const qsizetype start = body.indexOf(open);
    if (start < 0)
        return QString();
    const qsizetype from = start + open.size();
    const qsizetype end = body.indexOf(close, from);
    if (end < 0)
        return QString();
    // The server escapes its message for HTML; the analyst reads the text itself.
    QString message = body.mid(from, end - from);
    message.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return message;
}

QString ExtractServerMessage(const QByteArray &body)
{
    return ExtractServerMessage(QString::fromUtf8(body));
}

TZELAppDataSet::TZELAppDataSet() : http_(std::make_unique<HttpClient>()) {}

TZELAppDataSet::~TZELAppDataSet() = default;

bool TZELAppDataSet::isSelectStatement(const QString &statement)
{
    return statement.trimmed().toLower().startsWith(QLatin1String("select "));
}

QString TZELAppDataSet::SubstituteParams(const QString &statement) const
{
    return crivex::SubstituteParams(statement, params_);
}

bool TZELAppDataSet::ExecuteRemote(const QString &statement, bool showWait, bool rows)
{
    std::unique_ptr<WebWaitWindow> waitWindow = showWaitWindow(showWait);

    if (useProxy_)
        http_->setProxy(proxyHost_, proxyPort_, proxyUser_, proxyPass_); // no user: no auth
    else
        http_->clearProxy();

    const QString sql = SubstituteParams(statement);
    close();

    const bool select = rows || isSelectStatement(sql);
    const bool compressed = compressed_ && select;
    const FormFields fields{
        {"z", compressed ? QStringLiteral("true") : QStringLiteral("false")},
        {"db", dataBaseName_},
        {"u", user_},
        {"p", password_},
        {"q", sql},
    };
    // The client waits up to 600 s for each answer (its default), before the first packed one too.
    const QByteArray body = http_->postForm(url_ + u'/' + webServer_ + QStringLiteral("/sql"), fields);
    waitWindow.reset();

    // The server sends its error page as it is, compressed request or not.
    const auto failed = [this](const QString &message) {
        if (serverFailures_ == ServerFailures::Raised)
            throw DataSetError(message);
        Dialogs::current().error(nullptr, message);
        return false;
    };
    if (body.contains(ServerErrorTitle))
        return failed(ExtractServerMessage(body));
    if (!select)
        return true;
    try {
        loadFromBytes(compressed ? DecompressPacket(body) : body);
    } catch (const Error &error) {
        close();
        return failed(error.message() + QStringLiteral("\n\n") + ExtractServerMessage(body));
    }
    return true;
}

} // namespace crivex
