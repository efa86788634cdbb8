// Two analysts deciding one order, each in a process of its own: this program, started again
// with CRIVEX_OTHER_ANALYST set, is the other analyst's window. The order lies on a real Firebird
// server; the other analyst reaches it directly through a relay whose answers go through one
// piece at a time, so that it can be stopped in the middle of its write, holding the order, by
// what the server holds (never by time).

#include "analysis/UAnalisePedido.h"
#include "data/HostFiles.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Dialogs.h"
#include "tests/analysis/support_decision.h"
#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace crivex;
using namespace crivex::test;

namespace {

const char *const OtherAnalystVariable = "CRIVEX_OTHER_ANALYST";

Decision decisionNamed(const QString &name)
{
    return name == QLatin1String("Apto") ? Decision::Apto : Decision::NaoApto;
}

// The other analyst: one key of a window of its own (joined with "ANALISE"), decided with the
// text; prints whether the analysis may end and every message it showed.
// CRIVEX_OTHER_ANALYST: key, password, decision ("Apto" or "NaoApto") and text, tab-separated.
int otherAnalyst()
{
    const QStringList args = qEnvironmentVariable(OtherAnalystVariable).split(u'\t');
    if (args.size() != 4)
        return 2;
    UseBranchList({{QStringLiteral("REMOTO"), SplitOrderKey(args[0]).branchDb}});
    TKovaIBDatabase main;
    main.setLoginPrompt(false);
    main.setParams({QStringLiteral("user_name=") + demoUser, QStringLiteral("password=") + args[1]});
    TFormAnalise form;
    form.MainDb = &main;
    form.OrderKeys = {args[0]};
    form.KeyStatus[args[0]] = QStringLiteral("ANALISE");
    ScriptedDialogs dialogs;
    const bool complete = form.Decide(decisionNamed(args[2]), args[3], false);
    std::printf("%s\n%s", complete ? "completa" : "incompleta", qPrintable(dialogs.texts().join(u'\n')));
    return 0;
}

enum class Way { Direct, Web };

// The summary's line for the order, whatever the branch is called.
QString lineOf(const QString &summary, int order)
{
    const QString start = QStringLiteral("Pedido %1 (CD ").arg(order);
    for (const QString &line : summary.split(u'\n'))
        if (line.startsWith(start))
            return line.mid(line.indexOf(QStringLiteral("): ")) + 3);
    return QStringLiteral("(sem linha para o pedido %1)").arg(order);
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestDecisionAnalysts : public QObject {
    Q_OBJECT

private slots:
    void init() { WriteDemoIni(Demo().branches[0].name); }
    void secondAnalystMeetsTheFirst_data();
    void secondAnalystMeetsTheFirst();
};

void TestDecisionAnalysts::secondAnalystMeetsTheFirst_data()
{
    QTest::addColumn<Way>("way"); // how the second analyst reaches the branch
    QTest::addColumn<QString>("second");
    QTest::newRow("direct, Apto then Não Apto") << Way::Direct << "NaoApto";
    QTest::newRow("direct, Apto then Apto") << Way::Direct << "Apto";
    QTest::newRow("web, Apto then Não Apto") << Way::Web << "NaoApto";
    QTest::newRow("web, Apto then Apto") << Way::Web << "Apto";
}

// The first analyst's process approves the order and is stopped while its write holds the
// order; the second analyst decides meanwhile and is told another analysis is writing it, with
// nothing written. The first write then ends; the second's retry leaves the order as the first
// wrote it and says what it holds now. Never a split or a write over the other's.
void TestDecisionAnalysts::secondAnalystMeetsTheFirst()
{
    QFETCH(Way, way);
    QFETCH(QString, second);
    static int next = 990700;
    const int order = ++next;
    makeOrder(0, order, QStringLiteral("ANALISE"));
    FirebirdServer server;
    const QString file = QStringLiteral("analistas-%1.fdb").arg(order);
    const QString serverSide = server.adoptDatabase(branchDb(0), file);
    TcpRelay firstLink("127.0.0.1", server.port());
    TcpRelay secondLink("127.0.0.1", server.port());
    std::unique_ptr<ServerProcess> web;
    if (way == Way::Web) {
        web = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), serverSide},
                             QProcessEnvironment::systemEnvironment(), {{demoUser, server.sysdbaPassword(), true}});
        WriteHostIniValues(Demo().iniPath, {{QStringLiteral("WebServerActive"), QStringLiteral("1")},
                                            {QStringLiteral("URLBase"), web->url()}});
    }

    // The first analyst, direct, with an ini of its own.
    QTemporaryDir firstHost;
    const QString firstIni = firstHost.filePath(QStringLiteral("ZEL.ini"));
    WriteHostIniValues(firstIni, {{QStringLiteral("WebServerActive"), QStringLiteral("0")}});
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEL_INI"), firstIni);
    environment.insert(QStringLiteral("ZEL_HOST_DIR"), firstHost.path());
    environment.insert(QString::fromLatin1(OtherAnalystVariable),
                       QStringList{QString::number(order) + u'|' + server.connectionString(file, firstLink.port()),
                                   server.sysdbaPassword(), QStringLiteral("Apto"), QStringLiteral("primeiro")}
                           .join(u'\t'));
    first.setProcessEnvironment(environment);
    firstLink.hold();
    first.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(first.waitForStarted());

    // Its answers one at a time, until the server holds its write uncommitted.
    {
        FbAttachment look(serverSide, demoUser, server.sysdbaPassword());
        const QDeadlineTimer bound(120000);
        bool writing = false;
        while (!writing && !bound.hasExpired() && first.state() != QProcess::NotRunning) {
            if (!firstLink.holding()) {
                first.waitForFinished(1);
                continue;
            }
            writing = OthersWriting(look);
            if (!writing)
                firstLink.step();
        }
        QVERIFY2(writing, first.readAll().constData());
    }

    Connections c;
    c.main.setParams({QStringLiteral("user_name=") + demoUser, QStringLiteral("password=") + server.sysdbaPassword()});
    const QString secondBranch = way == Way::Web ? serverSide : server.connectionString(file, secondLink.port());
    auto form = windowOn(c, {QString::number(order) + u'|' + secondBranch}, QStringLiteral("ANALISE"));
    ScriptedDialogs dialogs;
    QVERIFY(!form->Decide(decisionNamed(second), QStringLiteral("segundo"), false));
    QCOMPARE(dialogs.texts().size(), 1);
    QCOMPARE(lineOf(dialogs.lastText(), order),
             QStringLiteral("outra análise está gravando esse pedido neste momento. Nada foi gravado nesse pedido."));
    QCOMPARE(stateAt(serverSide, server.sysdbaPassword(), order).status, QStringLiteral("ANALISE"));

    firstLink.open();
    QVERIFY(first.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(first.readAllStandardOutput()).trimmed(), QStringLiteral("completa"));
    const QString written = QStringLiteral("AUTORIZADO POR: SYSDBA |M| primeiro");
    OrderState state = stateAt(serverSide, server.sysdbaPassword(), order);
    QCOMPARE(state.status, QStringLiteral("APTO"));
    QCOMPARE(state.handheld, QStringLiteral("APTO"));
    QCOMPARE(state.authorisation, written);

    dialogs.clearShown();
    QVERIFY(!form->Decide(decisionNamed(second), QStringLiteral("segundo"), false));
    QCOMPARE(dialogs.texts().size(), 1);
    QCOMPARE(lineOf(dialogs.lastText(), order),
             QStringLiteral("alterado por outra análise desde que entrou nesta: está agora com a situação APTO e a "
                            "autorização \"%1\". Nada foi gravado nesse pedido.")
                 .arg(written));
    state = stateAt(serverSide, server.sysdbaPassword(), order);
    QCOMPARE(state.status, QStringLiteral("APTO"));
    QCOMPARE(state.handheld, QStringLiteral("APTO"));
    QCOMPARE(state.authorisation, written);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(OtherAnalystVariable))
        return otherAnalyst();
    TestDecisionAnalysts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_decisionanalysts.moc"
