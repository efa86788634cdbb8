/*
 * Checks how text is encoded as a form body, how HttpClient posts it and reports failures, and how
 * compressed packets are packed and unpacked. The HTTP tests run against small servers started
 * inside the test, which are told what to answer before the post and asked afterwards what they
 * received. Failures must arrive as HttpError or DataSetError with a usable message, and the
 * packet tests feed in damaged data as well as good data. The last test lowers the memory limit of
 * the whole process, so it has to put it back before it ends.
 */
#include "data/PacketCompression.h"
#include "platform/http/HttpClient.h"

#include "support_webserver.h"
#include "tests/support/ScopedEnv.h"

#include <QRandomGenerator>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace crivex;
using namespace crivex::test;

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void encoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("letters and digits") << "AZaz09" << QByteArray("AZaz09");
        QTest::newRow("space") << "a b" << QByteArray("a+b");
        QTest::newRow("ampersand and equals") << "a&b=c" << QByteArray("a%26b%3Dc");
        // Marks that a URL may carry unescaped are still written as %XX here, so in this table
        // letters and digits alone pass unchanged.
        QTest::newRow("unreserved marks too") << "-._~*" << QByteArray("%2D%2E%5F%7E%2A");
        QTest::newRow("path") << "srv:C:\\ZEL\\x.fdb" << QByteArray("srv%3AC%3A%5CZEL%5Cx%2Efdb");
        QTest::newRow("plus and percent") << "1+1%" << QByteArray("1%2B1%25");
        // The text is turned into UTF-8 first and escaped byte by byte: Ã is the two bytes C3 83.
        QTest::newRow("accents as UTF-8") << "NÃO" << QByteArray("N%C3%83O");
        QTest::newRow("line break") << "a\r\nb" << QByteArray("a%0D%0Ab");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void encoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(EncodeFormValue(value), encoded);
    }

    void body()
    {
        // An ampersand follows each pair, the last one included, and an empty value keeps its name
        // and equals sign. A list without pairs gives an empty body.
        QCOMPARE(EncodeFormBody({{"db", "x y"}, {"u", ""}, {"p", "&"}}), QByteArray("db=x+y&u=&p=%26&"));
        QCOMPARE(EncodeFormBody({}), QByteArray());
    }

    void postAndAnswer()
    {
        RecordingServer server;
        // The answer repeats the request body, so one comparison covers both what was sent and
        // what came back.
        server.setHandler([](const RecordedRequest &request) {
            return ServerAnswer{200, "eco:" + request.body, "text/plain"};
        });
        HttpClient http;
        QCOMPARE(http.postForm(server.url() + "/a/b", {{"q", "select 1"}}), QByteArray("eco:q=select+1&"));
        QCOMPARE(http.lastStatus(), 200);
        const RecordedRequest request = server.lastRequest();
        QCOMPARE(request.version, QByteArray("HTTP/1.0"));
        QCOMPARE(request.target, QByteArray("/a/b"));
        // "q=select+1&" is 11 bytes long, counting the closing ampersand.
        QCOMPARE(request.header("Content-Length"), QByteArray("11"));
        // An Expect header would make the client wait for a go-ahead before it sends the body, so
        // none may appear.
        QCOMPARE(request.header("Expect"), QByteArray());

        // Binary answers come back intact.
        QByteArray binary(70000, Qt::Uninitialized);
        // Multiplying by 7, an odd number, steps through all 256 byte values, NUL and line breaks
        // among them. Any handling of the answer as text would show up.
        for (qsizetype i = 0; i < binary.size(); ++i)
            binary[i] = char(i * 7);
        server.answerWith(binary);
        QCOMPARE(http.postForm(server.url(), {}), binary);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        // Status 0 marks the case where no HTTP answer arrives at all; the error must then report
        // 0 as its status too.
        QTest::newRow("no server") << 0 << "a conexão foi recusada ou o servidor não está acessível";
        QTest::newRow("500") << 500 << "erro HTTP 500";
        QTest::newRow("302 is not followed") << 302 << "erro HTTP 302";
        QTest::newRow("proxy authentication") << 407 << "proxy recusou";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, words);
        RecordingServer server;
        // For status 0 the server gets a harmless 200, which is not used, because the URL below
        // then points at the refusing port.
        server.answerWith("x", status ? status : 200);
        const RefusingPort nobody;
        const QString url = status ? server.url() + "/sql" : QStringLiteral("http://127.0.0.1:%1/sql").arg(nobody.port());
        HttpClient http;
        try {
            http.postForm(QStringLiteral("http://usuario:segredo@") + url.mid(7), {{"p", "segredo"}});
            QFAIL("no error");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(words), qPrintable(error.message()));
            QVERIFY2(!error.message().contains("segredo"), qPrintable(error.message()));
            QCOMPARE(error.status(), status);
        }
    }

    // A proxy named by the environment is not used unless the client is told to.
    void environmentProxyIgnored()
    {
        RecordingServer server;
        RecordingServer proxy;
        server.answerWith("direto");
        proxy.answerWith("proxy");
        QByteArray answer, viaProxy, again;
        {
            // The variable stays set during all three posts, and the answers are compared after
            // the inner block.
            const ScopedEnv environmentProxy("http_proxy", proxy.url().toUtf8());
            HttpClient http;
            answer = http.postForm(server.url(), {});
            http.setProxy(QStringLiteral("127.0.0.1"), proxy.port(), QString(), QString());
            viaProxy = http.postForm(server.url(), {});
            // Clearing the proxy must lead back to a direct connection, not to the one that
            // http_proxy still names.
            http.clearProxy();
            again = http.postForm(server.url(), {});
        }
        QCOMPARE(answer, QByteArray("direto"));
        QCOMPARE(viaProxy, QByteArray("proxy"));
        QCOMPARE(again, QByteArray("direto"));
    }

    // A NUL in the proxy's credentials would cut them on the way to libcurl: refused, nothing sent.
    void proxyCredentialsWithNulRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The NUL sits between "ana" and "x"; read as a C string, this user would end at "ana".
        QTest::newRow("user") << QStringLiteral("ana") + QChar(u'\0') + QStringLiteral("x") << QStringLiteral("s");
        QTest::newRow("password") << QStringLiteral("ana") << QStringLiteral("s") + QChar(u'\0') + QStringLiteral("x");
    }
    void proxyCredentialsWithNulRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        RecordingServer proxy;
        proxy.answerWith("proxy");
        HttpClient http;
        // This call stands outside the try block, so setProxy has to accept the text; the refusal
        // comes from postForm.
        http.setProxy(QStringLiteral("127.0.0.1"), proxy.port(), user, password);
        try {
            const RefusingPort nobody;
            http.postForm(QStringLiteral("http://127.0.0.1:%1/sql").arg(nobody.port()), {});
            QFAIL("sent with cut credentials");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("caractere nulo")), qPrintable(error.message()));
        }
        // The message alone would not prove that nothing was sent, so the proxy's own count is
        // checked as well.
        QCOMPARE(proxy.requestCount(), 0);
    }

    // Nothing waits without a limit: a server that takes the connection and never answers ends
    // as a time-out (the test uses a short one; by default 15 s to connect, 600 s to answer).
    void silentServerTimesOut()
    {
        HttpClient http;
        // The defaults are read before setReadTimeout changes one of them. Both are in
        // milliseconds.
        QCOMPARE(http.connectTimeout(), 15000);
        QCOMPARE(http.readTimeout(), 600000);
        SilentListener silent;
        QVERIFY(silent.port() > 0);
        http.setReadTimeout(1000);
        try {
            http.postForm(QStringLiteral("http://127.0.0.1:%1/vidaveradudar.dll/sql").arg(silent.port()), {{"q", "select 1"}});
            QFAIL("no time-out");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("não respondeu a tempo")), qPrintable(error.message()));
        }
    }

    void readTimeout()
    {
        RecordingServer server;
        server.setHandler([](const RecordedRequest &) {
            // The answer takes 2.5 s: longer than the 1 s limit of the first post, so that one
            // fails, and no obstacle to the second, which has no limit.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            return ServerAnswer{200, "tarde", "text/plain"};
        });
        HttpClient http;
        http.setReadTimeout(1000);
        QVERIFY_THROWS_EXCEPTION(HttpError, http.postForm(server.url(), {}));
        // Without a limit the client waits for the answer.
        http.setReadTimeout(0);
        QCOMPARE(http.postForm(server.url(), {}), QByteArray("tarde"));
    }

    void packets_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("level");
        // Level -1 is zlib's default compression level, and 1 is its fastest.
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("one byte") << QByteArray("x") << -1;
        QByteArray noise(200000, Qt::Uninitialized);
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("incompressible") << noise << -1;
        QTest::newRow("repetitive") << QByteArray(300000, 'a') << -1;
        // The web server packs at the fastest level.
        QTest::newRow("incompressible, fastest") << noise << 1;
        QTest::newRow("repetitive, fastest") << QByteArray(300000, 'a') << 1;
    }
    void packets()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, level);
        const QByteArray compressed = CompressPacket(packet, level);
        QCOMPARE(DecompressPacket(compressed), packet);
        // The layout is four bytes with the unpacked length, highest byte first, followed by a
        // zlib stream.
        QCOMPARE(qUncompress(compressed), packet); // same layout as Qt's
    }

    void badPackets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = CompressPacket(QByteArray(1000, 'z'));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << good.left(4);
        QTest::newRow("truncated") << good.left(good.size() - 3);
        QByteArray longer = good;
        // Byte 3 is the lowest byte of the length. 1000 is 00 00 03 E8, so adding one declares
        // 1001 bytes, and the subtraction below declares 999, while the stream still unpacks to
        // 1000.
        longer[3] = char(uchar(longer[3]) + 1);
        QTest::newRow("length too large") << longer;
        QByteArray shorter = good;
        shorter[3] = char(uchar(shorter[3]) - 1);
        QTest::newRow("length too small") << shorter;
        // The literal is split because the letters a, b and c are hex digits and would otherwise
        // be taken into the last \xFF escape.
        QTest::newRow("huge length") << QByteArray("\xFF\xFF\xFF\xFF" "abc");
        // The first four characters, "<HTM", read as a length of 1011373133 bytes, so a web page
        // sent instead of a packet must be refused as well.
        QTest::newRow("html") << QByteArray("<HTML><TITLE>ZEL.Net</TITLE></HTML>");
    }
    void badPackets()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(DataSetError, DecompressPacket(bytes));
    }

    // A few bytes declaring almost 1 GiB are refused without taking that memory: with the
    // address space capped near what the process holds, taking it would fail as bad_alloc.
    void lyingLengthTakesNoMemory()
    {
        QByteArray lie = CompressPacket(QByteArray(100000, 'a'));
        // The length becomes 3F FF FF FF, which is 1073741823, one byte short of 1 GiB, while the
        // stream holds 100000 bytes.
        lie[0] = '\x3F';
        lie[1] = lie[2] = lie[3] = '\xFF';
        // Both packets are built before the limit is lowered, so that packing them does not count
        // against it.
        QByteArray cut = CompressPacket(QByteArray(1 << 26, 'a')); // 64 MiB of 'a', about 64 KiB packed
        cut.chop(cut.size() / 2);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        // The first number in statm is the size of the address space in pages; times the page size
        // it gives bytes.
        const rlim_t held = statm.readAll().split(' ').front().toULongLong() * rlim_t(sysconf(_SC_PAGESIZE));
        rlimit capped = saved;
        // 256 MiB of headroom leaves space for the 64 MiB packet but not for the declared 1 GiB.
        // Only the soft limit changes, since a lowered hard limit could not be raised again
        // without privileges.
        capped.rlim_cur = held + (256u << 20);
        QCOMPARE(setrlimit(RLIMIT_AS, &capped), 0);
        // The guard runs on any way out, also when a failed check returns early, so the low limit
        // does not reach code that runs later in the process.
        const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_AS, &saved); });
        QVERIFY_THROWS_EXCEPTION(DataSetError, DecompressPacket(lie));
        QVERIFY_THROWS_EXCEPTION(DataSetError, DecompressPacket(cut)); // truthful length, cut stream
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
