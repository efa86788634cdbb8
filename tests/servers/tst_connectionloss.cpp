// A connection of the data components whose real Firebird server dies in the middle of a fetch:
// the query fails with the lost connection in the client library's words, and the connection's
// next uses fail the same clear way while the server is down and work again once it is back.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"

#include "support_servers.h"
#include "tests/support/TcpRelay.h"

#include <QtTest>

#include <thread>

using namespace crivex;
using namespace crivex::test;

namespace {

// More rows than the client library fetches in one batch (at most 1 000), so the cursor is
// still open on the server while a batch is held.
constexpr int manyRows = 5000;

const QString listing = QStringLiteral("select id, texto from notas order by id");

} // namespace

class TestConnectionLoss : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> firebird;
    std::unique_ptr<TcpRelay> relay;
    QString direct;
    QString viaRelay;

    // The listing on the component; "" when it ran, else the error's message, flagged
    // "(perdida)" when the error says the connection is lost.
    static QString openListing(TKovaIBQuery &query)
    {
        try {
            query.Open();
            return QString();
        } catch (const DatabaseError &e) {
            return e.message() + (e.connectionLost() ? QStringLiteral(" (perdida)") : QString());
        } catch (const Error &e) {
            return e.message();
        }
    }

private slots:
    void initTestCase()
    {
        prepareFirebird();
        firebird = std::make_unique<FirebirdServer>();
        direct = firebird->createDatabase(QStringLiteral("perda.fdb"));
        executeOn(direct, QStringLiteral("SYSDBA"), firebird->sysdbaPassword(),
                  QStringLiteral("execute block as declare i integer = 0; begin "
                                 "while (i < %1) do begin insert into notas values (:i, 'nota ' || :i); i = i + 1; end end")
                      .arg(manyRows));
        relay = std::make_unique<TcpRelay>("127.0.0.1", firebird->port());
        viaRelay = firebird->connectionString(QStringLiteral("perda.fdb"), relay->port());
    }
    void cleanupTestCase()
    {
        relay.reset();
        firebird.reset();
    }

    void serverKilledDuringAFetch()
    {
        ScriptedDialogs dialogs;
        TKovaIBDatabase database;
        database.setLoginPrompt(false);
        database.setDatabaseName(viaRelay);
        database.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + firebird->sysdbaPassword()});
        TKovaIBTransaction transaction;
        transaction.setDefaultDatabase(&database);
        TKovaIBQuery query;
        query.setDatabase(&database);
        query.setTransaction(&transaction);
        query.SQL().setText(listing);
        QCOMPARE(openListing(query), QString());
        QCOMPARE(query.recordCount(), manyRows);

        // The fetch runs on a thread of its own; the server's answers pass one piece at a time
        // until the listing's cursor is open on the server, then the server is killed.
        relay->hold();
        QString failure = QStringLiteral("not run");
        std::thread fetching([&] { failure = openListing(query); });
        QString watchError;
        try {
            while (firebird->openStatements(direct, QStringLiteral("from notas")) == 0)
                relay->step();
            firebird->kill();
        } catch (const std::exception &e) {
            watchError = QString::fromUtf8(e.what());
            relay->open();
        }
        fetching.join();
        relay->open();
        QVERIFY2(watchError.isEmpty(), qPrintable(watchError));
        QVERIFY2(failure.startsWith(QStringLiteral("Error reading data from the connection")), qPrintable(failure));
        QVERIFY2(failure.endsWith(QStringLiteral(" (perdida)")), qPrintable(failure));
        QVERIFY(!failure.contains(firebird->sysdbaPassword()));
        QVERIFY(!query.active());

        // While the server is down the next use tries to connect again and fails, saying so
        // (the relay takes the connection and closes it: the client library calls that rejected).
        const QString down = openListing(query);
        QVERIFY2(down.contains(QStringLiteral("connection rejected by remote interface")), qPrintable(down));
        QVERIFY(!query.active());

        // The server back, the same components list everything again.
        firebird->start();
        QCOMPARE(openListing(query), QString());
        QCOMPARE(query.recordCount(), manyRows);
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestConnectionLoss)
#include "tst_connectionloss.moc"
