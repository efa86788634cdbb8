/*
 * Probes the X display before Qt starts, and filters a few of Qt's own warnings afterwards.
 * UnopenableDisplay first rules out the cases where another platform is chosen, then makes and
 * drops a trial connection through libxcb loaded at run time. QuietPlatformNotes puts quietHandler
 * in front of the current message handler, which it keeps in previousHandler for everything not
 * filtered.
 */
#include "host/DisplayCheck.h"

#include <QtGlobal>

#include <cstdio>
#include <dlfcn.h>

namespace crivex::host {

namespace {

// The X client library, opened as Qt's xcb platform opens it; no build dependency on its headers.
bool displayOpens(const QByteArray &display)
{
    void *library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return true; // without it Qt has no xcb platform either: let Qt say what it misses
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(library, "xcb_disconnect"));
    bool opens = true;
    if (connect && hasError && disconnect) {
        // xcb_connect hands back an object even when the connection failed, so the pointer alone
        // proves nothing and the error code has to be asked for.
        void *connection = connect(display.constData(), nullptr);
        opens = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection); // also frees a connection in error
    }
    ::dlclose(library);
    return opens;
}

// Set by QuietPlatformNotes and read by quietHandler for each message it passes on.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The first text is matched by its start because the folder's path follows it; the other two
    // must match whole, and only as warnings.
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "))
            || message == QLatin1String("This plugin does not support propagateSizeHints()")
            || message == QLatin1String("This plugin does not support raise()")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
}

} // namespace

std::optional<QString> UnopenableDisplay()
{
    // Keeps the first platform of a list without its parameters: "xcb:a=b;offscreen" gives "xcb",
    // and "offscreen;xcb" gives "offscreen", which ends the check here.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u';', 0, 0).section(u':', 0, 0);
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return std::nullopt;
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::nullopt;
    const QByteArray display = qgetenv("DISPLAY");
    if (!display.isEmpty() && displayOpens(display))
        return std::nullopt;
    // An unset DISPLAY still returns a value, an empty string, which callers must tell apart from
    // nullopt.
    return QString::fromLocal8Bit(display);
}

void QuietPlatformNotes()
{
    // To be called once: a second call would store quietHandler as its own predecessor, and a
    // passed-on message would then recurse without end.
    previousHandler = qInstallMessageHandler(quietHandler);
}

} // namespace crivex::host
