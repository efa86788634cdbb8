/*
 * Works out both paths anew on each call: an environment variable wins when it is not empty,
 * otherwise the folder comes from the running executable and the ini file is placed in that
 * folder.
 */
#include "platform/system/HostPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace crivex {

namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object (tools, early start-up) ask the kernel.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

} // namespace

QString HostFolder()
{
    const QString overridden = qEnvironmentVariable("ZEL_HOST_DIR");
    const QString folder = overridden.isEmpty() ? executableFolder() : overridden;
    // A relative setting is resolved against the current working directory.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString IniPath()
{
    const QString overridden = qEnvironmentVariable("ZEL_INI");
    if (!overridden.isEmpty())
        return overridden;
    return HostFolder() + QStringLiteral("/ZEL.ini");
}

} // namespace crivex
