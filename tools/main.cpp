// crivex-demo: creates the demo (or fixture, or benchmark) databases and the host's files.

#include "platform/Errors.h"
#include "tools/DemoData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int toNumber(const QCommandLineParser &parser, const QString &option, qint64 lo, qint64 hi, const QString &what)
{
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    if (!ok || value < lo || value > hi)
        throw crivex::Error(QStringLiteral("Valor inválido para --%1: \"%2\" (%3 de %4 a %5).")
                                .arg(option, parser.value(option), what)
                                .arg(lo)
                                .arg(hi));
    return int(value);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("crivex-demo"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Cria os bancos de demonstração: DIR/support.fdb, um DIR/<CD>.fdb por CD e a pasta do host DIR/host "
        "(TempData com seg00.data, seg05.data e seg07.data, e ZEL.ini), no Firebird embutido."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Pasta dos bancos."), QStringLiteral("DIR"));
    const QCommandLineOption branchesOption(QStringLiteral("branches"), QStringLiteral("Número de CDs (1 a 8, padrão 3)."),
                                            QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption ordersOption(QStringLiteral("orders"),
                                          QStringLiteral("Pedidos por CD (padrão 300; 200000 para os benchmarks)."),
                                          QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Semente dos dados (padrão 20261223)."),
                                        QStringLiteral("N"), QStringLiteral("20261223"));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("Data de referência aaaa-mm-dd (padrão: hoje)."),
                                         QStringLiteral("DATA"));
    const QCommandLineOption urlOption(QStringLiteral("url-base"),
                                       QStringLiteral("URLBase gravado no ZEL.ini (serviço de memos)."),
                                       QStringLiteral("URL"));
    const QCommandLineOption memoOption(QStringLiteral("memo-path"),
                                        QStringLiteral("caminho_memo de seg05.data (padrão DIR/memos)."),
                                        QStringLiteral("CAMINHO"));
    const QCommandLineOption webOption(QStringLiteral("web"),
                                       QStringLiteral("Modo multicamadas: grava WebServerActive=1, e o plug-in fala com os "
                                                      "bancos e com os memos pelo zel-webserver de --url-base."));
    const QCommandLineOption replaceOption(QStringLiteral("replace"),
                                           QStringLiteral("Apaga os bancos de uma demonstração anterior na pasta."));
    parser.addOptions({outOption, branchesOption, ordersOption, seedOption, todayOption, urlOption, memoOption,
                       webOption, replaceOption});

    if (!parser.parse(QCoreApplication::arguments())) {
        err << parser.errorText() << Qt::endl << parser.helpText();
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << QStringLiteral("Argumento inesperado: %1").arg(parser.positionalArguments().first()) << Qt::endl
            << parser.helpText();
        return 2;
    }
    try {
        crivex::demo::DemoOptions options;
        if (!parser.isSet(outOption))
            throw crivex::Error(QStringLiteral("Informe a pasta com --out DIR."));
        options.outDir = parser.value(outOption);
        options.branches = toNumber(parser, QStringLiteral("branches"), 1, 8, QStringLiteral("um número"));
        options.ordersPerBranch = toNumber(parser, QStringLiteral("orders"), 1, 5000000, QStringLiteral("um número"));
        bool ok = false;
        const qint64 seed = parser.value(seedOption).toLongLong(&ok);
        if (!ok || seed < 0 || seed > 0xFFFFFFFFLL)
            throw crivex::Error(QStringLiteral("Valor inválido para --seed: \"%1\" (um número de 0 a 4294967295).")
                                    .arg(parser.value(seedOption)));
        options.seed = quint32(seed);
        if (parser.isSet(todayOption)) {
            options.today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
            if (!options.today.isValid())
                throw crivex::Error(QStringLiteral("Data inválida para --today: \"%1\" (use aaaa-mm-dd).")
                                        .arg(parser.value(todayOption)));
        }
        options.urlBase = parser.value(urlOption);
        options.memoPath = parser.value(memoOption);
        options.replace = parser.isSet(replaceOption);
        options.webMode = parser.isSet(webOption);

        const crivex::demo::DemoResult result = crivex::demo::makeDemo(options);
        for (const QString &line : result.describe())
            out << line << Qt::endl;
        return 0;
    } catch (const crivex::Error &e) {
        err << QStringLiteral("crivex-demo: ") << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << QStringLiteral("crivex-demo: ") << QString::fromLocal8Bit(e.what()) << Qt::endl;
        return 1;
    }
}
