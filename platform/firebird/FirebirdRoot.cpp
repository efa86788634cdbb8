#include "platform/firebird/FirebirdRoot.h"

#include "platform/system/Errors.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <firebird/Interface.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crivex {

namespace {

const char *const configName = "firebird.conf";
const char *const aliasesName = "databases.conf";
const char *const pluginsName = "plugins.conf";
// The empty folder a confined root's plugins.conf names as the UDR modules' only place.
const char *const noModulesName = "no-udr";
// The last line of our firebird.conf; a root whose configuration ends so is complete.
const char *const serverModeLine = "ServerMode = SuperClassic\n";

QString defaultFolder() {
    const QString setting = qEnvironmentVariable("CRIVEX_FIREBIRD_ROOT");
    if (!setting.isEmpty())
        return setting;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStringLiteral("/tmp");
    return base + QStringLiteral("/crivex-firebird-%1").arg(geteuid());
}

[[noreturn]] void fail(const QString &what, const QString &path, int error = 0) {
    QString message = QStringLiteral("Não foi possível preparar a pasta do Firebird %1: %2").arg(path, what);
    if (error)
        message += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    throw Error(message);
}

// In a shared folder such as /tmp another user could have put a root of their own there, with a
// configuration of their choice: only a folder of ours that nobody else may write is used.
void requireOwnFolder(const QString &path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        fail(QStringLiteral("não pode ser lida"), path, errno);
    if (!S_ISDIR(info.st_mode))
        fail(QStringLiteral("não é uma pasta"), path);
    if (info.st_uid != geteuid())
        fail(QStringLiteral("pertence a outro usuário"), path);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        fail(QStringLiteral("pode ser alterada por outros usuários"), path);
}

bool rootIsComplete(const QString &root) {
    QFile config(root + QLatin1Char('/') + QLatin1String(configName));
    if (!config.open(QIODevice::ReadOnly))
        return false;
    return config.readAll().endsWith(serverModeLine);
}

void makePrivateFolder(const QString &path) {
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("não pode ser criada"), path, errno);
    requireOwnFolder(path);
}

// What a root's configuration adds to the installed one: lines for firebird.conf (before the
// server mode line) and, when confined, a databases.conf and plugins.conf of its own and the
// empty folder that plugins.conf names.
struct RootSettings {
    QByteArray extraConfig;
    bool confined = false;
    QByteArray aliases;
    QByteArray plugins;
};

// Builds the root under a temporary name and renames it into place, so that a process never
// sees half a root and two processes building at once both end with the same complete one.
void buildRoot(const QString &root, const RootSettings &settings) {
    const QString parent = QFileInfo(root).absolutePath();
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("a pasta acima dela não pode ser criada"), root);
    QByteArray scratchName = QFile::encodeName(root + QStringLiteral(".build-XXXXXX"));
    if (!mkdtemp(scratchName.data()))
        fail(QStringLiteral("a pasta temporária não pode ser criada"), root, errno);
    const QString scratch = QFile::decodeName(scratchName);
    auto discardScratch = [&] { QDir(scratch).removeRecursively(); };

    const QDir installed(installedFirebirdRoot());
    const QStringList entries = installed.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    if (!entries.contains(QLatin1String(configName))) {
        discardScratch();
        fail(QStringLiteral("o Firebird não está instalado em %1").arg(installed.path()), root);
    }
    for (const QString &entry : entries) {
        if (entry == QLatin1String(configName)
            || (settings.confined && (entry == QLatin1String(aliasesName) || entry == QLatin1String(pluginsName))))
            continue;
        const QByteArray target = QFile::encodeName(installed.filePath(entry));
        const QByteArray link = QFile::encodeName(scratch + QLatin1Char('/') + entry);
        if (symlink(target.constData(), link.constData()) != 0) {
            const int error = errno;
            discardScratch();
            fail(QStringLiteral("a ligação para %1 não pode ser criada").arg(entry), root, error);
        }
    }
    QFile source(installed.filePath(QLatin1String(configName)));
    QFile copy(scratch + QLatin1Char('/') + QLatin1String(configName));
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)) {
        discardScratch();
        fail(QStringLiteral("a configuração não pode ser copiada"), root);
    }
    QByteArray config = source.readAll();
    if (!config.isEmpty() && !config.endsWith('\n'))
        config += '\n';
    config += settings.extraConfig;
    config += "\n# Several processes share database files through the embedded engine.\n";
    config += serverModeLine;
    if (copy.write(config) != config.size() || !copy.flush()) {
        discardScratch();
        fail(QStringLiteral("a configuração não pode ser gravada"), root);
    }
    copy.close();
    if (settings.confined) {
        for (const auto &[name, text] : {std::pair{aliasesName, settings.aliases}, std::pair{pluginsName, settings.plugins}}) {
            QFile file(scratch + QLatin1Char('/') + QLatin1String(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
                discardScratch();
                fail(QStringLiteral("%1 não pode ser gravado").arg(QLatin1String(name)), root);
            }
        }
        if (mkdir(QFile::encodeName(scratch + QLatin1Char('/') + QLatin1String(noModulesName)).constData(), 0700) != 0) {
            const int error = errno;
            discardScratch();
            fail(QStringLiteral("a pasta vazia dos módulos UDR não pode ser criada"), root, error);
        }
    }

    if (std::rename(scratchName.constData(), QFile::encodeName(root).constData()) != 0) {
        const int error = errno;
        discardScratch();
        // Another process won the race: its root is as good as ours.
        if (error != EEXIST && error != ENOTEMPTY)
            fail(QStringLiteral("não pode ser criada"), root, error);
    }
}

void prepareRoot(const QString &root, const RootSettings &settings) {
    if (!QFileInfo::exists(root))
        buildRoot(root, settings);
    requireOwnFolder(root);
    if (!rootIsComplete(root))
        fail(QStringLiteral("existe mas não é uma pasta do Firebird preparada por este sistema"), root);
}

// A value that firebird.conf would read otherwise than written (a list separator, a comment, a
// line break) cannot name a folder there.
bool fitsConfigValue(const QString &folder) {
    for (const QChar c : folder)
        if (c.unicode() < 0x20 || c == u';' || c == u'#' || c == u'"' || c.unicode() == 0x7f)
            return false;
    return !folder.isEmpty() && folder.trimmed() == folder;
}

std::once_flag rootOnce;

} // namespace

void preparePrivateFirebirdRoot(const QString &folder) {
    prepareRoot(QFileInfo(folder).absoluteFilePath(), RootSettings{});
}

void UsePrivateFirebirdRoot(const QString &folder) {
    std::call_once(rootOnce, [&] {
        if (qEnvironmentVariableIsSet("FIREBIRD"))
            return;
        const QString root = QFileInfo(folder.isEmpty() ? defaultFolder() : folder).absoluteFilePath();
        preparePrivateFirebirdRoot(root);
        const QString lock = root + QStringLiteral("-lock");
        makePrivateFolder(lock);
        qputenv("FIREBIRD", QFile::encodeName(root));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    });
}

namespace {

// The allowed files in one spelling each (absolute, cleaned), sorted, checked for the
// configuration's syntax.
QStringList confinedFiles(const QStringList &databaseFiles) {
    QStringList files;
    for (const QString &file : databaseFiles) {
        const QString form = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        if (files.contains(form))
            continue;
        if (!fitsConfigValue(form) || form.contains(u'='))
            throw Error(QStringLiteral("O banco %1 não pode ser liberado ao Firebird: o nome tem um caractere que a "
                                       "configuração do Firebird não aceita (; # \" = ou de controle).")
                            .arg(form));
        files << form;
    }
    files.sort();
    return files;
}

QString confinedRootOf(const QStringList &files, bool remoteServers) {
    const QString base = QFileInfo(defaultFolder()).absoluteFilePath();
    // The name follows from what the root allows, so every service allowing the same shares one.
    const QByteArray key = QCryptographicHash::hash(
                               ("aliases 1\n" + QByteArray(remoteServers ? "remote\n" : "") + files.join(u'\n')).toUtf8(),
                               QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    return base + QStringLiteral("-confined-") + QString::fromLatin1(key);
}

QString aliasOf(int index) { return QStringLiteral("banco_%1").arg(index + 1); }

} // namespace

QString confinedFirebirdRoot(const QStringList &databaseFiles, bool remoteServers) {
    return confinedRootOf(confinedFiles(databaseFiles), remoteServers);
}

QStringList UseConfinedFirebirdRoot(const QStringList &databaseFiles, bool remoteServers) {
    const QStringList files = confinedFiles(databaseFiles);
    const QString root = confinedRootOf(files, remoteServers);
    RootSettings settings;
    settings.confined = true;
    settings.extraConfig = "\n# Statements reach no other file than the databases named in databases.conf: no other\n"
                           "# database, shadow, delta or secondary file, no external table, no UDF library, and not\n"
                           "# the system's security database (allowed wherever it lies, so it is pointed at a file\n"
                           "# that does not exist). The network provider only where a server is allowed.\n"
                           "DatabaseAccess = None\nExternalFileAccess = None\nUdfAccess = None\n";
    settings.extraConfig += remoteServers ? "Providers = Remote, Engine12\n" : "Providers = Engine12\n";
    settings.extraConfig += "SecurityDatabase = " + QFile::encodeName(root) + "/no-security.fdb\n";
    settings.aliases = "# The only databases this engine opens.\n";
    for (int i = 0; i < files.size(); ++i)
        settings.aliases += (aliasOf(i) + QStringLiteral(" = ") + files[i] + u'\n').toUtf8();
    settings.plugins = "# UDR modules load only from an empty folder: none that is installed later.\n"
                       "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n"
                       "Config = UDR_config {\n\tpath = "
                     + QFile::encodeName(root) + '/' + noModulesName + "\n}\n";
    prepareRoot(root, settings);
    // The lock folder stays the one every other process on these databases uses.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK") && !qEnvironmentVariableIsSet("FIREBIRD")) {
        const QString lock = QFileInfo(defaultFolder()).absoluteFilePath() + QStringLiteral("-lock");
        makePrivateFolder(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    qputenv("FIREBIRD", QFile::encodeName(root));
    QStringList aliases;
    for (const QString &file : databaseFiles)
        aliases << aliasOf(int(files.indexOf(QDir::cleanPath(QFileInfo(file).absoluteFilePath()))));
    return aliases;
}

QString installedFirebirdRoot() {
    // Where the dynamic loader found fbclient, asked without calling into it: the first call
    // must wait until FIREBIRD is set.
    Dl_info library{};
    if (dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &library) == 0 || !library.dli_fname)
        throw Error(QStringLiteral("Não foi possível saber de onde a biblioteca do Firebird foi carregada."));
    const QString root = QFileInfo(QFile::decodeName(library.dli_fname)).canonicalPath()
                       + QStringLiteral("/firebird/3.0");
    if (!QFileInfo::exists(root + QLatin1Char('/') + QLatin1String(configName)))
        throw Error(QStringLiteral("A instalação do Firebird não foi encontrada em %1.").arg(root));
    return root;
}

QString firebirdRootFolder() { return qEnvironmentVariable("FIREBIRD"); }

} // namespace crivex
