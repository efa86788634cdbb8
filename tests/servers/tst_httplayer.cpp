// The HTTP layer both services share, under slow, lying and greedy clients, on the real zel-memo.

#include "support_servers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace crivex;
using namespace crivex::test;

namespace {

const QByteArray loadPath = "/rizividizaravire.exe/getmemo";
// The body is 14 bytes long, the figure the framing rows further down play against: one of them
// declares 14 and 15 together, another splits the same text into chunks of 6 and 8.
const QByteArray loadBody = "path=x&cnpj=1&";

// Builds a well-formed load whose Content-Length is computed from the body, so a test can cut or
// alter it and know exactly what is wrong. Lines given in extra are spliced in as they stand, so
// they need their own \r\n. Tests that read until the server closes pass HTTP/1.0 or "Connection:
// close", since an HTTP/1.1 connection stays open by default.
QByteArray loadRequest(const QByteArray &version = "HTTP/1.1", const QByteArray &extra = {})
{
    return "POST " + loadPath + ' ' + version + "\r\nHost: 127.0.0.1\r\n"
         + "Content-Type: application/x-www-form-urlencoded\r\n" + extra
         + "Content-Length: " + QByteArray::number(loadBody.size()) + "\r\n\r\n" + loadBody;
}

// The statuses of answers that follow one another on a connection, each framed by its
// Content-Length.
QList<int> statusesOf(QByteArray answers)
{
    QList<int> statuses;
    while (answers.startsWith("HTTP/1.")) {
        // "HTTP/1.1 " takes 9 characters, so the three digits of the status start at index 9.
        statuses << answers.mid(9, 3).toInt();
        const qsizetype split = answers.indexOf("\r\n\r\n");
        const qsizetype at = answers.toLower().indexOf("content-length:");
        // A Content-Length found after the blank line belongs to a later answer or to the body,
        // and skipping by it would lose the place. The walk stops there, with this answer's status
        // already in the list.
        if (split < 0 || at < 0 || at > split)
            break;
        const qsizetype length = answers.mid(at + 15, answers.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        // Drops the head, the 4 bytes of the blank line and the body, so the next answer starts at
        // index 0.
        answers = answers.mid(split + 4 + length);
    }
    return statuses;
}


// A service on a storage folder of its own. The folder is declared first, so it is created before
// the service starts and removed only after the server object is gone. Port 0 lets the system
// choose, and tests ask port() for the result.
struct Memo {
    QTemporaryDir storage;
    std::unique_ptr<ServerProcess> server;
    explicit Memo(const QStringList &extra = {})
    {
        server = std::make_unique<ServerProcess>(programPath(QStringLiteral("zel-memo")),
                                                 QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                             QStringLiteral("--storage"), storage.path()}
                                                     + extra);
    }
    int port() const { return server->port(); }
};

} // namespace

class TestHttpLayer : public QObject {
    Q_OBJECT

private slots:
    // Many connections that send their head or body slowly, or promise more body than they
    // send, hold no worker: the next client is answered at once.
    void slowClientsStarveNobody()
    {
        Memo memo({QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--request-timeout"),
                   QStringLiteral("600")});
        std::vector<std::unique_ptr<LoopbackClient>> slow;
        for (int i = 0; i < 24; ++i) {
            auto client = std::make_unique<LoopbackClient>(memo.port(), i % 2 ? "127.0.0.2" : "127.0.0.3");
            QVERIFY(client->connected());
            const QByteArray request = loadRequest();
            if (i % 3 == 0)
                client->send(request.left(30)); // half a head
            else if (i % 3 == 1)
                client->send(request.left(request.size() - 4)); // the body cut short
            else
                client->send(request.left(request.indexOf("Content-Length")) + "Content-Length: 1000\r\n\r\nabc");
            slow.push_back(std::move(client));
        }
        for (int round = 0; round < 3; ++round) {
            LoopbackClient normal(memo.port());
            QVERIFY(normal.send(loadRequest("HTTP/1.0")));
            QCOMPARE(statusOf(normal.readUntilClosed()), 200);
        }
    }

    // The deadline covers the whole request: a client that keeps sending a byte now and then
    // is closed once it has passed.
    void deadlineForTheWholeRequest()
    {
        Memo memo({QStringLiteral("--request-timeout"), QStringLiteral("1")});
        LoopbackClient dripping(memo.port());
        const QByteArray request = loadRequest();
        const QDeadlineTimer bound(30000);
        qsizetype sent = 0;
        bool refused = false;
        while (!bound.hasExpired() && sent < request.size() - 1) {
            if (!dripping.send(request.mid(sent++, 1))) {
                refused = true;
                break;
            }
            dripping.readUntilClosed(150);
            if (dripping.closed()) {
                refused = true;
                break;
            }
        }
        QVERIFY2(refused, "the server waited for the whole slow request");
        // The service itself goes on.
        LoopbackClient normal(memo.port());
        QVERIFY(normal.send(loadRequest("HTTP/1.0")));
        QCOMPARE(statusOf(normal.readUntilClosed()), 200);
    }

    // A connection that sends no whole head within the head deadline is closed, however long
    // the whole request may take.
    void headDeadline()
    {
        Memo memo({QStringLiteral("--request-timeout"), QStringLiteral("600"), QStringLiteral("--head-timeout"),
                   QStringLiteral("1")});
        LoopbackClient silent(memo.port());
        LoopbackClient halfHead(memo.port());
        QVERIFY(halfHead.send(loadRequest().left(20)));
        QCOMPARE(silent.readUntilClosed(), QByteArray());
        QVERIFY(silent.closed());
        QCOMPARE(halfHead.readUntilClosed(), QByteArray());
        QVERIFY(halfHead.closed());
    }

    // The body keeps the deadline the request started with: a head that took most of it leaves
    // the body only the rest, never a deadline started again. A timer never fires early, so a
    // close later than head + whole deadline can only mean the deadline was started again.
    void bodyKeepsTheRequestDeadline()
    {
        const int deadlineSeconds = 4;
        Memo memo({QStringLiteral("--request-timeout"), QString::number(deadlineSeconds), QStringLiteral("--head-timeout"),
                   QString::number(deadlineSeconds)});
        const QByteArray request = loadRequest("HTTP/1.1", "Connection: close\r\n").replace("Content-Length: 14", "Content-Length: 9000");
        const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
        LoopbackClient dripping(memo.port());
        QElapsedTimer clock;
        clock.start();
        // The head in pieces over about three quarters of the deadline.
        const qsizetype pieces = 15;
        qint64 headSent = 0;
        for (qsizetype piece = 0; piece < pieces; ++piece) {
            QVERIFY(dripping.send(request.mid(headEnd * piece / pieces, headEnd * (piece + 1) / pieces - headEnd * piece / pieces)));
            headSent = clock.elapsed();
            dripping.readUntilClosed(deadlineSeconds * 750 / pieces);
            QVERIFY2(!dripping.closed(), "closed while the head was still within its deadline");
        }
        // Then a body byte now and then, until the server closes.
        const QDeadlineTimer bound(60000);
        while (!dripping.closed() && !bound.hasExpired()) {
            if (!dripping.send("a"))
                break;
            dripping.readUntilClosed(100);
        }
        const qint64 closedAt = clock.elapsed();
        QVERIFY2(closedAt < headSent + deadlineSeconds * 1000,
                 qPrintable(QStringLiteral("head sent at %1 ms, closed at %2 ms").arg(headSent).arg(closedAt)));
    }

    // Bodies whose framing is wrong or missing are refused with their status at once, never
    // waited for; the service goes on serving.
    void badFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray head = "POST " + loadPath + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        QTest::newRow("no Content-Length") << head + "\r\n" + loadBody << 411 << "Content-Length";
        QTest::newRow("HTTP/1.0 without Content-Length") << QByteArray("POST " + loadPath + " HTTP/1.0\r\n\r\n" + loadBody)
                                                         << 411 << "Content-Length";
        QTest::newRow("Content-Length not a number") << head + "Content-Length: doze\r\n\r\n" + loadBody << 400 << "Content-Length";
        QTest::newRow("negative Content-Length") << head + "Content-Length: -14\r\n\r\n" + loadBody << 400 << "Content-Length";
        QTest::newRow("two different Content-Lengths") << head + "Content-Length: 14\r\nContent-Length: 15\r\n\r\n" + loadBody
                                                       << 400 << "Content-Length";
        QTest::newRow("Content-Length above the limit") << head + "Content-Length: 99999999999\r\n\r\n" + loadBody << 413
                                                        << "grande demais";
        QTest::newRow("Content-Length beyond 64 bits") << head + "Content-Length: 99999999999999999999999\r\n\r\n" << 400
                                                       << "Content-Length";
        QTest::newRow("bad chunk size") << head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n" << 400 << "chunk";
        QTest::newRow("chunk size beyond the limit") << head + "Transfer-Encoding: chunked\r\n\r\nfffffffff\r\nabc" << 413
                                                     << "grande demais";
        QTest::newRow("head too large") << head + "X-Enchimento: " + QByteArray(20000, 'a') + "\r\nContent-Length: 0\r\n\r\n"
                                        << 431 << "cabeçalho";
        QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 16) << 400 << "malformada";
        QTest::newRow("HTTP/1.1 without Host")
            << QByteArray("POST " + loadPath + " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 14\r\n\r\n" + loadBody)
            << 400 << "Host";
        const QByteArray lengthAndCoding = head + "Content-Length: 14\r\nTransfer-Encoding: ";
        QTest::newRow("chunked, identity beside Content-Length") << lengthAndCoding + "chunked, identity\r\n\r\n" + loadBody
                                                                  << 400 << "Transfer-Encoding";
        QTest::newRow("xchunked beside Content-Length") << lengthAndCoding + "xchunked\r\n\r\n" + loadBody << 400
                                                        << "Transfer-Encoding";
        QTest::newRow("chunked beside Content-Length")
            << lengthAndCoding + "chunked\r\n\r\ne\r\n" + loadBody + "\r\n0\r\n\r\n" << 400 << "Transfer-Encoding";
        QTest::newRow("identity alone") << head + "Transfer-Encoding: identity\r\n\r\n" + loadBody << 400
                                        << "Transfer-Encoding";
        QTest::newRow("chunked twice") << head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
                                       << 400 << "Transfer-Encoding";
        QTest::newRow("chunked body") << head + "Transfer-Encoding: chunked\r\n\r\n6\r\npath=x\r\n8\r\n&cnpj=1&\r\n0\r\n\r\n"
                                      << 200 << "";
    }
    void badFraming()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, message);
        Memo memo({QStringLiteral("--max-request-kb"), QStringLiteral("64")});
        LoopbackClient client(memo.port());
        QVERIFY(client.send(request));
        const QByteArray answer = client.readAnswer();
        QCOMPARE(statusOf(answer), status);
        QVERIFY2(QString::fromUtf8(answer.mid(answer.indexOf("\r\n\r\n"))).contains(message), answer.constData());
        LoopbackClient normal(memo.port());
        QVERIFY(normal.send(loadRequest("HTTP/1.0")));
        QCOMPARE(statusOf(normal.readUntilClosed()), 200);
    }

    // Bodies being received share the service's memory budget with the answers: a body the
    // budget cannot hold even after closing the connections that send others gets 503; with the
    // budget full, a connection sending a body is closed to make room for a new one.
    void bodiesShareTheBudget()
    {
        Memo memo({QStringLiteral("--answer-budget-mb"), QStringLiteral("1"), QStringLiteral("--max-request-kb"),
                   QStringLiteral("4096")});
        const QByteArray head = "POST " + loadPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              + "Content-Type: application/x-www-form-urlencoded\r\n";
        LoopbackClient tooLarge(memo.port());
        QVERIFY(tooLarge.send(head + "Content-Length: 2000000\r\n\r\n" + loadBody));
        const QByteArray refused = tooLarge.readAnswer();
        QCOMPARE(statusOf(refused), 503);
        QVERIFY2(refused.contains("requisições demais na memória"), refused.constData());

        // Two bodies of 700 KB do not fit in 1 MB together.
        std::vector<std::unique_ptr<LoopbackClient>> senders;
        for (int i = 0; i < 2; ++i) {
            senders.push_back(std::make_unique<LoopbackClient>(memo.port()));
            QVERIFY(senders.back()->send(head + "Content-Length: 700000\r\n\r\n" + loadBody));
        }
        const auto closedOnes = [&] {
            int closed = 0;
            for (const auto &sender : senders) {
                if (!sender->closed())
                    sender->readUntilClosed(50);
                closed += sender->closed() ? 1 : 0;
            }
            return closed;
        };
        QTRY_VERIFY_WITH_TIMEOUT(closedOnes() > 0, 20000);
        QCOMPARE(closedOnes(), 1);
        LoopbackClient normal(memo.port());
        QVERIFY(normal.send(loadRequest("HTTP/1.0")));
        QCOMPARE(statusOf(normal.readUntilClosed()), 200);
    }

    // Requests sent one after the other without waiting are each answered, in order; one the
    // client sends after asking to close is not read, and the answers before it still arrive.
    void pipelinedRequests()
    {
        Memo memo;
        LoopbackClient client(memo.port());
        const QByteArray badPath = "POST /rizividizaravire.exe/outro HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
        QVERIFY(client.send(loadRequest() + badPath + loadRequest("HTTP/1.1", "Connection: close\r\n") + loadRequest()));
        const QByteArray answers = client.readUntilClosed();
        QCOMPARE(statusesOf(answers), (QList<int>{200, 404, 200}));
        QVERIFY(client.closed());
    }

    // A client that waits for "100 Continue" before it sends its body gets it, then its answer.
    void continueBeforeTheBody()
    {
        Memo memo;
        LoopbackClient client(memo.port());
        const QByteArray request = loadRequest("HTTP/1.1", "Expect: 100-continue\r\nConnection: close\r\n");
        const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
        QVERIFY(client.send(request.left(headEnd)));
        QByteArray interim;
        const QDeadlineTimer bound(20000);
        while (interim.size() < 25 && !bound.hasExpired() && !client.closed())
            interim += client.readUntilClosed(100);
        QCOMPARE(interim, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        QVERIFY(client.send(request.mid(headEnd)));
        QCOMPARE(statusOf(client.readUntilClosed()), 200);
    }

    // At a cap the connection that has waited longest for a request makes room (of the same
    // address at its own cap, of any address at the service's), and the new client is served.
    void connectionLimitsCloseTheLongestWaiting()
    {
        Memo memo({QStringLiteral("--max-client-connections"), QStringLiteral("3"), QStringLiteral("--max-connections"),
                   QStringLiteral("5")});
        std::vector<std::unique_ptr<LoopbackClient>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<LoopbackClient>(memo.port(), "127.0.0.2"));
            QVERIFY(held.back()->send("POST"));
        }
        LoopbackClient fourth(memo.port(), "127.0.0.2");
        QVERIFY(fourth.send(loadRequest("HTTP/1.0")));
        QCOMPARE(statusOf(fourth.readUntilClosed()), 200);
        QCOMPARE(held[0]->readUntilClosed(), QByteArray()); // closed without a word
        QVERIFY(held[0]->closed());

        // Two left from 127.0.0.2; three more fill the service.
        for (const char *from : {"127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
            held.push_back(std::make_unique<LoopbackClient>(memo.port(), from));
            QVERIFY(held.back()->send("POST"));
        }
        LoopbackClient other(memo.port(), "127.0.0.6");
        QVERIFY(other.send(loadRequest()));
        QCOMPARE(statusOf(other.readAnswer()), 200);
        QCOMPARE(held[1]->readUntilClosed(), QByteArray());
        QVERIFY(held[1]->closed());
        // The one kept alive goes on serving; the others still wait for their requests.
        QVERIFY(other.send(loadRequest()));
        QCOMPARE(statusOf(other.readAnswer()), 200);
        QVERIFY(held[2]->readUntilClosed(200).isEmpty() && !held[2]->closed());
    }

    // When every connection of an address (or of the service) is being answered, none can be
    // closed to make room: the new one is answered 503 at once, and other addresses are served.
    void connectionLimitsWhenEveryoneIsServed()
    {
        Memo memo({QStringLiteral("--max-client-connections"), QStringLiteral("2"), QStringLiteral("--max-connections"),
                   QStringLiteral("3"), QStringLiteral("--max-memo-kb"), QStringLiteral("32768")});
        // A memo far larger than what the sockets' buffers take in: an answer nobody reads keeps
        // its connection writing.
        const QByteArray big = "path=x&cnpj=1&memo=" + QByteArray(24 * 1024 * 1024, 'x') + '&';
        const RawAnswer saved = rawPost(memo.port(), "/rizividizaravire.exe/setmemo", big);
        QCOMPARE(saved.status, 200);
        std::vector<std::unique_ptr<LoopbackClient>> readers;
        auto startUnreadAnswer = [&](const char *from) {
            readers.push_back(std::make_unique<LoopbackClient>(memo.port(), from));
            return readers.back()->send(loadRequest());
        };
        QVERIFY(startUnreadAnswer("127.0.0.2"));
        QVERIFY(startUnreadAnswer("127.0.0.2"));
        // Placed by the server's state: both answers are being written once their log lines are in.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(memo.server->errorOutput()).count(QStringLiteral(" 200 ")), 3, 20000);
        LoopbackClient third(memo.port(), "127.0.0.2");
        const QByteArray refused = third.readUntilClosed();
        QCOMPARE(statusOf(refused), 503);
        QVERIFY2(QString::fromUtf8(refused).contains(QStringLiteral("deste endereço")), refused.constData());

        QVERIFY(startUnreadAnswer("127.0.0.3"));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(memo.server->errorOutput()).count(QStringLiteral(" 200 ")), 4, 20000);
        LoopbackClient fourth(memo.port(), "127.0.0.4");
        const QByteArray full = fourth.readUntilClosed();
        QCOMPARE(statusOf(full), 503);
        QVERIFY2(QString::fromUtf8(full).contains(QStringLiteral("conexões demais")), full.constData());

        // A connection given back makes room again.
        readers.pop_back();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                LoopbackClient again(memo.port(), "127.0.0.5");
                again.send(loadRequest("HTTP/1.0"));
                return statusOf(again.readUntilClosed()) == 200;
            }(),
            20000);
    }
};

QTEST_GUILESS_MAIN(TestHttpLayer)
#include "tst_httplayer.moc"
