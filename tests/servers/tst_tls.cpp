// Both services over TLS on the real programs (127.0.0.1), and our client's checks of the
// server's certificate: an untrusted, expired or misnamed certificate stops the exchange with a
// message in the analyst's words before anything is sent, never a clear-text retry.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/http/HttpClient.h"
#include "platform/system/Dialogs.h"

#include "support_servers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// Accents, backslashes and braces make the round trip depend on both the form encoding and UTF-8.
const QString memoBody = QStringLiteral("{\\rtf1\\ansi Observação: cliente pontual\\par}");

FormFields saveFields()
{
    return {{"path", QStringLiteral("C:\\ZEL\\Memos")}, {"cnpj", QStringLiteral("11.222.333/0001-81")}, {"memo", memoBody}};
}
// The same CNPJ as in saveFields, but digits only: 11.222.333/0001-81 becomes 11222333000181. A
// memo saved under one spelling must be found under the other.
FormFields loadFields()
{
    return {{"path", QStringLiteral("C:\\ZEL\\Memos")}, {"cnpj", QStringLiteral("11222333000181")}};
}

// `openssl s_client` against a port: whether the handshake was made with these options.
bool handshakeMade(int port, const QStringList &options, const QString &authority)
{
    QProcess client;
    // Without -verify_return_error, s_client carries on after a certificate it cannot verify, and
    // the exit code would not show the refusal.
    client.start(QStringLiteral("openssl"), QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"),
                                                        QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-CAfile"),
                                                        authority, QStringLiteral("-verify_return_error")}
                                                + options);
    if (!client.waitForStarted(10000))
        return false;
    client.closeWriteChannel(); // end of input: s_client closes once the handshake is done
    if (!client.waitForFinished(30000)) {
        // The second wait lets the killed process end before QProcess is destroyed.
        client.kill();
        client.waitForFinished(5000);
        return false;
    }
    // exitCode() means something only after a normal exit, so the exit status is tested first.
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

} // namespace

// The certificates and the embedded database are made once and serve all tests. Tests that look at
// a service's storage or log start their own service, so that what they find there comes from
// their own requests; only the handshake rows share one.
class TestTls : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<EmbeddedDatabase> db;
    QTemporaryDir unusedStorage;

    // Members are destroyed in reverse order, so the server object goes before the directory it
    // stores into. Keep storage declared first.
    struct Memo {
        QTemporaryDir storage;
        std::unique_ptr<ServerProcess> server;
    };
    // The Memo is built before its server because the command line needs the storage path. The
    // certificate is one of the names TestCertificates knows, and it is fixed for the life of the
    // process, so another certificate means another service.
    std::unique_ptr<Memo> memoService(const QString &certificate = QStringLiteral("server"))
    {
        auto memo = std::make_unique<Memo>();
        memo->server = std::make_unique<ServerProcess>(programPath(QStringLiteral("zel-memo")),
                                                       QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                                   QStringLiteral("--storage"), memo->storage.path()}
                                                           + certificates->serviceFlags(certificate));
        return memo;
    }
    // Made by the first versionsAndCiphers row and reused by the rest: they only shake hands and
    // store nothing, so one process is enough.
    std::unique_ptr<Memo> sharedMemo;
    // The embedded database's path goes in --allow, and the queries sent by the tests name that
    // same path. Options in extra come after the common ones.
    std::unique_ptr<ServerProcess> webServer(const QStringList &extra)
    {
        return startWebServer(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), db->path()}
                              + extra);
    }

private slots:
    void cleanupTestCase()
    {
        sharedMemo.reset();
    }
    void initTestCase()
    {
        // The helpers and the data functions use certificates and db without a null check, so both
        // must be set here, before the first test.
        prepareFirebird();
        certificates = std::make_unique<TestCertificates>();
        db = std::make_unique<EmbeddedDatabase>();
    }

    // With a certificate both services speak HTTPS only: the memo service stores and gives
    // back a memo, the SQL server answers the same rows as the database gives directly.
    void bothServicesOverTls()
    {
        const auto memo = memoService();
        QVERIFY2(memo->server->url().startsWith(QStringLiteral("https://127.0.0.1:")), qPrintable(memo->server->url()));
        HttpClient http;
        // Needed before the first request: the system's store does not hold the tests' authority,
        // and the exchange would be refused as in certificateRefused.
        http.setCaFile(certificates->authority());
        const QString memoUrl = memo->server->url() + QStringLiteral("/rizividizaravire.exe/");
        QCOMPARE(http.postForm(memoUrl + QStringLiteral("setmemo"), saveFields()), QByteArray("Memo salvo."));
        QCOMPARE(QString::fromUtf8(http.postForm(memoUrl + QStringLiteral("getmemo"), loadFields())), memoBody);

        QTemporaryDir storage;
        // With --memo-storage the SQL server answers the memo paths too, which the last check of
        // this test uses.
        const auto web = webServer(certificates->serviceFlags() + QStringList{QStringLiteral("--memo-storage"), storage.path()});
        // SQL promises no row order without "order by", and the two results are compared as they
        // come.
        const QString statement = QStringLiteral("select * from clientes order by codigo");
        ClientDataSet rows;
        rows.loadFromBytes(http.postForm(web->url() + QStringLiteral("/vidaveradudar.dll/sql"),
                                         {{"z", QStringLiteral("false")}, {"db", db->path()}, {"u", embeddedUser},
                                          {"p", embeddedPassword}, {"q", statement}}));
        ClientDataSet direct;
        // The same statement read straight from the database file gives the expected rows, so no
        // list of them has to be kept here.
        fetchOn(db->path(), embeddedUser, embeddedPassword, statement, direct);
        QCOMPARE(describeRows(rows), describeRows(direct));
        QCOMPARE(http.postForm(web->url() + QStringLiteral("/rizividizaravire.exe/setmemo"), saveFields()), QByteArray("Memo salvo."));
    }

    // TLS 1.2 and 1.3 with the forward-secret AEAD ciphers of the intermediate list; nothing
    // older, nothing weaker.
    void versionsAndCiphers_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("made");
        // SECLEVEL=0: our side of the test would refuse the old versions by itself.
        const QString anyCipher = QStringLiteral("DEFAULT@SECLEVEL=0");
        QTest::newRow("TLS 1.0") << QStringList{"-tls1", "-cipher", anyCipher} << false;
        QTest::newRow("TLS 1.1") << QStringList{"-tls1_1", "-cipher", anyCipher} << false;
        QTest::newRow("TLS 1.2") << QStringList{"-tls1_2"} << true;
        QTest::newRow("TLS 1.3") << QStringList{"-tls1_3"} << true;
        // The version is pinned because -cipher governs TLS 1.2 and below only. Left free, the two
        // sides could agree on TLS 1.3 and the row would pass whatever the cipher named.
        QTest::newRow("TLS 1.2, AES-GCM") << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES256-GCM-SHA384"} << true;
        QTest::newRow("TLS 1.2, ChaCha20") << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-CHACHA20-POLY1305"} << true;
        QTest::newRow("TLS 1.2, CBC with SHA-1") << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA:@SECLEVEL=0"}
                                                 << false;
        QTest::newRow("TLS 1.2, CBC with SHA-256") << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256"} << false;
        // AES-GCM is itself an AEAD cipher, so this row differs from the accepted ones in its key
        // exchange: plain RSA, without ephemeral keys.
        QTest::newRow("TLS 1.2, no forward secrecy") << QStringList{"-tls1_2", "-cipher", "AES128-GCM-SHA256"} << false;
    }
    void versionsAndCiphers()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, made);
        if (!sharedMemo)
            sharedMemo = memoService();
        // The right authority is given in every row, so a refused handshake comes from the version
        // or cipher and not from an untrusted certificate.
        QCOMPARE(handshakeMade(sharedMemo->server->port(), options, certificates->authority()), made);
    }

    // A clear-text request to the TLS port gets a short refusal in clear text, which our client
    // shows; the service goes on serving TLS.
    void clearTextRefused()
    {
        const auto memo = memoService();
        // rawPost writes the request without TLS, so the bytes reaching the TLS port are plain
        // HTTP.
        const RawAnswer raw = rawPost(memo->server->port(), "/rizividizaravire.exe/getmemo", "path=x&cnpj=1&");
        QCOMPARE(raw.status, 400);
        QVERIFY2(QString::fromUtf8(raw.body).contains(QStringLiteral("só aceita conexões HTTPS")), raw.body.constData());

        HttpClient http;
        QString clearUrl = memo->server->url();
        // Only the scheme changes; host and port stay those of the TLS service.
        clearUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        try {
            http.postForm(clearUrl + QStringLiteral("/rizividizaravire.exe/setmemo"), saveFields());
            // QFAIL records the failure and returns from the test; it throws nothing, so the catch
            // below cannot hide it.
            QFAIL("a clear-text request was served");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("erro HTTP 400: Este serviço só aceita conexões HTTPS (TLS)")),
                     qPrintable(error.message()));
        }
        // Must come before the successful save below, which writes into this same storage.
        QVERIFY(QDir(memo->storage.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        http.setCaFile(certificates->authority());
        QCOMPARE(http.postForm(memo->server->url() + QStringLiteral("/rizividizaravire.exe/setmemo"), saveFields()),
                 QByteArray("Memo salvo."));
        QVERIFY(memo->server->errorOutput().contains(" 400 - sem-tls\n"));
    }

    // A certificate the client cannot trust stops the exchange before the request is sent: the
    // message says why, and the service never sees the memo (nor a password).
    void certificateRefused_data()
    {
        QTest::addColumn<QString>("certificate"); // the service's
        QTest::addColumn<QString>("authorities"); // the client's CA file: "" the system's, "test" the tests' authority
        QTest::addColumn<QString>("message");
        QTest::newRow("signed by itself, system store")
            << "self-signed" << "" << "não é de uma autoridade confiável deste computador (indique a autoridade em WebServerCAFile";
        // "self-signed" is neither "test" nor "missing", so the client gets that certificate as
        // its CA file: one that can be read but did not sign the service's.
        QTest::newRow("signed by an authority the file does not hold")
            << "server" << "self-signed" << "não é de uma autoridade confiável de ";
        QTest::newRow("the tests' authority, system store") << "server" << "" << "não é de uma autoridade confiável deste computador";
        // Here and in the next row the client trusts the issuer, which leaves the date or the name
        // as the reason for the refusal.
        QTest::newRow("expired") << "expired" << "test" << "o certificado do servidor expirou";
        QTest::newRow("issued for another name") << "other-name" << "test" << "não é do endereço 127.0.0.1";
        QTest::newRow("authority file missing") << "server" << "missing" << "(WebServerCAFile) não pôde ser lido";
    }
    void certificateRefused()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, authorities);
        QFETCH(QString, message);
        // A service for each row: the certificate is chosen at its start, and the log checked at
        // the end must hold this row's requests alone.
        const auto memo = memoService(certificate);
        HttpClient http;
        // For an empty value no branch is taken and setCaFile is not called, which leaves the
        // client on the system's store.
        if (authorities == QLatin1String("test"))
            http.setCaFile(certificates->authority());
        else if (authorities == QLatin1String("missing"))
            http.setCaFile(memo->storage.filePath(QStringLiteral("nenhum.pem")));
        else if (!authorities.isEmpty())
            http.setCaFile(certificates->certificate(authorities));
        try {
            http.postForm(memo->server->url() + QStringLiteral("/rizividizaravire.exe/setmemo"), saveFields());
            QFAIL("the exchange went on");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            QVERIFY2(error.message().startsWith(QStringLiteral("Não foi possível comunicar com o servidor https://127.0.0.1:")),
                     qPrintable(error.message()));
        }
        QVERIFY(QDir(memo->storage.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        // Stopped before its log is read, so that a request logged late would still be seen. The
        // list must be empty: the client gives up during the handshake, before it sends any HTTP.
        QCOMPARE(memo->server->stop(), 0);
        QCOMPARE(loggedRequests(QString::fromUtf8(memo->server->errorOutput())), QStringList());
    }

    // An https:// address on a service that speaks plain HTTP: a failure, never a clear-text
    // retry.
    void httpsToAPlainService()
    {
        QTemporaryDir storage;
        // Started without the certificate flags, so it speaks plain HTTP and cannot answer a TLS
        // handshake.
        ServerProcess plain(programPath(QStringLiteral("zel-memo")),
                            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storage.path()});
        HttpClient http;
        QString url = plain.url();
        url.replace(QStringLiteral("http://"), QStringLiteral("https://"));
        try {
            http.postForm(url + QStringLiteral("/rizividizaravire.exe/setmemo"), saveFields());
            QFAIL("the exchange went on");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("a negociação TLS falhou")), qPrintable(error.message()));
        }
        // A retry in clear text would have succeeded on this service and left a memo behind.
        QVERIFY(QDir(storage.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // The components in web mode over https, with the ini's authority file named relative to
    // the ini's folder: the login and a query go through; without the file they fail clearly.
    void componentsOverTls()
    {
        const auto web = webServer(certificates->serviceFlags());
        QTemporaryDir host;
        // The copy lies beside the ini, so the bare name autoridade.pem is found only if it is
        // resolved against the ini's folder.
        QVERIFY(QFile::copy(certificates->authority(), host.filePath(QStringLiteral("autoridade.pem"))));
        // The second argument is a whole ini line or nothing. Truncate matters on the second call:
        // the new text is shorter, and the old WebServerCAFile line must not survive it.
        auto writeIni = [&](const QString &authority) {
            QFile ini(host.filePath(QStringLiteral("ZEL.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(QStringLiteral("[General]\nWebServerActive=1\nURLBase=%1\n%2").arg(web->url(), authority).toUtf8());
        };
        qputenv("ZEL_INI", host.filePath(QStringLiteral("ZEL.ini")).toUtf8());
        qputenv("ZEL_HOST_DIR", host.path().toUtf8());
        // The variables belong to the whole process and a failed check returns early, so a guard
        // clears them on every way out. It unsets them and does not bring back earlier values.
        auto restore = qScopeGuard([] {
            qunsetenv("ZEL_INI");
            qunsetenv("ZEL_HOST_DIR");
        });
        ScriptedDialogs dialogs;
        const QString statement = QStringLiteral("select codigo, nome from clientes order by codigo");
        ClientDataSet direct;
        fetchOn(db->path(), embeddedUser, embeddedPassword, statement, direct);
        // Builds new components at each call, so the second run logs in again under the rewritten
        // ini instead of reusing an open connection. They are destroyed in reverse order, the
        // query before the transaction and connection it points to, and the rows are described
        // before that.
        auto run = [&] {
            TKovaIBDatabase connection;
            connection.setDatabaseName(db->path());
            connection.Params() << QStringLiteral("user_name=") + embeddedUser << QStringLiteral("password=") + embeddedPassword;
            connection.setAlwaysConnected(true);
            TKovaIBTransaction transaction;
            transaction.setDefaultDatabase(&connection);
            TKovaIBQuery query;
            query.setDatabase(&connection);
            query.setTransaction(&transaction);
            connection.setConnected(true);
            query.SQL().setText(statement);
            query.Open();
            return describeRows(query);
        };
        writeIni(QStringLiteral("WebServerCAFile=autoridade.pem\n"));
        QCOMPARE(run(), describeRows(direct));
        // The user and password come from Params, and the run must get through without showing any
        // dialog.
        QVERIFY(dialogs.texts().isEmpty());
        // Without the authority line the client falls back to the system's store, which refuses
        // the tests' certificate.
        writeIni(QString());
        try {
            run();
            QFAIL("the login went on without a trusted certificate");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("não é de uma autoridade confiável")), qPrintable(error.message()));
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QStringList memo{"--port", "0", "--storage", unusedStorage.path()};
        for (const QString &program : {QStringLiteral("zel-memo"), QStringLiteral("zel-webserver")}) {
            // Each program gets the other options it needs, so the TLS options are the only thing
            // wrong in a row.
            const QStringList base = program == QLatin1String("zel-memo")
                                       ? memo
                                       : QStringList{"--port", "0", "--allow", "x.fdb", "--users", webUsersFile()};
            const QByteArray name = program.toLatin1();
            QTest::newRow(name + ": help") << program << QStringList{"--help"} << 0 << "--tls-cert ARQUIVO";
            // Half of the pair is a usage error: exit code 2, with a message naming the option
            // that is absent.
            QTest::newRow(name + ": certificate without key")
                << program << base + QStringList{"--tls-cert", certificates->certificate("server")} << 2 << "--tls-key";
            QTest::newRow(name + ": key without certificate")
                << program << base + QStringList{"--tls-key", certificates->key("server")} << 2 << "--tls-cert";
            // Here the command line is complete but the file cannot be read, which gives exit code
            // 1 instead of 2.
            QTest::newRow(name + ": certificate missing")
                << program << base + QStringList{"--tls-cert", "/nenhum/certificado.pem", "--tls-key", certificates->key("server")}
                << 1 << "Não foi possível ler o certificado TLS /nenhum/certificado.pem";
            // Both files exist, but the key belongs to the "expired" certificate: the mismatch
            // shows only when the two are checked against each other, and it too gives 1.
            QTest::newRow(name + ": key of another certificate")
                << program
                << base + QStringList{"--tls-cert", certificates->certificate("server"), "--tls-key", certificates->key("expired")}
                << 1 << "não é a do certificado";
        }
    }
    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        checkCommandLine(program, arguments, exitCode, message);
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
