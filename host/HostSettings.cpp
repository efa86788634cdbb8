#include "host/HostSettings.h"

#include "data/HostIni.h"
#include "platform/Errors.h"
#include "platform/HostPaths.h"
#include "platform/IniFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace crivex::host {

namespace {

const QString hostSection = QStringLiteral("Host");

std::vector<HostBranch> configuredBranches(const IniFile &ini)
{
    const QString section = QStringLiteral("CDs");
    std::vector<HostBranch> list;
    for (const QString &name : ini.keys(section)) {
        HostBranch branch;
        branch.name = name;
        QString value = ini.readString(section, name);
        const qsizetype mark = value.lastIndexOf(u';');
        if (mark >= 0) {
            const QString decide = value.mid(mark + 1).trimmed();
            if (decide.compare(QStringLiteral("NÃO"), Qt::CaseInsensitive) == 0
                || decide.compare(QLatin1String("NAO"), Qt::CaseInsensitive) == 0) {
                branch.decisionsAllowed = false;
                value.truncate(mark);
            } else if (decide.compare(QLatin1String("SIM"), Qt::CaseInsensitive) == 0) {
                value.truncate(mark);
            }
        }
        branch.connectionString = value.trimmed();
        if (branch.connectionString.isEmpty())
            throw Error(QStringLiteral("O CD %1 da seção [CDs] do ZEL.ini não tem banco.").arg(name));
        list.push_back(branch);
    }
    return list;
}

void refusePasswordOption(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString name = argument.section(u'=', 0, 0);
        if (name == QLatin1String("--password") || name == QLatin1String("-password")
            || name == QLatin1String("--senha") || name == QLatin1String("-senha"))
            throw Error(QStringLiteral(
                "A senha não é aceita na linha de comando (ela aparece na lista de processos). "
                "Use a variável de ambiente ZEL_PASSWORD ou a chave Senha da seção [Host] do ZEL.ini."));
    }
}

} // namespace

HostSettings ReadHostSettings(const QStringList &arguments, bool *helpRequested, QString *helpText)
{
    refusePasswordOption(arguments);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "zel-host: a janela do host que carrega o plug-in libcrivex.so da própria pasta. A senha do "
        "banco vem de ZEL_PASSWORD ou da chave Senha da seção [Host] do ZEL.ini."));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption hostDirOption(
        QStringLiteral("host-dir"),
        QStringLiteral("Pasta do host (ZEL.ini, TempData, ZELError.log); padrão: a pasta do programa."),
        QStringLiteral("DIR"));
    const QCommandLineOption databaseOption(
        QStringLiteral("database"),
        QStringLiteral("Banco principal (servidor:caminho ou um caminho); padrão: Banco da seção [Host]."),
        QStringLiteral("CONN"));
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("Usuário do banco; padrão: Usuario da seção [Host], senão SYSDBA."),
        QStringLiteral("NAME"));
    const QCommandLineOption openOption(QStringLiteral("open"), QStringLiteral("Abre o plug-in ao iniciar."));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Abre o plug-in, grava a imagem da janela (PNG) quando a lista aparece e sai."),
        QStringLiteral("FILE"));
    const QCommandLineOption analyseOption(
        QStringLiteral("analyse"),
        QStringLiteral("Com --screenshot: abre a análise do pedido (número ou Cód DH, como em \"Por Pedido\") "
                       "e grava a imagem da janela de análise."),
        QStringLiteral("CODE"));
    const QCommandLineOption pageOption(
        QStringLiteral("page"), QStringLiteral("Com --analyse: mostra antes a página N (0 a 6) da análise."),
        QStringLiteral("N"));
    const QCommandLineOption supervisionOption(
        QStringLiteral("supervision"),
        QStringLiteral("Com --analyse: abre os dados da supervisão do cliente pelo botão da análise e grava a "
                       "imagem dessa janela."));
    parser.addOptions({helpOption, hostDirOption, databaseOption, userOption, openOption, screenshotOption,
                       analyseOption, pageOption, supervisionOption});

    if (!parser.parse(arguments))
        throw Error(parser.errorText());
    if (parser.isSet(helpOption)) {
        if (helpRequested)
            *helpRequested = true;
        if (helpText)
            *helpText = parser.helpText();
        return {};
    }
    if (!parser.positionalArguments().isEmpty())
        throw Error(QStringLiteral("Argumento inesperado: %1").arg(parser.positionalArguments().first()));

    HostSettings settings;
    settings.screenshot = parser.value(screenshotOption);
    settings.analyse = parser.value(analyseOption);
    if (parser.isSet(analyseOption) && (settings.analyse.trimmed().isEmpty() || settings.screenshot.isEmpty()))
        throw Error(QStringLiteral("--analyse precisa de um pedido e de --screenshot."));
    if (parser.isSet(pageOption)) {
        bool number = false;
        settings.page = parser.value(pageOption).toInt(&number);
        if (!number || settings.page < 0 || settings.page > 6)
            throw Error(QStringLiteral("--page deve ser um número de 0 a 6."));
        if (settings.analyse.isEmpty())
            throw Error(QStringLiteral("--page precisa de --analyse."));
    }
    settings.supervision = parser.isSet(supervisionOption);
    if (settings.supervision && settings.analyse.isEmpty())
        throw Error(QStringLiteral("--supervision precisa de --analyse."));
    QString folder = parser.value(hostDirOption);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("ZEL_HOST_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        throw Error(QStringLiteral("A pasta do host não existe: %1").arg(QDir::toNativeSeparators(folder)));
    settings.hostFolder = QDir::cleanPath(folderInfo.absoluteFilePath());
    qputenv("ZEL_HOST_DIR", settings.hostFolder.toUtf8());
    settings.iniPath = IniPath();

    const IniFile ini(settings.iniPath);
    settings.database = parser.isSet(databaseOption) ? parser.value(databaseOption)
                                                     : ini.readString(hostSection, QStringLiteral("Banco"));
    if (settings.database.trimmed().isEmpty())
        throw Error(QStringLiteral("Informe o banco principal com --database ou na chave Banco da seção [Host] "
                                   "de %1.")
                        .arg(QDir::toNativeSeparators(settings.iniPath)));
    settings.userName = parser.isSet(userOption)
                            ? parser.value(userOption)
                            : ini.readString(hostSection, QStringLiteral("Usuario"), QStringLiteral("SYSDBA"));
    settings.password = qEnvironmentVariableIsSet("ZEL_PASSWORD")
                            ? qEnvironmentVariable("ZEL_PASSWORD")
                            : ini.readString(hostSection, QStringLiteral("Senha"));
    settings.memoPath = ini.readString(hostSection, QStringLiteral("CaminhoMemo"),
                                       QDir(settings.hostFolder).filePath(QStringLiteral("memos")));
    settings.supportDatabase = ReadSupportDatabasePath(); // as the plug-in finds it
    settings.branches = configuredBranches(ini);
    settings.open = parser.isSet(openOption) || !settings.screenshot.isEmpty();
    return settings;
}

} // namespace crivex::host
