// The query component in web mode when the answer of the real zel-webserver goes wrong on the
// way: a relay between them cuts it, holds it or swaps it, or the server is killed while it
// answers. Each ends in one clear message, and the query holds no half result.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/http/HttpClient.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"

#include "support_servers.h"
#include "tests/support/TcpRelay.h"

#include <QtTest>

#include <csignal>

using namespace crivex;
using namespace crivex::test;

namespace {

const QString select = QStringLiteral("select codigo, nome from clientes order by codigo");

enum class Fault { KilledMidAnswer, TruncatedPacket, CaptivePage, NotAPacket, NeverEnds };

struct WebQuery {
    TKovaIBDatabase connection;
    TKovaIBTransaction transaction;
    TKovaIBQuery query;

    WebQuery(const QString &database, int port)
    {
        connection.setDatabaseName(database);
        connection.Params() << QStringLiteral("user_name=") + embeddedUser << QStringLiteral("password=") + embeddedPassword;
        connection.setUseRegProps(false);
        connection.KovaMultiTierProps().Active = true;
        connection.KovaMultiTierProps().URL = QStringLiteral("http://127.0.0.1:%1").arg(port);
        transaction.setDefaultDatabase(&connection);
        query.setDatabase(&connection);
        query.setTransaction(&transaction);
        query.SQL().setText(select);
    }
};

} // namespace

class TestWebFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<EmbeddedDatabase> db;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        prepareFirebird();
        db = std::make_unique<EmbeddedDatabase>();
    }
    void cleanupTestCase() { db.reset(); }

    void damagedAnswers_data()
    {
        QTest::addColumn<Fault>("fault");
        // What the analyst reads: the exception's text for a failed exchange, else the box's.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("box");
        QTest::newRow("server killed in the middle of the answer")
            << Fault::KilledMidAnswer << "a resposta chegou incompleta" << false;
        QTest::newRow("truncated packet") << Fault::TruncatedPacket << "a resposta chegou incompleta" << false;
        QTest::newRow("HTML page of a captive proxy") << Fault::CaptivePage << "Pacote de dados inválido" << true;
        QTest::newRow("a body that is no packet") << Fault::NotAPacket << "Pacote de dados inválido" << true;
        QTest::newRow("an answer that never ends") << Fault::NeverEnds << "não respondeu a tempo" << false;
    }
    // The query held the rows of an earlier Open; after the damaged one it is closed (nothing
    // half loaded), the analyst got one message in Portuguese, and the next Open through an
    // undamaged way gets every row again.
    void damagedAnswers()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(bool, box);
        const auto started = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), db->path()});
        ServerProcess &server = *started;
        TcpRelay relay("127.0.0.1", server.port());
        ScriptedDialogs dialogs;
        WebQuery web(db->path(), relay.port());
        web.query.Open();
        const QStringList whole = describeRows(web.query);
        QCOMPARE(whole.size(), 4);

        const qint64 serverPid = server.pid();
        switch (fault) {
        case Fault::KilledMidAnswer:
            relay.setDamage(RelayDamage::cut(8, [serverPid] { ::kill(pid_t(serverPid), SIGKILL); }));
            break;
        case Fault::TruncatedPacket:
            relay.setDamage(RelayDamage::cut(40));
            break;
        case Fault::CaptivePage:
            relay.setDamage(RelayDamage::replace(HttpAnswer(
                200, "text/html", "<html><head><title>Wi-Fi</title></head><body>Entre para navegar.</body></html>")));
            break;
        case Fault::NotAPacket:
            relay.setDamage(RelayDamage::replace(HttpAnswer(200, "application/octet-stream", "OK: 3 linha(s)")));
            break;
        case Fault::NeverEnds:
            relay.setDamage(RelayDamage::hold(8));
            web.query.httpClient().setReadTimeout(1000);
            break;
        }

        QString seen;
        try {
            web.query.Open();
            QFAIL("a damaged answer was taken as rows");
        } catch (const HttpError &error) {
            QVERIFY(!box);
            seen = error.message();
        } catch (const DataSetError &error) {
            QVERIFY(box);
            QCOMPARE(error.message(), QStringLiteral("A consulta não recebeu dados do servidor web."));
            QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Error).size(), 1);
            seen = dialogs.lastText();
        }
        QVERIFY2(seen.contains(message), qPrintable(seen));
        QCOMPARE(dialogs.texts().size(), box ? 1 : 0);
        QVERIFY(!web.query.active());
        QCOMPARE(web.query.recordCount(), 0);

        if (fault == Fault::KilledMidAnswer) {
            QVERIFY(!server.running() || server.stop() < 0);
            const auto again = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), db->path()});
            web.connection.KovaMultiTierProps().URL = again->url();
            web.query.Open();
        } else {
            relay.setDamage({});
            web.query.Open();
        }
        QCOMPARE(describeRows(web.query), whole);
    }
};

QTEST_GUILESS_MAIN(TestWebFaults)
#include "tst_webfaults.moc"
