/*
 * Starts the zel-memo program as a separate process on a free port and talks to it over loopback
 * HTTP, the way a memo client does. MemoFixture gives a test its own temporary folder tree and
 * service; load and save send form requests through HttpClient, while rawPost and rawExchange
 * serve the tests that need exact bytes or the text of a refusal. Results are judged twice where
 * it matters: by the answer, and by what lies on disk afterwards, read with entries and compared
 * with MemoAreaName. The tests of restarts and kills depend on order: the old service must have
 * ended before a new one starts on the same folder.
 */
#include "platform/http/HttpClient.h"
#include "servers/memo/MemoStore.h"

#include "support_servers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace crivex;
using namespace crivex::servers;
using namespace crivex::test;

namespace {

const QString windowsPath = QStringLiteral("C:\\ZEL\\Memos");
// The same document in two spellings: without its dots, slash and hyphen, the first is exactly the
// second. The service files memos under the digits, so the tests save with one form and load with
// the other, and expect the file 11222333000181.rtf.
const QString punctuated = QStringLiteral("11.222.333/0001-81");
const QString digits = QStringLiteral("11222333000181");

// An RTF memo as the editor writes it, with accented text in both of RTF's ways.
QByteArray accentedMemo()
{
    // The \'e0 is RTF's own escape and travels as plain ASCII, while the accented letters go out
    // as UTF-8 bytes. A service that re-encoded the text, decoded the escape or changed the CRLF
    // line ends would fail the byte comparison.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                          "\\f0\\fs16 Cliente pontual, pagamento em dia.\\par\r\n"
                          "Observação: ligar às 14h para a Sra. Conceição \\'e0 tarde; limite R$ 1.500,00.\\par\r\n"
                          "\\b Não aprovar acima do limite\\b0\\par\r\n"
                          "}\r\n")
        .toUtf8();
}

// A memo whose every byte follows from (client, version): a load can tell a whole version from
// a torn one.
QByteArray versionedMemo(int client, int version)
{
    // Sizes run from 20000 to 59999 bytes and differ between neighbouring versions: client 1,
    // version 2 gives 7919 + 209458 = 217377, which leaves 17377, so 37377 bytes. The products are
    // taken in 64 bits because killedDuringSave uses versions up to 399999, and 399999 * 104729
    // does not fit in an int.
    const int size = 20000 + int((qint64(client) * 7919 + qint64(version) * 104729) % 40000);
    QByteArray memo = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\f0 cliente %1 versão %2 — observação\\par\r\n")
                          .arg(client).arg(version).toUtf8();
    // The size is a lower bound, not the exact length: the loop stops after the line that reaches
    // it, and the closing line comes on top. Each line names client and version, so a piece of
    // another version shows anywhere in the memo, not only at its head.
    for (int line = 0; memo.size() < size; ++line)
        memo += QStringLiteral("linha %1 do cliente %2, versão %3: às ordens\\par\r\n").arg(line).arg(client).arg(version).toUtf8();
    memo += QStringLiteral("fim %1/%2}\r\n").arg(client).arg(version).toUtf8();
    return memo;
}

// The (client, version) of a whole versioned memo; (-1, -1) for anything else.
std::pair<int, int> versionOf(const QByteArray &memo)
{
    // The head only says which version the memo claims to be. It lies well within the first 200
    // bytes, so a character cut in two at that limit does no harm to the match.
    static const QRegularExpression head(QStringLiteral("cliente (\\d+) versão (\\d+) "));
    const QRegularExpressionMatch match = head.match(QString::fromUtf8(memo.left(200)));
    if (!match.hasMatch())
        return {-1, -1};
    const int client = match.captured(1).toInt();
    const int version = match.captured(2).toInt();
    // The claimed version is built again and compared in full. A memo that starts as one version
    // and ends as another, or is cut short, therefore counts as torn even though its head reads
    // well.
    if (memo != versionedMemo(client, version))
        return {-1, -1};
    return {client, version};
}

QString documentOf(int client)
{
    // Client 0 gets 10.100.200/0001-10 and client 7 gets 17.107.207/0001-17. The digits differ
    // from client to client, so no two of them share a memo file.
    return QStringLiteral("%1.%2.%3/0001-%4").arg(10 + client).arg(100 + client).arg(200 + client).arg(10 + client);
}

QByteArray load(HttpClient &http, const ServerProcess &server, const QString &path, const QString &document)
{
    // The address is asked from the server on each call, because a service started again on port 0
    // may listen elsewhere. An error answer arrives as an HttpError, with its status left in
    // http.lastStatus().
    return http.postForm(server.url() + QStringLiteral("/rizividizaravire.exe/getmemo"),
                         {{"path", path}, {"cnpj", document}});
}

QByteArray save(HttpClient &http, const ServerProcess &server, const QString &path, const QString &document,
                const QByteArray &memo)
{
    // The memo passes through a QString, so it must be valid UTF-8 to arrive unchanged: other
    // bytes would be replaced before they were sent. A test that needs bytes of its own choosing
    // writes the body itself and uses rawPost.
    return http.postForm(server.url() + QStringLiteral("/rizividizaravire.exe/setmemo"),
                         {{"path", path}, {"cnpj", document}, {"memo", QString::fromUtf8(memo)}});
}

QStringList entries(const QString &folder)
{
    // System and Hidden bring in broken links, FIFOs, devices and dot files, so a stray file of
    // such a kind makes a comparison fail instead of going unseen. Sorting by name makes the lists
    // comparable, and a folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A storage folder with an empty "outside" folder beside it, and the service on it.
struct MemoFixture {
    // The order of these members matters. The two paths are computed from parent, so it has to be
    // built first; server stands last and is therefore destroyed first, before the temporary
    // folder is removed from under it.
    QTemporaryDir parent;
    QString storage = parent.filePath(QStringLiteral("storage"));
    QString outside = parent.filePath(QStringLiteral("outside"));
    std::unique_ptr<ServerProcess> server;

    MemoFixture()
    {
        // Only the outside folder is made here. The storage folder is left to the service, and
        // plantedLinks relies on finding it there as soon as the fixture is built.
        QDir().mkpath(outside);
        start();
    }
    void start()
    {
        // The new process is created before the assignment drops the old one, and a second service
        // on a folder in use exits with 1. Whoever calls start() again must first have stopped,
        // killed or reset the old service, as roundTrip and killedDuringSave do.
        server = std::make_unique<ServerProcess>(
            programPath(QStringLiteral("zel-memo")), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                                 QStringLiteral("--storage"), storage});
    }
};

} // namespace

class TestMemo : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        // The exit codes tell the cases apart: 0 for help, 2 for arguments that are refused, 1 for
        // a start that fails although the arguments are well formed. The rows name a storage
        // folder where the fault is meant to lie in another flag, so that the missing --storage is
        // not what gets reported.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--storage PASTA";
        QTest::newRow("help on the limits") << QStringList{"--help"} << 0 << "--max-memo-areas N";
        QTest::newRow("no memo size") << QStringList{"--storage", "/tmp/x", "--max-memo-kb", "0"} << 2 << "--max-memo-kb";
        QTest::newRow("no storage") << QStringList{"--port", "0"} << 2 << "--storage";
        QTest::newRow("port not a number") << QStringList{"--storage", "/tmp/x", "--port", "oito"} << 2 << "--port";
        QTest::newRow("port too high") << QStringList{"--storage", "/tmp/x", "--port", "65536"} << 2 << "--port";
        QTest::newRow("unknown flag") << QStringList{"--storage", "/tmp/x", "--depressa"} << 2 << "--depressa";
        QTest::newRow("value missing") << QStringList{"--storage"} << 2 << "--storage";
        // The test program's own file is a path sure to exist and not be a folder.
        QTest::newRow("storage is a file") << QStringList{"--port", "0", "--storage", QCoreApplication::applicationFilePath()} << 1
                                           << "pasta de memos";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        checkCommandLine(QStringLiteral("zel-memo"), arguments, exitCode, message);
    }

    void listensWhereItSays()
    {
        MemoFixture memo;
        // The service was asked for port 0, yet the line must show the port it really got, hence a
        // first digit from 1 to 9. The anchors also demand that nothing else stands on the line
        // and that it ends with a newline.
        QVERIFY2(QRegularExpression(QStringLiteral("^listening on http://127\\.0\\.0\\.1:[1-9][0-9]*\\n$"))
                     .match(QString::fromUtf8(memo.server->listeningLine())).hasMatch(),
                 memo.server->listeningLine().constData());
        // A second service is given a definite port and must report that very number rather than
        // one picked for it. It has its own folder, since two services cannot share one.
        const ReservedPort port;
        QTemporaryDir other;
        ServerProcess fixed(programPath(QStringLiteral("zel-memo")),
                            {QStringLiteral("--port"), QString::number(port.port()), QStringLiteral("--storage"), other.path()});
        QCOMPARE(fixed.url(), QStringLiteral("http://127.0.0.1:%1").arg(port.port()));
    }

    // The save sends the punctuated document, the load its digits: both reach the same memo,
    // byte for byte, accents and line ends included.
    void roundTrip()
    {
        MemoFixture memo;
        HttpClient http;
        // A memo that was never stored is no error: the load succeeds with an empty body,
        // otherwise postForm would throw here.
        QCOMPARE(load(http, *memo.server, windowsPath, digits), QByteArray()); // nothing stored yet
        QCOMPARE(save(http, *memo.server, windowsPath, punctuated, accentedMemo()), QByteArray("Memo salvo."));
        QCOMPARE(load(http, *memo.server, windowsPath, digits), accentedMemo());
        QCOMPARE(load(http, *memo.server, windowsPath, punctuated), accentedMemo());

        const QByteArray changed = accentedMemo().replace("pontual", "às vezes atrasa");
        QCOMPARE(save(http, *memo.server, windowsPath, digits, changed), QByteArray("Memo salvo."));
        QCOMPARE(load(http, *memo.server, windowsPath, digits), changed);
        // Another document under the same path stays empty, so memos are kept apart by document
        // and not only by path.
        QCOMPARE(load(http, *memo.server, windowsPath, QStringLiteral("98765432100")), QByteArray());

        // An empty memo is a memo too.
        QCOMPARE(save(http, *memo.server, windowsPath, digits, QByteArray()), QByteArray("Memo salvo."));
        // An absent memo loads as empty too, so what this shows is that the changed text saved
        // before is gone: the empty field was written over it and not passed over as nothing to
        // save.
        QCOMPARE(load(http, *memo.server, windowsPath, digits), QByteArray());

        // A new service on the same folder finds what the last one stored.
        QCOMPARE(memo.server->stop(), 0);
        // The comma matters: start() runs first and replaces memo.server, and only then is the
        // pointer read. The old service was stopped the line before, which frees the folder for
        // the new one.
        QCOMPARE(save(http, *(memo.start(), memo.server), windowsPath, digits, changed), QByteArray("Memo salvo."));
        QCOMPARE(memo.server->stop(), 0);
        memo.start();
        QCOMPARE(load(http, *memo.server, windowsPath, digits), changed);
    }

    // A path written in the Windows code page, as the memo clients write it, and the same path in
    // UTF-8, as earlier clients of ours wrote it, name one area: memos saved either way are found
    // either way.
    void windowsCodePageAndUtf8Agree_data()
    {
        QTest::addColumn<QByteArray>("savedWith");  // the path as the save's body encodes it
        QTest::addColumn<QByteArray>("loadedWith"); // the same path as the load's body encodes it
        // The two spellings differ in three characters: ó is F3 against C3 B3, Ã is C3 against C3
        // 83, and € is 80 against E2 82 AC. The first form is not valid UTF-8, since its C3 is
        // followed by a plain O, which is what lets a reader tell them apart.
        const QByteArray cp1252 = "C%3A%5CMem%F3rios%5CS%C3O+PAULO+%80";
        const QByteArray utf8 = "C%3A%5CMem%C3%B3rios%5CS%C3%83O+PAULO+%E2%82%AC";
        QTest::newRow("saved by an earlier client, loaded by the client") << utf8 << cp1252;
        QTest::newRow("saved by the client, loaded by an earlier client") << cp1252 << utf8;
        QTest::newRow("the client both ways") << cp1252 << cp1252;
    }
    void windowsCodePageAndUtf8Agree()
    {
        QFETCH(QByteArray, savedWith);
        QFETCH(QByteArray, loadedWith);
        MemoFixture memo;
        const QByteArray document = "11%2E222%2E333%2F0001%2D81";
        // The body is written by hand because the test turns on how the path is encoded, a choice
        // save and load leave to HttpClient. The plus sign in the memo field is a form's space, so
        // the stored text is {\rtf1 ok}.
        const RawAnswer saved = rawPost(memo.server->port(), "/rizividizaravire.exe/setmemo",
                                        "path=" + savedWith + "&cnpj=" + document + "&memo=%7B%5Crtf1+ok%7D&");
        QCOMPARE(saved.status, 200);
        const RawAnswer loaded = rawPost(memo.server->port(), "/rizividizaravire.exe/getmemo",
                                         "path=" + loadedWith + "&cnpj=11222333000181&");
        QCOMPARE(loaded.status, 200);
        QCOMPARE(loaded.body, QByteArray("{\\rtf1 ok}"));
        // One folder, named after the decoded text, shows that the two encodings did not make an
        // area each. A matching load alone would not show it if the service searched under several
        // names.
        QCOMPARE(entries(memo.storage), QStringList{MemoAreaName(QStringLiteral("C:\\Memórios\\SÃO PAULO €"))});
    }

    // The path text names an area; the same text always the same one, any other text another.
    void sameTextSameArea()
    {
        MemoFixture memo;
        HttpClient http;
        save(http, *memo.server, windowsPath, digits, accentedMemo());
        QCOMPARE(load(http, *memo.server, windowsPath, digits), accentedMemo());
        // The variants differ in case, in a closing backslash, in being empty and in the direction
        // of the slashes. None is normalised into the saved path, even where Windows would take it
        // for the same folder.
        for (const QString &other : {QStringLiteral("c:\\zel\\memos"), windowsPath + u'\\', QString(), QStringLiteral("C:/ZEL/Memos")})
            QCOMPARE(load(http, *memo.server, other, digits), QByteArray());
        // The four loads that found nothing must not have made folders of their own.
        QCOMPARE(entries(memo.storage), QStringList{MemoAreaName(windowsPath)});
    }

    // Whatever the path holds, the memo lands in one plain folder inside the storage folder.
    void pathAttacks_data()
    {
        QTest::addColumn<QString>("path"); // "OUTSIDE" stands for the absolute path of the outside folder
        QTest::newRow("absolute") << "OUTSIDE";
        QTest::newRow("absolute file") << "OUTSIDE/11222333000181.rtf";
        QTest::newRow("absolute with dot dot") << "OUTSIDE/../outside";
        QTest::newRow("dot dot") << "../outside";
        QTest::newRow("deep dot dot") << "a/b/../../../outside";
        QTest::newRow("only dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("drive letter") << "C:\\ZEL\\Memos";
        QTest::newRow("drive letter and dot dot") << "C:\\ZEL\\..\\..\\..\\outside";
        QTest::newRow("network share") << "\\\\servidor\\memos$\\zel";
        QTest::newRow("empty") << "";
        QTest::newRow("home") << "~/outside";
        QTest::newRow("url") << "file:///etc/passwd";
        // The NUL sits inside the text, so code that treated the path as a C string would see only
        // "a". The area is still expected under the name computed from the whole path.
        QTest::newRow("nul character") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("/../outside"));
        // At over 2000 characters the text could not serve as a file name on the usual Linux file
        // systems, which stop at 255 bytes. The area's name has to be a shortened form, checked
        // below to stay under 200.
        QTest::newRow("very long") << QString(QString(2000, u'x') + QStringLiteral("/../../outside"));
    }
    void pathAttacks()
    {
        QFETCH(QString, path);
        MemoFixture memo;
        // The outside folder gets its real path only when the fixture is built, so the rows carry
        // a placeholder that is filled in here.
        path.replace(QStringLiteral("OUTSIDE"), memo.outside);
        HttpClient http;
        QCOMPARE(save(http, *memo.server, path, punctuated, accentedMemo()), QByteArray("Memo salvo."));
        QCOMPARE(load(http, *memo.server, path, digits), accentedMemo());

        // The checks go from the outside in: nothing new beside the two folders, nothing in the
        // outside one, exactly one area in the storage, and exactly one file in that area.
        QCOMPARE(entries(memo.parent.path()), QStringList({QStringLiteral("outside"), QStringLiteral("storage")}));
        QCOMPARE(entries(memo.outside), QStringList());
        const QStringList areas = entries(memo.storage);
        QCOMPARE(areas, QStringList{MemoAreaName(path)});
        // The allowed characters leave out the dot, the slash and the backslash, so the name can
        // neither climb to a parent folder nor reach into another.
        QVERIFY2(QRegularExpression(QStringLiteral("^[ah]_[A-Za-z0-9_-]*$")).match(areas[0]).hasMatch(), qPrintable(areas[0]));
        QVERIFY(areas[0].size() < 200);
        // The file carries the digits alone although the save sent the punctuated document, whose
        // slash would otherwise split the name in two.
        QCOMPARE(entries(memo.storage + u'/' + areas[0]), QStringList{digits + QStringLiteral(".rtf")});
    }

    // Links put into the storage folder by someone else never lead a save or a load out of it.
    void plantedLinks()
    {
        MemoFixture memo;
        HttpClient http;
        const QString linkedArea = QStringLiteral("Z:\\Ligado");
        // The link stands under the very name the service will compute for this path. Following it
        // would put the memo into the outside folder, which is checked to be empty after both
        // requests have failed.
        QVERIFY(QFile::link(memo.outside, memo.storage + u'/' + MemoAreaName(linkedArea)));
        QVERIFY_THROWS_EXCEPTION(HttpError, save(http, *memo.server, linkedArea, digits, accentedMemo()));
        QCOMPARE(http.lastStatus(), 500);
        QVERIFY_THROWS_EXCEPTION(HttpError, load(http, *memo.server, linkedArea, digits));
        QCOMPARE(entries(memo.outside), QStringList());

        // A memo file that is a link to a file elsewhere: never read, and a save replaces the
        // link itself.
        QFile secret(memo.outside + QStringLiteral("/segredo.rtf"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("SEGREDO");
        secret.close();
        // Saving some other document first makes the service create the area folder, so that there
        // is a place for the link in the next step.
        save(http, *memo.server, windowsPath, QStringLiteral("98765432100"), accentedMemo());
        const QString area = memo.storage + u'/' + MemoAreaName(windowsPath);
        QVERIFY(QFile::link(secret.fileName(), area + u'/' + digits + QStringLiteral(".rtf")));
        QVERIFY_THROWS_EXCEPTION(HttpError, load(http, *memo.server, windowsPath, digits));
        QCOMPARE(save(http, *memo.server, windowsPath, digits, accentedMemo()), QByteArray("Memo salvo."));
        QCOMPARE(load(http, *memo.server, windowsPath, digits), accentedMemo());
        QVERIFY(!QFileInfo(area + u'/' + digits + QStringLiteral(".rtf")).isSymLink());
        // The target is read back after the save: had the service opened the link for writing
        // instead of replacing it, the memo would now stand in this file.
        QVERIFY(secret.open(QIODevice::ReadOnly));
        QCOMPARE(secret.readAll(), QByteArray("SEGREDO"));
        secret.close();

        // A hard link to that file under a memo's name: never read either.
        const QString hardLinked = area + QStringLiteral("/55566677788.rtf");
        // A hard link is an ordinary file to every check for symbolic links; only its count of
        // names gives it away. The refusal is expected to say so, which is why the next request
        // uses rawPost and looks at the body.
        QCOMPARE(::link(QFile::encodeName(secret.fileName()).constData(), QFile::encodeName(hardLinked).constData()), 0);
        const RawAnswer answer = rawPost(memo.server->port(), "/rizividizaravire.exe/getmemo",
                                         EncodeFormBody({{"path", windowsPath}, {"cnpj", QStringLiteral("55566677788")}}));
        QCOMPARE(answer.status, 500);
        QVERIFY2(!answer.body.contains("SEGREDO") && QString::fromUtf8(answer.body).contains(QStringLiteral("mais de um nome")),
                 answer.body.constData());
    }

    // The storage takes memos up to a size and paths (areas) up to a number, counted also across
    // a restart; past them a save is refused with the reason and nothing is stored.
    void storageLimits()
    {
        MemoFixture memo;
        memo.server.reset(); // one service per storage folder
        memo.server = std::make_unique<ServerProcess>(
            programPath(QStringLiteral("zel-memo")),
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), memo.storage,
                        QStringLiteral("--max-memo-kb"), QStringLiteral("4"), QStringLiteral("--max-memo-areas"), QStringLiteral("2")});
        HttpClient http;
        // Gives the server's own message for a 413, a text with the status for any other error,
        // and an empty string when the save went through. Each of the last two fails the
        // contains() checks below, so a wrong status cannot pass for the right refusal.
        auto refusal = [&](const QString &path, const QByteArray &content) {
            try {
                save(http, *memo.server, path, digits, content);
            } catch (const HttpError &error) {
                return http.lastStatus() == 413 ? error.message() : QStringLiteral("status %1").arg(http.lastStatus());
            }
            return QString();
        };
        QVERIFY2(refusal(QStringLiteral("A"), QByteArray(5000, 'x')).contains(QStringLiteral("O memo passa de 4 KB")),
                 qPrintable(refusal(QStringLiteral("A"), QByteArray(5000, 'x'))));
        // The refused save must not leave even an empty area behind, or refusals would use up the
        // number of areas.
        QCOMPARE(entries(memo.storage), QStringList());
        // The limit itself is still allowed: 4 KB is 4 * 1024 = 4096 bytes, and the memo has
        // exactly that many.
        QCOMPARE(save(http, *memo.server, QStringLiteral("A"), digits, QByteArray(4096, 'x')), QByteArray("Memo salvo."));
        QCOMPARE(save(http, *memo.server, QStringLiteral("B"), digits, accentedMemo()), QByteArray("Memo salvo."));
        QVERIFY(refusal(QStringLiteral("C"), accentedMemo()).contains(QStringLiteral("2 caminhos diferentes, o máximo")));
        // With both areas taken, a new document under a known path is still accepted: the limit
        // counts paths, not memos.
        QCOMPARE(save(http, *memo.server, QStringLiteral("A"), QStringLiteral("98765432100"), accentedMemo()),
                 QByteArray("Memo salvo."));
        QCOMPARE(entries(memo.storage).size(), 2);

        memo.server.reset();
        memo.server = std::make_unique<ServerProcess>(
            programPath(QStringLiteral("zel-memo")),
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), memo.storage,
                        QStringLiteral("--max-memo-areas"), QStringLiteral("2")});
        // This process has made no area itself, so the refusal can only come from counting the
        // folders that were already in the storage.
        QVERIFY(refusal(QStringLiteral("C"), accentedMemo()).contains(QStringLiteral("2 caminhos diferentes, o máximo")));
        QCOMPARE(load(http, *memo.server, QStringLiteral("B"), digits), accentedMemo());
    }

    // A document names a memo by at most 40 digits: more is refused before anything is made.
    void documentDigits_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("status");
        // The limit is inclusive: 40 digits are stored and 41 are the first to be refused.
        // Punctuation neither counts towards it nor hides digits from it.
        QTest::newRow("40 digits") << QString(40, u'7') << 200;
        QTest::newRow("41 digits") << QString(41, u'7') << 400;
        QTest::newRow("41 digits among punctuation") << QStringLiteral("11.222.333/0001-81.") + QString(28, u'9') << 400;
        QTest::newRow("a thousand digits") << QString(1000, u'1') << 400;
    }
    void documentDigits()
    {
        QFETCH(QString, document);
        QFETCH(int, status);
        MemoFixture memo;
        const RawAnswer answer = rawPost(memo.server->port(), "/rizividizaravire.exe/setmemo",
                                         EncodeFormBody({{"path", windowsPath}, {"cnpj", document}, {"memo", "{\\rtf1 x}"}}));
        QCOMPARE(answer.status, status);
        if (status == 400) {
            QCOMPARE(QString::fromUtf8(answer.body), QStringLiteral("O CPF/CNPJ informado tem dígitos demais."));
            QCOMPARE(entries(memo.storage), QStringList());
        }
    }

    // A FIFO or a device planted under a memo's or an area's name answers an error at once; the
    // service goes on serving (a FIFO without a writer used to hold the request for ever).
    void plantedSpecialFiles_data()
    {
        QTest::addColumn<QString>("kind");
        // True plants the special file where the area's folder belongs; false makes the folder and
        // plants the file in it under the memo's name.
        QTest::addColumn<bool>("asArea");
        QTest::newRow("FIFO as memo") << "fifo" << false;
        QTest::newRow("device as memo") << "device" << false;
        QTest::newRow("FIFO as area") << "fifo" << true;
    }
    void plantedSpecialFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, asArea);
        if (kind == QLatin1String("device") && geteuid() != 0)
            QSKIP("making a device node needs root");
        MemoFixture memo;
        HttpClient http;
        const QString otherArea = QStringLiteral("Y:\\Outra");
        // A normal memo in another area is stored beforehand. Loading it at the end shows that the
        // service still answers after meeting the planted file.
        save(http, *memo.server, otherArea, digits, accentedMemo());
        const QString area = memo.storage + u'/' + MemoAreaName(windowsPath);
        QString planted = area;
        if (!asArea) {
            // No save has gone to this path, so the test makes the area folder itself.
            QVERIFY(QDir().mkpath(area));
            planted = area + u'/' + digits + QStringLiteral(".rtf");
        }
        const QByteArray name = QFile::encodeName(planted);
        // An ordinary open for reading waits on a FIFO until someone writes, and /dev/zero yields
        // bytes without end. If the service opened and read whatever it found, the request below
        // would get no answer in either case.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0640), 0);
        else
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0640, makedev(1, 5)), 0); // /dev/zero
        const RawAnswer answer = rawPost(memo.server->port(), "/rizividizaravire.exe/getmemo",
                                         EncodeFormBody({{"path", windowsPath}, {"cnpj", digits}}));
        QCOMPARE(answer.status, 500);
        QVERIFY2(QString::fromUtf8(answer.body).contains(QStringLiteral("não")), answer.body.constData());
        QCOMPARE(load(http, *memo.server, otherArea, digits), accentedMemo());
    }

    void documentWithoutDigits_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QString>("document");
        for (const char *operation : {"getmemo", "setmemo"}) {
            QTest::addRow("%s empty", operation) << QByteArray(operation) << "";
            QTest::addRow("%s letters", operation) << QByteArray(operation) << "abc";
            QTest::addRow("%s punctuation", operation) << QByteArray(operation) << "../-./";
            // These are digits to Unicode, and QChar::isDigit would accept them. The row holds the
            // service to the ten ASCII digits, which are what it builds file names from.
            QTest::addRow("%s other digits", operation) << QByteArray(operation) << "١٢٣"; // not 0 to 9
        }
    }
    void documentWithoutDigits()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QString, document);
        MemoFixture memo;
        // Both operations get the same body. The load has no use for the memo field, but the
        // document is what must be refused in either case.
        const RawAnswer answer = rawPost(memo.server->port(), "/rizividizaravire.exe/" + operation,
                                         EncodeFormBody({{"path", windowsPath}, {"cnpj", document}, {"memo", "{\\rtf1 x}"}}));
        QCOMPARE(answer.status, 400);
        QCOMPARE(QString::fromUtf8(answer.body), QStringLiteral("O CPF/CNPJ informado não tem nenhum dígito."));
        QCOMPARE(entries(memo.storage), QStringList());
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray form = "Content-Type: application/x-www-form-urlencoded\r\n";
        // Builds a request that is right in every respect but the one a row changes: the length
        // always matches the body, and HTTP/1.0 needs no Host header. The status then belongs to
        // the fault being tested and not to the framing.
        auto post = [&](const QByteArray &path, const QByteArray &body, const QByteArray &type) {
            return "POST " + path + " HTTP/1.0\r\n" + type + "Content-Length: " + QByteArray::number(body.size())
                 + "\r\n\r\n" + body;
        };
        QTest::newRow("save without memo") << post("/rizividizaravire.exe/setmemo", "path=x&cnpj=123&", form) << 400
                                           << "falta o campo memo";
        QTest::newRow("load without path") << post("/rizividizaravire.exe/getmemo", "cnpj=123&", form) << 400
                                           << "falta o campo path";
        QTest::newRow("bad escape") << post("/rizividizaravire.exe/getmemo", "path=%ZZ&cnpj=123&", form) << 400
                                    << "malformado";
        // A document given twice is refused rather than settled by taking the first or the last,
        // since the two name different memos.
        QTest::newRow("field twice") << post("/rizividizaravire.exe/getmemo", "path=a&cnpj=1&cnpj=2&", form) << 400
                                     << "mais de uma vez";
        QTest::newRow("not a form") << post("/rizividizaravire.exe/getmemo", "{}", "Content-Type: application/json\r\n")
                                    << 400 << "formulário";
        QTest::newRow("GET") << QByteArray("GET /rizividizaravire.exe/getmemo HTTP/1.0\r\n\r\n") << 405 << "POST";
        QTest::newRow("other path") << post("/rizividizaravire.exe/delmemo", "path=x&cnpj=1&", form) << 404
                                    << "desconhecido";
    }
    void badRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, message);
        MemoFixture memo;
        const RawAnswer answer = rawExchange(memo.server->port(), request);
        QCOMPARE(answer.status, status);
        QVERIFY2(QString::fromUtf8(answer.body).contains(message), answer.body.constData());
        QCOMPARE(entries(memo.storage), QStringList());
    }

    void sizeLimit()
    {
        QTemporaryDir storage;
        ServerProcess server(programPath(QStringLiteral("zel-memo")),
                             {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storage.path(),
                              QStringLiteral("--max-request-kb"), QStringLiteral("64")});
        HttpClient http;
        QVERIFY_THROWS_EXCEPTION(HttpError, save(http, server, windowsPath, digits, QByteArray(70 * 1024, 'x')));
        QCOMPARE(http.lastStatus(), 413);
        // The limit is on the whole request body of 64 * 1024 = 65536 bytes. The memo takes 61440
        // of them, and since the letter x needs no escaping, the other fields and their names fit
        // easily in the remaining 4096.
        QCOMPARE(save(http, server, windowsPath, digits, QByteArray(60 * 1024, 'x')), QByteArray("Memo salvo."));
    }

    // Several clients at once, each saving and loading its own memo and all of them one shared
    // memo: every load is one whole version, and the own memos end as their last save.
    void concurrentClients()
    {
        MemoFixture memo;
        constexpr int clients = 8;
        constexpr int rounds = 30;
        const QString shared = QStringLiteral("99.999.999/0001-99");
        std::mutex mutex;
        QStringList faults;
        // The check macros of Qt Test only return from the function they stand in, so a failure
        // inside a worker would not end the test. The workers collect texts under the mutex
        // instead, and the test thread judges them after the joins.
        auto fault = [&](const QString &text) {
            std::lock_guard lock(mutex);
            faults << text;
        };
        std::vector<std::thread> threads;
        for (int client = 0; client < clients; ++client) {
            // The client number is copied because the loop goes on changing it. The rest is taken
            // by reference, which holds because the threads are joined before these locals go
            // away.
            threads.emplace_back([&, client] {
                try {
                    HttpClient http;
                    for (int round = 0; round < rounds; ++round) {
                        if (save(http, *memo.server, windowsPath, documentOf(client), versionedMemo(client, round)) != "Memo salvo.")
                            fault(QStringLiteral("client %1: save answered otherwise").arg(client));
                        // Nobody else writes this document, so the load must give exactly the
                        // version just saved, not merely a whole one.
                        if (load(http, *memo.server, windowsPath, documentOf(client)) != versionedMemo(client, round))
                            fault(QStringLiteral("client %1: own memo is not version %2").arg(client).arg(round));
                        save(http, *memo.server, windowsPath, shared, versionedMemo(client, round));
                        // Any client may have saved the shared memo in between, so whose version
                        // comes back is left open; only a memo that is no whole version counts as
                        // a fault.
                        if (versionOf(load(http, *memo.server, windowsPath, shared)).first < 0)
                            fault(QStringLiteral("client %1: the shared memo was torn").arg(client));
                    }
                } catch (const Error &error) {
                    // An exception that left the thread's function would end the whole test
                    // program, so it becomes one more fault.
                    fault(error.message());
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        HttpClient http;
        for (int client = 0; client < clients; ++client)
            QCOMPARE(load(http, *memo.server, windowsPath, documentOf(client)), versionedMemo(client, rounds - 1));
        const auto [client, version] = versionOf(load(http, *memo.server, windowsPath, shared));
        QVERIFY(client >= 0 && client < clients);
        QCOMPARE(version, rounds - 1); // every client's last shared save is its version rounds-1
        const QStringList files = entries(memo.storage + u'/' + MemoAreaName(windowsPath));
        // Eight memos of their own and the shared one make 9 files.
        QCOMPARE(files.size(), clients + 1); // no temporary file left behind
    }

    // The service killed while saves run: what is stored afterwards is one whole version.
    void killedDuringSave()
    {
        MemoFixture memo;
        for (int cycle = 0; cycle < 4; ++cycle) {
            // Both are shared with the writers and live only for this cycle, so every way out of
            // it has to join the threads first.
            std::atomic<int> saved{0};
            std::atomic<bool> done{false};
            std::vector<std::thread> writers;
            for (int writer = 0; writer < 4; ++writer) {
                writers.emplace_back([&, writer] {
                    HttpClient http;
                    // The bound keeps the cycles' versions apart: cycle 2 saves 200000 to 299999
                    // and can never reach the numbers of cycle 3.
                    for (int version = 0; !done && version < 100000; ++version) {
                        try {
                            save(http, *memo.server, windowsPath, digits, versionedMemo(writer, cycle * 100000 + version));
                            ++saved;
                        } catch (const Error &) {
                            return; // the service is gone
                        }
                    }
                });
            }
            // The kill comes first so that a writer in the middle of a save gets an error instead
            // of holding up the join; the flag stops one that is between two saves.
            const auto stopWriters = [&] {
                memo.server->kill();
                done = true;
                for (std::thread &writer : writers)
                    writer.join();
            };
            // Also when the wait fails: a joinable thread destroyed would end the test program.
            auto onFailure = qScopeGuard(stopWriters);
            // The kill waits for 3, 5, 7 and 9 finished saves in the four cycles. That way the
            // service dies at a different point each time, and there is always at least one whole
            // version to find.
            QTRY_VERIFY_WITH_TIMEOUT(saved >= 3 + cycle * 2, 30000);
            // Without the dismissal the guard would run once more at the end of the cycle, killing
            // the newly started service and joining threads that are already joined, which throws.
            onFailure.dismiss();
            stopWriters();

            // The writers use memo.server without a lock, so it may be replaced only now that they
            // have all been joined.
            memo.start();
            HttpClient http;
            const QByteArray stored = load(http, *memo.server, windowsPath, digits);
            const auto [writer, version] = versionOf(stored);
            QVERIFY2(writer >= 0, qPrintable(QStringLiteral("cycle %1: %2 bytes, not a whole version").arg(cycle).arg(stored.size())));
            // A lower number would be a memo from an earlier cycle, although saves of this one had
            // already been confirmed.
            QVERIFY(version >= cycle * 100000);
            // The next start swept what the killed one left half-written.
            QCOMPARE(entries(memo.storage + u'/' + MemoAreaName(windowsPath)), QStringList{digits + QStringLiteral(".rtf")});
        }
    }

    // A port already taken is an error at start, never a port shared with the other service.
    void portInUse()
    {
        MemoFixture memo;
        QTemporaryDir other;
        // The second service gets a folder of its own, so the port is the only thing it can fail
        // on.
        const ProgramRun second = runProgram(programPath(QStringLiteral("zel-memo")),
                                             {QStringLiteral("--port"), QString::number(memo.server->port()),
                                              QStringLiteral("--storage"), other.path()});
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(QString::fromUtf8(second.err).contains(QStringLiteral("Não foi possível escutar")), second.err.constData());
    }

    void oneServicePerFolder()
    {
        MemoFixture memo;
        // Here it is the other way round: port 0 rules out a clash of ports and leaves the folder
        // as the only reason to refuse.
        const ProgramRun second = runProgram(programPath(QStringLiteral("zel-memo")),
                                             {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), memo.storage});
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(QString::fromUtf8(second.err).contains(QStringLiteral("já está em uso")), second.err.constData());
    }

    // One line per request with its path and status; never the memo, the document or the path.
    void logLines()
    {
        MemoFixture memo;
        HttpClient http;
        const QString path = QStringLiteral("C:\\CaminhoSecreto");
        save(http, *memo.server, path, punctuated, QByteArray("{\\rtf1 SEGREDO-DO-MEMO}"));
        load(http, *memo.server, path, digits);
        // A refused request is logged as well, with its reason. The document is sent without any
        // digit to get that refusal.
        rawPost(memo.server->port(), "/rizividizaravire.exe/getmemo", "path=x&cnpj=abc&");
        // The log is read only after the process has ended, so the lines of the last request and
        // of the shutdown are in it.
        QCOMPARE(memo.server->stop(), 0);
        const QString log = QString::fromUtf8(memo.server->errorOutput());
        // The expected list does not follow the order of sending: the save went first and stands
        // last here.
        QCOMPARE(loggedRequests(log), (QStringList{
                                          QStringLiteral("POST /rizividizaravire.exe/getmemo 200 lido"),
                                          QStringLiteral("POST /rizividizaravire.exe/getmemo 400 cnpj-invalido"),
                                          QStringLiteral("POST /rizividizaravire.exe/setmemo 200 salvo"),
                                      }));
        QVERIFY(log.endsWith(QStringLiteral("zel-memo: parado\n")));
        // The document is looked for in both spellings, as plain digits and by the start of the
        // punctuated form, and the field names would betray a logged request body.
        for (const QString &secret : {QStringLiteral("SEGREDO"), digits, QStringLiteral("11.222"), QStringLiteral("CaminhoSecreto"),
                                      QStringLiteral("path="), QStringLiteral("cnpj=")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    void stopsCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopsCleanly()
    {
        QFETCH(int, signal);
        MemoFixture memo;
        HttpClient http;
        save(http, *memo.server, windowsPath, digits, accentedMemo());
        // Either signal must lead to an orderly end with exit code 0 and the closing log line; a
        // process simply ended by the signal would give neither.
        QCOMPARE(memo.server->stop(signal), 0);
        QVERIFY(memo.server->errorOutput().endsWith("zel-memo: parado\n"));
    }
};

// The guiless main runs the tests on a QCoreApplication, so no display is needed. The moc file is
// included because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestMemo)
#include "tst_memo.moc"
