// The client memo on the memo page: the exchanges' addresses and bodies, loads and saves
// through a real zel-memo (a plain-text memo, a refused connection, a service that never
// answers, a save after a failed load), loads and saves while the service is down, killed in
// the middle of its answer or answers damaged on the way (a relay in front of it), the font
// dialog and the close question.

#include "analysis/pages/ClientMemo.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/MemoPage.h"
#include "analysis/UAnalisePedido.h"
#include "app/ExceptionHandler.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/TextUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/http/HttpClient.h"
#include "platform/rtf/Rtf.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "platform/system/HostPaths.h"
#include "tests/analysis/support_analysis.h"
#include "tests/servers/support_servers.h"
#include "tests/support/demo/DemoDatabases.h"
#include "tests/support/Ports.h"
#include "tests/support/TcpRelay.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <csignal>

using namespace crivex;
using namespace crivex::test;

namespace {

// The client's document as the page shows it. Loads send its digits, 12345678000190, while saves
// send it with the punctuation, so the tests that save and load again also rely on the service
// filing both forms under one client.
const QString Punctuated = QStringLiteral("12.345.678/0001-90");

// "seg05.data" with the storage path, or none at all for a null text.
void setStoragePath(const QString &path)
{
    // The old file goes first, so a null path leaves no file behind, whatever an earlier test
    // wrote. An empty text that is not null would still write a record, with an empty path.
    const QString file = CacheFilePath(ZELConsts::MemoSettingsFile);
    QFile::remove(file);
    if (path.isNull())
        return;
    ClientDataSet data;
    data.addField(ZELConsts::CaminhoMemo, FieldType::String, 255);
    data.createDataSet();
    data.append();
    data.fieldByName(ZELConsts::CaminhoMemo).setValue(path);
    data.post();
    data.saveToFile(file);
}

// The text "(no file)" keeps a working file that cannot be opened apart from one that is there and
// empty, since the load tests expect an emptied file.
QByteArray workingFile()
{
    QFile file(QDir(HostFolder()).filePath(QStringLiteral("memo.rtf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(no file)");
}

// The storage stands before the server because the server's arguments read its path. Members are
// destroyed in reverse, so the process object goes before the directory it writes to.
struct MemoService {
    QTemporaryDir storage;
    ServerProcess server{programPath(QStringLiteral("zel-memo")),
                         {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storage.path()}};
};

// How the exchange breaks. Down stops the process and KilledMidAnswer kills it while it answers.
// The other three leave it running and damage only what the relay passes back.
enum class MemoFault { Down, KilledMidAnswer, Truncated, NeverEnds, Garbage };

const std::string garbagePage = "<html><body><h1>Acesso bloqueado</h1></body></html>";

// A real zel-memo behind a relay that damages its answers as a test asks.
struct FaultyMemoService {
    // One directory for the whole life of the struct: a service started again finds the memos its
    // predecessor stored, which is what stored() depends on.
    QTemporaryDir storage;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TcpRelay> relay;

    FaultyMemoService() { start(); }
    // The relay is made after the server because it needs the server's port. Both are new objects
    // on each call, so a damage set on the old relay goes with it, and a relay address read
    // earlier must be read again.
    void start()
    {
        server = std::make_unique<ServerProcess>(programPath(QStringLiteral("zel-memo")),
                                                 QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                             QStringLiteral("--storage"), storage.path()});
        relay = std::make_unique<TcpRelay>("127.0.0.1", server->port());
    }
    QString relayUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(relay->port()); }
    // The address the client uses from now on.
    QString apply(MemoFault fault)
    {
        // Copied now, so that the callback given to the relay holds a plain number and does not
        // reach into this struct when it runs.
        const qint64 pid = server->pid();
        switch (fault) {
        // The client is sent straight to the stopped server's own address. Through the relay it
        // would meet a listener that still accepts, not the refused connection this case is about.
        case MemoFault::Down:
            server->stop();
            return server->url();
        case MemoFault::KilledMidAnswer:
            // The same cut as for Truncated, with the kill added. SIGKILL cannot be caught, so the
            // service gets no chance to finish or tidy up.
            relay->setDamage(RelayDamage::cut(5, [pid] { ::kill(pid_t(pid), SIGKILL); }));
            break;
        case MemoFault::Truncated:
            relay->setDamage(RelayDamage::cut(5));
            break;
        case MemoFault::NeverEnds:
            relay->setDamage(RelayDamage::hold(5));
            break;
        case MemoFault::Garbage:
            // The page comes with status 200, so neither the connection nor the status betrays it:
            // the client has to judge the content itself.
            relay->setDamage(RelayDamage::replace(HttpAnswer(200, "text/html", garbagePage)));
            break;
        }
        return relayUrl();
    }
    // What the service holds for the client now, asked of a service started again on the same
    // storage (the one a test killed or stopped included).
    QByteArray stored()
    {
        // The old process and relay are gone before start() makes new ones, so no fault is left in
        // force. The question then goes to the server directly, past the new relay, and what comes
        // back is what the storage holds.
        server->stop();
        relay.reset();
        start();
        HttpClient http;
        return http.postForm(server->url() + QStringLiteral("/rizividizaravire.exe/getmemo"),
                             {{"path", QStringLiteral("memos")}, {"cnpj", QStringLiteral("12345678000190")}});
    }
};

// A window on the memo page of a client whose memo the service holds ("memo guardado", saved
// through the page); the page waits a second for an answer.
struct MemoWindow {
    // Declared before the form, which is built from it, and so also destroyed after it.
    Connections c;
    std::unique_ptr<TFormAnalise> form = bareWindow(c);
    QByteArray stored; // the memo as the service holds it

    // Leaves the page as after a good save: address, document and short timeouts are set first,
    // then the text is put in and saved by the button, so the stored memo has passed through the
    // page's own code. The service must outlive this window.
    explicit MemoWindow(FaultyMemoService &service)
    {
        c.support.KovaMultiTierProps().URL = service.relayUrl();
        form->ui().dadosPessoais->ui().LCnpj->setText(Punctuated);
        form->ui().memo->setTimeouts(MemoTimeouts{2000, 1000});
        form->ui().memo->ui().R1->setPlainText(QStringLiteral("memo guardado"));
        form->ui().memo->ui().BtSalvar->click();
        stored = service.stored();
        // Needed a second time: stored() has replaced the relay, and the address set above
        // belonged to the old one.
        c.support.KovaMultiTierProps().URL = service.relayUrl();
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, initTestCase() runs once before them all, and init() runs again before each
// row.
class TestClientMemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void requests_data();
    void requests();
    void roundTripThroughTheService();
    void storagePathOutsideTheCodePageIsRefused();
    void accentedStoragePathKeepsEarlierMemos();
    void plainTextMemoShownAsText();
    void failedLoads_data();
    void failedLoads();
    void saveAfterAFailedLoad_data();
    void saveAfterAFailedLoad();
    void loadFaults_data();
    void loadFaults();
    void saveFaults_data();
    void saveFaults();
    void fonts();
    void closeQuestion_data();
    void closeQuestion();
};

void TestClientMemo::initTestCase()
{
    WriteDemoIni(Demo().branches[0].name);
    // Without this handler the errors of a failed save would not reach the scripted dialogs and
    // the log that saveFaults() reads.
    InstallApplicationExceptionHandler();
}

void TestClientMemo::init()
{
    // Written again before each row, because some rows remove the file or replace its content. The
    // tests that post to the service themselves use the same "memos", or they would address
    // another folder than the page does.
    setStoragePath(QStringLiteral("memos"));
}

void TestClientMemo::requests_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("storagePath");
    QTest::addColumn<QString>("urlBase");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    // The form encoding of the RTF that requests() passes in. That text has a lone CR between its
    // two closing braces and no line end after the last; here both places read %0D%0A. A space
    // becomes +, and the apostrophe of \'e3 becomes %27.
    const QByteArray memo = "%7B%5Crtf1+%5Cb+N%5C%27e3O%7D%0D%0A%7D%0D%0A";
    // Port 1 needs no listener, since the requests are built and compared but not sent. D:\M
    // becomes D%3A%5CM, the document is cut to its digits, and the body keeps an & after its last
    // field.
    QTest::newRow("load: digits, drive path") << false << "D:\\M" << "http://127.0.0.1:1"
                                              << "http://127.0.0.1:1/rizividizaravire.exe/getmemo"
                                              << QByteArray("path=D%3A%5CM&cnpj=12345678000190&");
    // Unlike a load, a save sends the document as typed: the dots become %2E, the slash %2F and
    // the hyphen %2D.
    QTest::newRow("save: punctuated") << true << "D:\\M" << "http://127.0.0.1:1"
                                      << "http://127.0.0.1:1/rizividizaravire.exe/setmemo"
                                      << "path=D%3A%5CM&cnpj=12%2E345%2E678%2F0001%2D90&memo=" + memo + "&";
    // A missing file is no error: the path goes out empty. A file that is there without a record
    // is one, as failedLoads() shows.
    QTest::newRow("load without seg05.data") << false << QString() << "http://127.0.0.1:1"
                                             << "http://127.0.0.1:1/rizividizaravire.exe/getmemo"
                                             << QByteArray("path=&cnpj=12345678000190&");
    // The slash of the base must not be doubled in front of the service's path.
    QTest::newRow("URL base with a trailing slash") << true << QString() << "http://127.0.0.1:1/"
                                                    << "http://127.0.0.1:1/rizividizaravire.exe/setmemo"
                                                    << "path=&cnpj=12%2E345%2E678%2F0001%2D90&memo=" + memo + "&";
    // One byte per character, in the Windows code page.
    QTest::newRow("load: accents in the Windows code page")
        << false << QStringLiteral("C:\\Memórios\\SÃO PAULO €") << "http://127.0.0.1:1"
        << "http://127.0.0.1:1/rizividizaravire.exe/getmemo"
        << QByteArray("path=C%3A%5CMem%F3rios%5CS%C3O+PAULO+%80&cnpj=12345678000190&");
    // The á of Usuários is the single byte E1 in code page 1252, hence %E1. In UTF-8 it would be
    // two bytes, %C3%A1.
    QTest::newRow("save: accents in the Windows code page")
        << true << QStringLiteral("Usuários") << "http://127.0.0.1:1"
        << "http://127.0.0.1:1/rizividizaravire.exe/setmemo"
        << "path=Usu%E1rios&cnpj=12%2E345%2E678%2F0001%2D90&memo=" + memo + "&";
}

void TestClientMemo::requests()
{
    QFETCH(bool, save);
    QFETCH(QString, storagePath);
    QFETCH(QString, urlBase);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    // Overrides the path init() has just written. For the rows with a null path it removes the
    // file.
    setStoragePath(storagePath);
    TKovaIBDatabase support;
    support.KovaMultiTierProps().URL = urlBase;
    // Lines ended by LF, CR and CR LF all go as CR LF, the last one too.
    const MemoRequest request = save ? MemoSaveRequest(&support, Punctuated, "{\\rtf1 \\b N\\'e3O}\r}")
                                     : MemoLoadRequest(&support, Punctuated);
    QCOMPARE(request.url, url);
    QCOMPARE(request.body, body);
}

void TestClientMemo::storagePathOutsideTheCodePageIsRefused()
{
    // These characters have no byte in code page 1252. Putting a substitute in their place would
    // name a different folder, so both request builders throw instead.
    setStoragePath(QStringLiteral("C:\\备忘录"));
    TKovaIBDatabase support;
    support.KovaMultiTierProps().URL = QStringLiteral("http://127.0.0.1:1");
    QVERIFY_THROWS_EXCEPTION(Error, MemoLoadRequest(&support, Punctuated));
    QVERIFY_THROWS_EXCEPTION(Error, MemoSaveRequest(&support, Punctuated, "{\\rtf1 }"));
    // Nothing is sent and the editor keeps what it shows.
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("anotação"));
    // The same error does not escape from here: it comes back as the message, which must name the
    // code page so that the analyst can tell what is wrong with the path.
    const QString message = GetClientMemo(&support, Punctuated, &editor);
    QVERIFY2(message.startsWith(QStringLiteral("Memo não carregado: ")) && message.contains(QStringLiteral("1252")),
             qPrintable(message));
    QCOMPARE(editor.toPlainText(), QStringLiteral("anotação"));
}

void TestClientMemo::accentedStoragePathKeepsEarlierMemos()
{
    // A memo an earlier client saved with the path in UTF-8 is the one this client loads and
    // replaces with the path in the Windows code page.
    const QString path = QStringLiteral("C:\\Memórios\\São Paulo");
    setStoragePath(path);
    MemoService service;
    HttpClient earlier;
    // The plain HTTP client plays the earlier one. The service has to take both encodings of the
    // path for the same place, or the load below would not find "antigo".
    const QByteArray saved = earlier.postForm(service.server.url() + QStringLiteral("/rizividizaravire.exe/setmemo"),
                                              {{"path", path}, {"cnpj", Punctuated}, {"memo", QStringLiteral("{\\rtf1 antigo}")}});
    QCOMPARE(saved, QByteArray("Memo salvo."));
    TKovaIBDatabase support;
    support.KovaMultiTierProps().URL = service.server.url();
    QTextEdit editor;
    QCOMPARE(GetClientMemo(&support, Punctuated, &editor), QStringLiteral("Memo carregado"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("antigo"));
    editor.setPlainText(QStringLiteral("novo"));
    SetClientMemo(&support, Punctuated, &editor);
    // Read back the earlier client's way, by the UTF-8 path and the digits. Finding "novo" here
    // shows that the save replaced the old memo and did not start a second one beside it.
    const QByteArray loaded = earlier.postForm(service.server.url() + QStringLiteral("/rizividizaravire.exe/getmemo"),
                                               {{"path", path}, {"cnpj", DigitsOnly(Punctuated)}});
    QVERIFY2(loaded.contains("novo"), loaded.constData());
}

void TestClientMemo::roundTripThroughTheService()
{
    MemoService service;
    TKovaIBDatabase support;
    support.KovaMultiTierProps().URL = service.server.url();
    QTextEdit editor;
    QTextCursor cursor(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Cliente pontual, "));
    cursor.insertText(QStringLiteral("NÃO vender a prazo"), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("segunda linha"));

    const QString answer = SetClientMemo(&support, Punctuated, &editor);
    QVERIFY2(!answer.isEmpty(), "the service says nothing");
    // The save leaves the RTF in memo.rtf too, not only in the service.
    QVERIFY(workingFile().startsWith("{\\rtf1"));
    QTextEdit loaded;
    // Saved under the punctuated document, loaded by its digits.
    QCOMPARE(GetClientMemo(&support, Punctuated, &loaded), QStringLiteral("Memo carregado"));
    QCOMPARE(loaded.toPlainText(), QStringLiteral("Cliente pontual, NÃO vender a prazo\nsegunda linha"));
    QTextCursor at(loaded.document()->findBlockByNumber(0));
    // "Cliente pontual, " takes 17 characters, so the bold run starts at position 17. A cursor's
    // format is that of the character before it: at 20 this is the third bold one, the O of NÃO.
    at.setPosition(at.position() + 20);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
}

void TestClientMemo::plainTextMemoShownAsText()
{
    MemoService service;
    HttpClient http;
    // Posted directly because the page saves RTF: this is how a memo without any RTF gets into the
    // service. Its line ends are mixed on purpose, a lone CR and a lone LF.
    http.postForm(service.server.url() + QStringLiteral("/rizividizaravire.exe/setmemo"),
                  {{"path", QStringLiteral("memos")}, {"cnpj", Punctuated}, {"memo", QStringLiteral("pagar\rsó à vista\n")}});
    TKovaIBDatabase support;
    support.KovaMultiTierProps().URL = service.server.url();
    QTextEdit editor;
    QCOMPARE(GetClientMemo(&support, QStringLiteral("12345678000190"), &editor), QStringLiteral("Memo carregado"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("pagar\nsó à vista\n"));
    // The working file gets the text with both line ends as CR LF and in UTF-8: ó is C3 B3 and à
    // is C3 A0.
    QCOMPARE(workingFile(), QByteArray("pagar\r\ns\xc3\xb3 \xc3\xa0 vista\r\n"));
}

void TestClientMemo::failedLoads_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("emptied");
    // The expected flag separates two sorts of failure. Once the exchange is tried, the editor and
    // the working file are emptied. When the request cannot even be made, for want of a record or
    // an address, both stay as they were.
    QTest::newRow("refused connection") << 0 << true;
    QTest::newRow("service that never answers") << 1 << true;
    QTest::newRow("no record in seg05.data") << 2 << false;
    QTest::newRow("no URL base") << 3 << false;
}

void TestClientMemo::failedLoads()
{
    QFETCH(int, kind);
    QFETCH(bool, emptied);
    RefusingPort refusing;
    SilentListener silent;
    TKovaIBDatabase support;
    support.KovaMultiTierProps().URL = kind == 3 ? QString()
                                                 : QStringLiteral("http://127.0.0.1:%1").arg(kind == 1 ? silent.port() : refusing.port());
    // Replaces the file from init() with one that has the field but no record. The address is
    // still the refusing port, so an untouched editor proves that the load gave up before trying
    // to connect.
    if (kind == 2) {
        ClientDataSet data;
        data.addField(ZELConsts::CaminhoMemo, FieldType::String, 255);
        data.createDataSet();
        data.saveToFile(CacheFilePath(ZELConsts::MemoSettingsFile));
    }
    // Filled beforehand so that the two outcomes can be told apart: an emptied file against one
    // still holding "anterior".
    QFile old(QDir(HostFolder()).filePath(QStringLiteral("memo.rtf")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("anterior\r\n");
    old.close();
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("o que havia"));
    const QString message = GetClientMemo(&support, Punctuated, &editor, MemoTimeouts{2000, 1000});
    // The prefix is 20 characters long, so a size above 21 means that at least two characters of
    // reason follow it.
    QVERIFY2(message.startsWith(QStringLiteral("Memo não carregado: ")) && message.size() > 21, qPrintable(message));
    QCOMPARE(editor.toPlainText(), emptied ? QString() : QStringLiteral("o que havia"));
    QCOMPARE(workingFile(), emptied ? QByteArray() : QByteArray("anterior\r\n"));
}

// A question answered by the scripted dialogs once the action has run.
class ActOnQuestion final : public Dialogs {
public:
    // Takes over this thread's dialogs on construction and passes each call on to the scripted
    // ones. It holds them by reference, so they must be declared before it and outlive it.
    ActOnQuestion(ScriptedDialogs &answers, std::function<void()> action) : answers_(answers), action_(std::move(action))
    {
        installForThisThread(this);
    }
    // Clears the thread's dialogs and does not put the scripted ones back, so a test should not
    // count on those after this object is gone.
    ~ActOnQuestion() override { installForThisThread(nullptr); }
    void information(QWidget *parent, const QString &text) override { answers_.information(parent, text); }
    void error(QWidget *parent, const QString &text) override { answers_.error(parent, text); }
    void acknowledge(QWidget *parent, const QString &text) override { answers_.acknowledge(parent, text); }
    bool confirm(QWidget *parent, const QString &text) override
    {
        // The action comes before the answer is given, so whatever the caller does after the
        // question already sees the change.
        action_();
        return answers_.confirm(parent, text);
    }
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &initial) override
    {
        return answers_.inputText(parent, caption, prompt, initial);
    }
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override
    {
        return answers_.chooseFont(parent, initial);
    }
    std::optional<QString> saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                        const QStringList &filters) override
    {
        return answers_.saveFileName(parent, caption, suggested, filters);
    }

private:
    ScriptedDialogs &answers_;
    std::function<void()> action_;
};

void TestClientMemo::saveAfterAFailedLoad_data()
{
    QTest::addColumn<bool>("reloads");   // the service answers the load the save makes first
    QTest::addColumn<bool>("replace");   // the analyst's answer when that load fails too
    QTest::addColumn<QString>("stored"); // the client's memo afterwards
    // In this row no question is asked and the second column goes unused. The stored memo is
    // fetched first and the typed "novo" follows it on a line of its own, so neither text is lost.
    QTest::newRow("the stored memo comes first") << true << false << "memo de outro momento\nnovo";
    QTest::newRow("it cannot be loaded: the analyst replaces it") << false << true << "novo";
    QTest::newRow("it cannot be loaded: the analyst keeps it") << false << false << "memo de outro momento";
}

// After a failed load the editor holds only what is typed afterwards: a save never puts that in
// place of the stored memo without loading it first; when that load fails too, it asks.
void TestClientMemo::saveAfterAFailedLoad()
{
    QFETCH(bool, reloads);
    QFETCH(bool, replace);
    QFETCH(QString, stored);
    MemoService service;
    Connections c;
    auto form = bareWindow(c);
    form->ui().dadosPessoais->ui().LCnpj->setText(Punctuated);
    RefusingPort refusing;
    const MemoPage::Ui &page = form->ui().memo->ui();
    HttpClient http;
    // Put in the service past the page, so the page knows this memo only from the load that
    // follows.
    http.postForm(service.server.url() + QStringLiteral("/rizividizaravire.exe/setmemo"),
                  {{"path", QStringLiteral("memos")}, {"cnpj", Punctuated}, {"memo", QStringLiteral("memo de outro momento")}});
    c.support.KovaMultiTierProps().URL = service.server.url();
    page.BtAbrir->click();
    QCOMPARE(page.R1->toPlainText().trimmed(), QStringLiteral("memo de outro momento"));
    // The second load is made to fail after a good one. It empties the editor, and "novo" is then
    // all the editor holds: saved as it stands, it would wipe out the stored memo.
    c.support.KovaMultiTierProps().URL = QStringLiteral("http://127.0.0.1:%1").arg(refusing.port());
    page.BtAbrir->click();
    QVERIFY(page.LMsg->text().startsWith(QStringLiteral("Memo não carregado: ")));
    QCOMPARE(page.R1->toPlainText(), QString());
    QTest::keyClicks(page.R1, QStringLiteral("novo"));
    QCOMPARE(page.LMsg->text(), QStringLiteral("Memo modificado"));

    ScriptedDialogs dialogs;
    // The question comes after the save's own load failed on the refusing address; the save that
    // follows a Yes goes to the service.
    ActOnQuestion pointAtService(dialogs, [&] { c.support.KovaMultiTierProps().URL = service.server.url(); });
    // With the address put right before the click, the save's own load succeeds. Otherwise it
    // still points at the refusing port, and one answer is queued for the question that must
    // follow.
    if (reloads)
        c.support.KovaMultiTierProps().URL = service.server.url();
    else
        dialogs.queueConfirm(replace);
    page.BtSalvar->click();
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Confirm).size(), reloads ? 0 : 1);
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Error), QStringList());
    c.support.KovaMultiTierProps().URL = service.server.url();
    // The memo still counts as modified in one case, after the analyst's No, when nothing was
    // saved.
    QCOMPARE(page.LMsg->text() == QStringLiteral("Memo modificado"), !reloads && !replace);
    // Cleared so that the text compared below can only have come from the service.
    page.R1->clear();
    page.BtAbrir->click();
    QCOMPARE(page.LMsg->text(), QStringLiteral("Memo carregado"));
    QCOMPARE(page.R1->toPlainText().trimmed(), stored);
}

void TestClientMemo::loadFaults_data()
{
    QTest::addColumn<MemoFault>("fault");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("reason");
    // The reasons are fragments of the message the analyst reads. A killed service and a cut
    // answer share one, because from the client's side both are an answer that stops too early.
    const struct {
        const char *name;
        MemoFault fault;
        const char *reason;
    } faults[] = {
        {"service down", MemoFault::Down, "a conexão foi recusada"},
        {"killed in the middle of the answer", MemoFault::KilledMidAnswer, "a resposta chegou incompleta"},
        {"truncated answer", MemoFault::Truncated, "a resposta chegou incompleta"},
        {"answer that never ends", MemoFault::NeverEnds, "não respondeu a tempo"},
        {"a page instead of the memo", MemoFault::Garbage, "uma página que não é um memo"},
    };
    // Two rows for each fault, with and without typing, since typed text decides whether the
    // editor is emptied and whether closing asks.
    for (const auto &f : faults) {
        QTest::addRow("%s", f.name) << f.fault << false << QString::fromUtf8(f.reason);
        QTest::addRow("%s, after typing", f.name) << f.fault << true << QString::fromUtf8(f.reason);
    }
}

// "Abrir" while the service fails: the failure in LMsg and an empty working file, as always;
// the editor emptied, unless it held what the analyst typed: that stays, and closing still
// asks. A page that is no memo is such a failure, never shown as the memo. The stored memo is
// never touched.
void TestClientMemo::loadFaults()
{
    QFETCH(MemoFault, fault);
    QFETCH(bool, typed);
    QFETCH(QString, reason);
    FaultyMemoService service;
    MemoWindow window(service);
    Connections &c = window.c;
    auto &form = window.form;
    const MemoPage::Ui &page = form->ui().memo->ui();
    const QByteArray before = window.stored;
    // A good load comes first, so the failure below meets an editor with known content and no
    // unsaved change.
    page.BtAbrir->click();
    QCOMPARE(page.LMsg->text(), QStringLiteral("Memo carregado"));
    if (typed)
        QTest::keyClicks(page.R1, QStringLiteral("pagou em dia "));
    const QString inEditor = page.R1->toPlainText();

    // The address has to be taken from apply(), because for a stopped service it is not the
    // relay's.
    c.support.KovaMultiTierProps().URL = service.apply(fault);
    page.BtAbrir->click();
    QVERIFY2(page.LMsg->text().startsWith(QStringLiteral("Memo não carregado: ")) && page.LMsg->text().contains(reason),
             qPrintable(page.LMsg->text()));
    QCOMPARE(page.R1->toPlainText(), typed ? inEditor : QString());
    // Emptied in both variants, even when the typed text stays in the editor: the file follows the
    // failed load, not the editor.
    QCOMPARE(workingFile(), QByteArray());

    ScriptedDialogs dialogs;
    const bool asks = typed;
    // An answer is queued just for the rows that should ask. The No then keeps the window open,
    // which is why the visibility checked below equals the same flag.
    if (asks)
        dialogs.queueConfirm(false);
    form->show();
    form->ui().BtFechar->click();
    QCOMPARE(dialogs.texts(), asks ? QStringList{QStringLiteral("O memo não foi salvo. Continuar?")} : QStringList());
    QCOMPARE(form->isVisible(), asks);
    // Started again on the same storage, the service can be asked even after the rows that stopped
    // or killed it.
    QCOMPARE(service.stored(), before);
}

void TestClientMemo::saveFaults_data()
{
    QTest::addColumn<MemoFault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("reachedTheService");
    // The one row in which the request does not arrive, and so the one in which the stored memo
    // must be unchanged.
    QTest::newRow("service down") << MemoFault::Down << "a conexão foi recusada" << false;
    // The service stores the memo before it answers; only the answer is lost.
    QTest::newRow("killed in the middle of the answer") << MemoFault::KilledMidAnswer << "a resposta chegou incompleta" << true;
    QTest::newRow("truncated answer") << MemoFault::Truncated << "a resposta chegou incompleta" << true;
    QTest::newRow("answer that never ends") << MemoFault::NeverEnds << "não respondeu a tempo" << true;
    // The relay swaps the answer after the request has gone through, so the memo is stored
    // although the page has to report a failure.
    QTest::newRow("a page instead of the answer") << MemoFault::Garbage << "não confirmou que salvou o memo" << true;
}

// "Salvar" while the service fails: the error reaches the analyst through the application's
// handler, and the editor, "Memo modificado" and the close question stay; the working file holds
// the memo as RTF. An answer that is not the service's confirmation is such a failure.
void TestClientMemo::saveFaults()
{
    QFETCH(MemoFault, fault);
    QFETCH(QString, reason);
    QFETCH(bool, reachedTheService);
    FaultyMemoService service;
    MemoWindow window(service);
    Connections &c = window.c;
    auto &form = window.form;
    const MemoPage::Ui &page = form->ui().memo->ui();
    const QByteArray before = window.stored;
    // Typed after the window's own save, so the memo counts as modified again and its new text can
    // be told from the stored one.
    QTest::keyClicks(page.R1, QStringLiteral("pagou em dia "));
    const QString inEditor = page.R1->toPlainText();

    c.support.KovaMultiTierProps().URL = service.apply(fault);
    ScriptedDialogs dialogs;
    page.BtSalvar->click();
    QCOMPARE(page.R1->toPlainText(), inEditor);
    // The file holds the new text even with the service down, so writing it does not depend on an
    // answer. The typed words are plain ASCII, which RTF leaves readable, so a simple search finds
    // them.
    QVERIFY(workingFile().startsWith("{\\rtf1"));
    QVERIFY(workingFile().contains("pagou em dia"));
    {
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY2(dialogs.lastText().contains(reason), qPrintable(dialogs.lastText()));
        QFile log(QDir(HostFolder()).filePath(QStringLiteral("ZELError.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(reason));
        QCOMPARE(page.LMsg->text(), QStringLiteral("Memo modificado"));
        // A label's default format would render text that looks like HTML, and one of these rows
        // brings back a page.
        QCOMPARE(page.LMsg->textFormat(), Qt::PlainText);
        dialogs.queueConfirm(false);
        form->show();
        form->ui().BtFechar->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("O memo não foi salvo. Continuar?"));
        QVERIFY(form->isVisible());
    }
    // Asked last, because stored() replaces the server and the relay and so ends the fault under
    // test.
    const QByteArray after = service.stored();
    QCOMPARE(after.contains("pagou em dia"), reachedTheService);
    if (!reachedTheService)
        QCOMPARE(after, before);
}

void TestClientMemo::fonts()
{
    Connections c;
    auto form = bareWindow(c);
    const MemoPage::Ui &page = form->ui().memo->ui();
    page.R1->setPlainText(QStringLiteral("vermelho"));
    // The whole text is selected first, so the chosen font has characters to apply to.
    QTextCursor all(page.R1->document());
    all.select(QTextCursor::Document);
    page.R1->setTextCursor(all);
    ScriptedDialogs dialogs;
    QFont chosen(QStringLiteral("Courier New"), 14);
    chosen.setItalic(true);
    // Two answers for the two clicks: a font with its colour, then a cancelled dialog. The checks
    // on the text come after both, so they also show that cancelling undoes nothing.
    dialogs.queueFont(FontChoice{chosen, QColor(255, 0, 0)});
    dialogs.queueFont(std::nullopt);
    page.BtFontes->click();
    page.BtFontes->click();
    // What each dialog was opened with. The first starts from the defaults and the editor's own
    // text colour, the second from the font and colour just applied to the selection.
    QCOMPARE(dialogs.fontInitials().size(), size_t(2));
    QCOMPARE(dialogs.fontInitials()[0].font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(dialogs.fontInitials()[0].font.pointSize(), 8);
    QCOMPARE(dialogs.fontInitials()[0].colour, page.R1->palette().color(QPalette::WindowText));
    QCOMPARE(dialogs.fontInitials()[1].font.family(), QStringLiteral("Courier New"));
    QCOMPARE(dialogs.fontInitials()[1].colour, QColor(255, 0, 0));
    QTextCursor inside(page.R1->document());
    // The format read is that of the character before position 3, the r of "vermelho", well inside
    // the changed text.
    inside.setPosition(3);
    QCOMPARE(inside.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    QCOMPARE(inside.charFormat().fontPointSize(), 14.0);
    QVERIFY(inside.charFormat().fontItalic());
    QCOMPARE(inside.charFormat().foreground().color(), QColor(255, 0, 0));
    // The colour is the memo's: it goes into the RTF the service stores.
    QVERIFY(writeRtf(*page.R1->document()).contains("\\red255\\green0\\blue0"));
}

void TestClientMemo::closeQuestion_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Fechar") << "Fechar";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close";
    // Not a key or button of its own here: any value other than the three above ends in accept().
    QTest::newRow("Apto") << "Apto";
}

void TestClientMemo::closeQuestion()
{
    QFETCH(QString, way);
    MemoService service;
    Connections c;
    c.support.KovaMultiTierProps().URL = service.server.url();
    auto form = bareWindow(c);
    form->ui().dadosPessoais->ui().LCnpj->setText(Punctuated);
    const MemoPage::Ui &page = form->ui().memo->ui();
    form->show();
    // The ways out of the window take different routes, a button, the Escape key, close() and
    // accept(), and each must put the same question.
    auto close = [&] {
        if (way == QStringLiteral("Fechar"))
            form->ui().BtFechar->click();
        else if (way == QStringLiteral("Esc"))
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else if (way == QStringLiteral("close"))
            form->close();
        else
            form->accept(); // what the decision buttons end with
    };
    ScriptedDialogs dialogs;
    QTest::keyClicks(page.R1, QStringLiteral("devendo"));
    // First round: a No keeps the window open and the text unsaved.
    dialogs.queueConfirm(false);
    close();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("O memo não foi salvo. Continuar?")});
    QVERIFY(form->isVisible());

    // Saved, the window closes without asking: an unanswered question would stop the test.
    page.BtSalvar->click();
    // Second round: no answer is queued, and the count of texts stays at 1.
    close();
    QVERIFY(!form->isVisible());
    QCOMPARE(dialogs.texts().size(), 1);

    // Third round, on the same window shown again: one more character makes the memo modified once
    // more, and a Yes lets it close without saving.
    form->show();
    QTest::keyClicks(page.R1, QStringLiteral("!"));
    dialogs.queueConfirm(true);
    close();
    QVERIFY(!form->isVisible());
}

QTEST_MAIN(TestClientMemo)
#include "tst_clientmemo.moc"
