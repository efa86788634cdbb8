// scripts/demo.sh run as a newcomer runs it, on the programs of this build (CRIVEX_BIN_DIR): the
// demo made through crivex-demo's own command line, the service it starts, zel-host offscreen,
// in the direct and in the multi-tier way.

#include "platform/system/IniFile.h"
#include "tests/servers/support_servers.h"
#include "tests/support/Ports.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace crivex;
using namespace crivex::test;

namespace {

struct ScriptRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The script's environment: no display, the demo folder, port and mode of the test.
QProcessEnvironment scriptEnvironment(const QString &demoDir, int port, bool web)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the script must choose offscreen itself
    env.insert(QStringLiteral("CRIVEX_BIN_DIR"), QFileInfo(QStringLiteral(ZEL_HOST_PROGRAM)).absolutePath());
    env.insert(QStringLiteral("CRIVEX_DEMO_DIR"), demoDir);
    env.insert(QStringLiteral("CRIVEX_MEMO_PORT"), QString::number(port));
    env.insert(QStringLiteral("CRIVEX_DEMO_WEB"), web ? QStringLiteral("1") : QStringLiteral("0"));
    return env;
}

QString scriptPath()
{
    return QDir(qEnvironmentVariable("CRIVEX_SOURCE_DIR")).filePath(QStringLiteral("scripts/demo.sh"));
}

ScriptRun runScript(const QProcessEnvironment &env, const QStringList &arguments, const QString &workDir)
{
    QProcess script;
    script.setProcessEnvironment(env);
    script.setWorkingDirectory(workDir);
    script.start(QStringLiteral("bash"), QStringList{scriptPath()} + arguments);
    ScriptRun run;
    if (!script.waitForFinished(240000)) {
        script.kill();
        script.waitForFinished();
        return run;
    }
    run.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    run.out = QString::fromUtf8(script.readAllStandardOutput());
    run.err = QString::fromUtf8(script.readAllStandardError());
    return run;
}

// Whether something listens on the port of 127.0.0.1 (a reserved port refuses at once).
bool answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDemoScript : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runsTheDemo_data();
    void runsTheDemo();
    void aSecondRunLeavesTheFirstAlone_data();
    void aSecondRunLeavesTheFirstAlone();
    void aNewPortReachesTheIni();
};

void TestDemoScript::initTestCase()
{
    QVERIFY(QFile::exists(scriptPath()));
    QVERIFY(QFile::exists(QFileInfo(QStringLiteral(ZEL_HOST_PROGRAM)).absoluteDir().filePath(QStringLiteral("crivex-demo"))));
}

void TestDemoScript::runsTheDemo_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("picture"); // where the picture lands, in the caller's folder or the demo's
    QTest::addColumn<QSize>("size");

    const QStringList items{"--analyse", "dividido", "--page", "2", "--screenshot", "analysis.png"};
    const QStringList supervision{"--analyse", "dividido", "--supervision", "--screenshot", "supervision.png"};
    QTest::newRow("direct, the order list") << false << QStringList() << "<demo>/order-list.png" << QSize(1366, 768);
    QTest::newRow("web, the order list") << true << QStringList() << "<demo>/order-list.png" << QSize(1366, 768);
    QTest::newRow("direct, the split order's items") << false << items << "analysis.png" << QSize(1366, 768);
    QTest::newRow("web, the split order's items") << true << items << "analysis.png" << QSize(1366, 768);
    QTest::newRow("web, the split order's supervision") << true << supervision << "supervision.png" << QSize(690, 453);
}

// The script makes the demo for its mode, starts the service, runs the host and, once the host
// has ended, stops the service: nothing of the run is left listening.
void TestDemoScript::runsTheDemo()
{
    QFETCH(bool, web);
    QFETCH(QStringList, arguments);
    QFETCH(QString, picture);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString caller = dir.filePath(QStringLiteral("caller"));
    QVERIFY(QDir().mkpath(caller));
    // A relative demo folder is the caller's.
    const QString demoDir = QDir(caller).filePath(QStringLiteral("demo"));
    picture = picture.startsWith(QLatin1String("<demo>")) ? picture.replace(QStringLiteral("<demo>"), demoDir)
                                                          : QDir(caller).filePath(picture);
    const ReservedPort port;

    const ScriptRun run = runScript(scriptEnvironment(QStringLiteral("demo"), port.port(), web), arguments, caller);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(QImage(picture).size(), size);
    QVERIFY2(!answers(port.port()), "the service still runs");

    const IniFile ini(QDir(demoDir).filePath(QStringLiteral("host/ZEL.ini")));
    QCOMPARE(ini.readBool(QStringLiteral("General"), QStringLiteral("WebServerActive"), !web), web);
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("URLBase")),
             QStringLiteral("http://127.0.0.1:%1").arg(port.port()));
    const QStringList requests = loggedRequests(readText(QDir(demoDir).filePath(QStringLiteral("service.log"))));
    // Every query of the multi-tier way went through the one server; the memo came from the service.
    QCOMPARE(requests.filter(QStringLiteral("/sql 200")).isEmpty(), !web);
    if (!arguments.isEmpty())
        QVERIFY2(!requests.filter(QStringLiteral("getmemo 200")).isEmpty(), qPrintable(requests.join(u'\n')));
    for (const QString &request : requests)
        QVERIFY2(!request.startsWith(u'?'), qPrintable(request));
}


void TestDemoScript::aSecondRunLeavesTheFirstAlone_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// While one run has the host open, a second run on the same folder is refused before it writes
// anything there; a stop signal to the first script ends its host and its service, which held
// the folder's lock with it.
void TestDemoScript::aSecondRunLeavesTheFirstAlone()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString demoDir = dir.filePath(QStringLiteral("demo"));
    const ReservedPort port;
    QProcessEnvironment env = scriptEnvironment(demoDir, port.port(), false);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral("bash"), {scriptPath(), QStringLiteral("--open")});
    QByteArray output;
    QVERIFY(QTest::qWaitFor([&] {
        first.waitForReadyRead(100);
        output += first.readAllStandardOutput();
        return output.contains("zel-host: plug-in aberto") || first.state() == QProcess::NotRunning;
    }, 120000));
    QVERIFY2(output.contains("zel-host: plug-in aberto"), output.constData());
    const QString serviceOut = QDir(demoDir).filePath(QStringLiteral("service.out"));
    const QString before = readText(serviceOut);
    QVERIFY2(before.startsWith(QLatin1String("listening on ")), qPrintable(before));

    const ReservedPort otherPort;
    const ScriptRun second = runScript(scriptEnvironment(demoDir, otherPort.port(), false),
                                       {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("x.png"))}, dir.path());
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.err.contains(QStringLiteral("A demonstração em %1 já está aberta por outro scripts/demo.sh").arg(demoDir)),
             qPrintable(second.err));
    QCOMPARE(readText(serviceOut), before);
    QVERIFY(answers(port.port()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.png"))));

    ::kill(pid_t(first.processId()), signal);
    const bool ended = first.waitForFinished(60000);
    if (!ended)
        first.kill();
    QVERIFY(ended);
    QCOMPARE(first.exitCode(), 128 + signal);
    QVERIFY2(!answers(port.port()), "the service still runs");
    // The host and the service held the folder's lock: free now, so both have ended.
    QProcess flock;
    flock.start(QStringLiteral("flock"), {QStringLiteral("-n"), QDir(demoDir).filePath(QStringLiteral(".demo.lock")),
                                          QStringLiteral("true")});
    QVERIFY(flock.waitForFinished(10000));
    QCOMPARE(flock.exitCode(), 0);
}

// A port other than the one the demo was made for is written into the demo's ini, so the memos
// reach the service where it now runs.
void TestDemoScript::aNewPortReachesTheIni()
{
    QTemporaryDir dir;
    const QString demoDir = dir.filePath(QStringLiteral("demo"));
    const QStringList items{"--analyse", "dividido", "--screenshot", dir.filePath(QStringLiteral("a.png"))};
    const ReservedPort made;
    QCOMPARE(runScript(scriptEnvironment(demoDir, made.port(), false), {}, dir.path()).exitCode, 0);
    const QString iniPath = QDir(demoDir).filePath(QStringLiteral("host/ZEL.ini"));
    const QString report = QDir(demoDir).filePath(QStringLiteral("demo.txt")); // written when the demo is made
    const QDateTime madeAt = QFileInfo(report).lastModified();
    QVERIFY(madeAt.isValid());

    const ReservedPort moved;
    const ScriptRun run = runScript(scriptEnvironment(demoDir, moved.port(), false), items, dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QStringLiteral("agora aponta para http://127.0.0.1:%1").arg(moved.port())), qPrintable(run.out));
    const QString url = IniFile(iniPath).readString(QStringLiteral("General"), QStringLiteral("URLBase"));
    QCOMPARE(url, QStringLiteral("http://127.0.0.1:%1").arg(moved.port()));
    QCOMPARE(QFileInfo(report).lastModified(), madeAt); // the demo was not made again
    const QStringList requests = loggedRequests(readText(QDir(demoDir).filePath(QStringLiteral("service.log"))));
    QVERIFY2(!requests.filter(QStringLiteral("getmemo 200")).isEmpty(), qPrintable(requests.join(u'\n')));
}

QTEST_MAIN(TestDemoScript)
#include "tst_demoscript.moc"
