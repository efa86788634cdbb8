/*
 * Runs the service programs as separate processes and judges them by exit code, printed text and
 * raw HTTP answers. A test either lets a program run to its end with runProgram or keeps it up as
 * a ServerProcess and sends requests to its port(). Settings files and storage share one temporary
 * directory, so a new test needs names of its own there.
 */
#include "tests/servers/support_servers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace crivex::test;

// The settings files, the health answer and the version of the two services, as the programs
// themselves read and answer them.
class TestServiceSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void aServiceRunsFromItsSettingsFile();
    void badSettingsEndTheStart_data();
    void badSettingsEndTheStart();
    void healthSaysWhetherTheServiceServes();
    void everyProgramSaysItsVersion();

private:
    // Opening with WriteOnly truncates, so data rows that reuse a file name start from their own
    // content alone. qFatal stands in for QVERIFY, which returns without a value and cannot be
    // used in a function returning QString.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
        return path;
    }

    QTemporaryDir dir_;
};

void TestServiceSettings::aServiceRunsFromItsSettingsFile()
{
    const QString storage = dir_.filePath(QStringLiteral("memos"));
    // Port 0 lets the system pick a free port, so the requests below ask memo.port() for the real
    // one.
    const QString config = write(QStringLiteral("zel-memo.conf"),
                                 "[rede]\nbind = 127.0.0.1\nport = 0\n\n[memos]\nstorage = " + storage.toUtf8() + "\n");
    // What is in force: the file's values, and the command line's over them.
    const ProgramRun printed = runProgram(programPath(QStringLiteral("zel-memo")),
                                          {"--config", config, "--threads", "3", "--print-config"});
    QCOMPARE(printed.exitCode, 0);
    // The newline closes the match: without it "threads = 3" would also be found in "threads =
    // 30".
    QVERIFY2(printed.out.contains("storage = " + storage.toUtf8() + "\n"), printed.out.constData());
    QVERIFY2(printed.out.contains("threads = 3\n"), printed.out.constData());

    ServerProcess memo(programPath(QStringLiteral("zel-memo")), {QStringLiteral("--config"), config});
    // Ol%C3%A1 is the percent-encoded UTF-8 of "Olá"; getmemo must give back the decoded bytes.
    const RawAnswer saved = rawPost(memo.port(), "/rizividizaravire.exe/setmemo",
                                    "path=filial&cnpj=12345678000190&memo=Ol%C3%A1");
    QCOMPARE(saved.status, 200);
    const RawAnswer loaded = rawPost(memo.port(), "/rizividizaravire.exe/getmemo", "path=filial&cnpj=12345678000190");
    QCOMPARE(loaded.body, QByteArray("Olá"));
}

void TestServiceSettings::badSettingsEndTheStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown key") << "zel-memo" << QByteArray("[rede]\nporta = 8081\n")
                                 << ", linha 2: chave desconhecida \"porta\"";
    QTest::newRow("value out of range") << "zel-memo" << QByteArray("storage = /tmp/x\n\n[rede]\nport = 99999\n")
                                        << ", linha 4) deve ser um número inteiro de 0 a 65535";
    QTest::newRow("repeated key") << "zel-webserver" << QByteArray("port = 1\nport = 2\n")
                                  << ", linha 2: chave repetida \"port\"";
    // In UTF-8 the byte E1 opens a three-byte sequence, and the dot after it cannot continue one.
    QTest::newRow("not UTF-8") << "zel-webserver" << QByteArray("allow = /srv/cd\xe1.fdb\n") << "não está em UTF-8";
}

void TestServiceSettings::badSettingsEndTheStart()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);
    const QString config = write(program + QStringLiteral("-bad.conf"), settings);
    const ProgramRun run = runProgram(programPath(program), {QStringLiteral("--config"), config});
    QCOMPARE(run.exitCode, 2);
    const QString error = QString::fromUtf8(run.err);
    // The message must name the settings file as well as the fault.
    QVERIFY2(error.contains(config) && error.contains(message), qPrintable(error));
    // Nothing was served on a half-read configuration: the program never said it listens.
    QVERIFY2(!error.contains(QStringLiteral("listening")), qPrintable(error));
}

void TestServiceSettings::healthSaysWhetherTheServiceServes()
{
    ServerProcess memo(programPath(QStringLiteral("zel-memo")),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), dir_.filePath(QStringLiteral("h"))});
    const RawAnswer health = rawExchange(memo.port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body, QByteArray("ok\n"));
    const RawAnswer posted = rawPost(memo.port(), "/health", "x=1");
    // 405 rather than 404: the path is known, only the method is refused.
    QCOMPARE(posted.status, 405);
    // Nothing stored was made for it.
    QVERIFY(!QDir(dir_.filePath(QStringLiteral("h"))).exists() || QDir(dir_.filePath(QStringLiteral("h"))).isEmpty());
}

void TestServiceSettings::everyProgramSaysItsVersion()
{
    for (const char *program : {"zel-memo", "zel-webserver", "zel-host", "crivex-demo"}) {
        const ProgramRun run = runProgram(programPath(QString::fromLatin1(program)), {QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        // The leading QByteArray makes each + a concatenation; the whole output is compared, so an
        // extra line fails too.
        QCOMPARE(run.out, QByteArray(program) + ' ' + CRIVEX_TEST_VERSION + '\n');
    }
}

QTEST_MAIN(TestServiceSettings)
#include "tst_servicesettings.moc"
