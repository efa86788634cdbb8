#include "plugin/Crivex.h"

#include "app/ExceptionGuard.h"
#include "app/ExceptionHandler.h"
#include "app/HostContract.h"
#include "app/QtTranslations.h"
#include "app/UZELConsts.h"
#include "data/HostIni.h"
#include "data/KeptAttachments.h"
#include "data/Utils.h"
#include "orders/UCrivex.h"
#include "platform/system/Dialogs.h"

#include <QLocale>
#include <QPointer>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace crivex {

namespace {

struct PluginState {
    QPointer<TFormPrincipal> window;
    qint32 pluginId = 0;
};

PluginState &state()
{
    static PluginState s;
    return s;
}

// Shows the window filling the host window it lives in; a window without a parent is
// maximized on the screen.
void fitToParent(QWidget *window)
{
    if (QWidget *parent = window->parentWidget()) {
        window->setGeometry(parent->rect());
        window->show();
    } else {
        window->showMaximized();
    }
}

// Tells the host once that this window is gone, whichever way it goes: closed by the user or
// after a failed start, or destroyed along with its parent.
void watchClosing(TFormPrincipal *window, qint32 pluginId)
{
    auto told = std::make_shared<bool>(false);
    const auto tell = [told, pluginId] {
        if (*told)
            return;
        *told = true;
        // The branch attachments kept for later loads go with the window.
        KeptAttachments::closeAll();
        NotifyHost(UZELConsts::HostResetLibOpen, pluginId);
    };
    QObject::connect(window, &TFormPrincipal::closed, window, GuardedSlot(window, [window, tell] {
                         tell();
                         window->deleteLater();
                     }));
    QObject::connect(window, &QObject::destroyed, [tell] { tell(); });
}

void setCredentials(TIBDatabase &database, const QString &userName, const QString &password)
{
    QStringList &params = database.Params();
    params.clear();
    params << UZELConsts::ParamUserName + userName << UZELConsts::ParamPassword + password;
}

} // namespace

void StartPlugin()
{
    static const bool started = [] {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        InstallQtTranslations();
        return true;
    }();
    Q_UNUSED(started);
}

void OpenOrderList(const CallProcArguments &args)
{
    StartPlugin();

    // 1. The window, as a child of the host's window.
    auto *window = new TFormPrincipal(args.parent);
    state().window = window;
    InstallApplicationExceptionHandler();
    SetExceptionTarget(window, &window->AIBZEL);
    watchClosing(window, args.pluginId);

    // 2. The host hears of it at once, before anything can fail.
    state().pluginId = args.pluginId;
    NotifyHost(UZELConsts::HostSetLibOpen, args.pluginId);

    try {
        // 3.
        window->setWindowTitle(args.caption);

        // 4. The main database with the host's credentials.
        window->AIBZEL.setConnected(false);
        window->AIBZEL.setDatabaseName(args.database);
        setCredentials(window->AIBZEL, args.userName, args.password);
        window->AIBZEL.setConnected(true);

        // 5. The support database with a copy of them; it is mandatory.
        window->DBSuporte.setConnected(false);
        window->DBSuporte.setDatabaseName(ReadSupportDatabasePath());
        window->DBSuporte.setParams(window->AIBZEL.Params());
        ConnectNamed(window->DBSuporte, QStringLiteral("ao banco de suporte"));

        // 6.
        window->StartOrderList();

        // 7.
        fitToParent(window);
    } catch (...) {
        const QString message = ExceptionMessage(std::current_exception());
        QPointer<TFormPrincipal> failed = window;
        Dialogs::current().information(args.parent, message);
        // Nothing stays half open: the window closes (disconnecting the main database and
        // telling the host) and is released now.
        if (failed)
            failed->close();
        delete failed.data();
    }
}

void RefitOrderList()
{
    TFormPrincipal *window = state().window.data();
    if (!window)
        return;
    window->hide();
    fitToParent(window);
}

TFormPrincipal *CurrentOrderList()
{
    return state().window.data();
}

qint32 CurrentPluginId()
{
    return state().pluginId;
}

void StoreWideText(char16_t **slot, QStringView text) noexcept
{
    if (!slot)
        return;
    const std::size_t length = std::size_t(text.size());
    auto *buffer = static_cast<char16_t *>(std::realloc(*slot, (length + 1) * sizeof(char16_t)));
    if (!buffer)
        return; // the slot keeps what it held
    if (length)
        std::memcpy(buffer, text.utf16(), length * sizeof(char16_t));
    buffer[length] = u'\0';
    *slot = buffer;
}

QString TextArgument(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace crivex
