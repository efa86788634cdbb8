// CallProc's steps inside the test program, where the window and its connections can be looked
// at: what the main and support databases get, the failures and what is left of them, the
// close, the ini readers and the host notification.

#include "app/HostContract.h"
#include "data/BranchList.h"
#include "data/HostIni.h"
#include "orders/UCrivex.h"
#include "platform/system/Dialogs.h"
#include "platform/system/IniFile.h"
#include "plugin/Crivex.h"
#include "support_host.h"
#include "tests/support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace crivex;
using namespace crivex::test;

namespace {

// Arguments that open the demo world without error; a test then changes just the field it is
// about. The caller keeps the host and the parent alive.
CallProcArguments arguments(const DemoHost &host, QWidget *parent, qint32 id = 5)
{
    CallProcArguments args;
    args.caption = QStringLiteral("Análise");
    args.parent = parent;
    args.pluginId = id;
    args.database = host.mainDatabase();
    args.userName = QStringLiteral("SYSDBA");
    args.password = QStringLiteral("senha secreta");
    return args;
}

// Carries out the deletions that deleteLater() has put off. The tests run no event loop that would
// do it, and sending this event type explicitly delivers it at once, for all objects.
void releaseDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An ini file of the test's own, named by ZEL_INI while the object lives.
class ScopedIni {
public:
    explicit ScopedIni(const QByteArray &content)
        : path_(dir_.filePath(QStringLiteral("ZEL.ini"))), env_("ZEL_INI", path_.toUtf8())
    {
        // A null array means that no file is made, though ZEL_INI still names one. An empty but
        // not null array would make an empty file.
        if (!content.isNull()) {
            QFile file(path_);
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
        }
    }
    // Replaces the whole content, so keys of the former text are gone.
    void write(const QByteArray &content) const
    {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

private:
    // The order of these three matters: path_ is built from dir_ and env_ from path_, and members
    // are initialised as declared. On destruction env_ goes first, before the folder is deleted.
    QTemporaryDir dir_;
    QString path_;
    ScopedEnv env_;
};

} // namespace

// Opens the order list with OpenOrderList() and compares the window, its two connections, the
// dialogs and the recorded host calls. The tests share hostCalls() and the current window, so
// init() empties the record and cleanup() insists that no window is left; a test's windows must go
// with its parent widget at the latest.
class TestCallProc : public QObject {
    Q_OBJECT

private slots:
    // The record belongs to the whole program and tests compare it in full, so calls from an
    // earlier row would make them fail.
    void init() { hostCalls().clear(); }
    void cleanup();

    void refitWithoutWindow();
    void opensWithTheHostsCredentials_data();
    void opensWithTheHostsCredentials();
    void failures_data();
    void failures();
    void closingTellsTheHost();
    void parentGoingAwayTellsTheHost();
    void secondCallProcTakesOver();
    void iniReaders_data();
    void iniReaders();
    void iniReadEveryTime();
    void hostNotification();
    void wideTexts();
};

void TestCallProc::cleanup()
{
    // Pending deletions come first, so a window found afterwards was really left behind and isn't
    // just waiting to be deleted.
    releaseDeferred();
    QVERIFY(!CurrentOrderList());
}

void TestCallProc::refitWithoutWindow()
{
    // With no window open, this must neither make one nor call the host.
    RefitOrderList();
    QVERIFY(!CurrentOrderList());
    QCOMPARE(describe(hostCalls()), QString());
}

void TestCallProc::opensWithTheHostsCredentials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // The password holds an equals sign of its own, which must not cut the value in the
    // "password=" line.
    QTest::newRow("user and password") << QStringLiteral("SYSDBA") << QStringLiteral("s3nha & espaço=ok");
    // The lines are written all the same; the connection decides what an empty value means.
    QTest::newRow("empty user and password") << QString() << QString();
}

void TestCallProc::opensWithTheHostsCredentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    DemoHost host;
    ScriptedDialogs dialogs;
    // Declared after the host and so destroyed before it: the window, a child of this widget, goes
    // before the demo folder with its databases is deleted.
    QWidget parent;
    parent.resize(1024, 640);
    parent.show();

    CallProcArguments args = arguments(host, &parent, 9);
    args.userName = user;
    args.password = password;
    OpenOrderList(args);

    QCOMPARE(dialogs.texts(), QStringList());
    TFormPrincipal *window = CurrentOrderList();
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), &parent);
    QCOMPARE(window->windowTitle(), QStringLiteral("Análise"));
    QVERIFY(window->isVisible());
    // The window fills its parent: rect() starts at 0,0, so 1024 by 640 is expected at that
    // corner.
    QCOMPARE(window->geometry(), parent.rect());
    QCOMPARE(CurrentPluginId(), 9);
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(9)"));

    // Both databases must get these same two lines in this order. An empty user still gives the
    // line "user_name=".
    const QStringList params{QStringLiteral("user_name=") + user, QStringLiteral("password=") + password};
    QVERIFY(window->AIBZEL.Connected());
    QCOMPARE(window->AIBZEL.DatabaseName(), host.mainDatabase());
    QCOMPARE(window->AIBZEL.Params(), params);
    QVERIFY(window->DBSuporte.Connected());
    QCOMPARE(window->DBSuporte.DatabaseName(), host.demo().supportDatabase);
    QCOMPARE(window->DBSuporte.Params(), params);

    window->close();
    // Closing ends the connection at once. The window object still exists, as its deletion is put
    // off, so it can be asked here.
    QVERIFY(!window->AIBZEL.Connected());
}

void TestCallProc::failures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("lead"); // how the message begins
    QTest::addColumn<QString>("names"); // what the message names
    const QString support = QStringLiteral("Não foi possível conectar ao banco de suporte.\n");
    // A missing cache file gives a closed data set; moving in it fails with the data set's words.
    QTest::newRow("branch cache missing") << QStringLiteral("seg07")
                                          << QStringLiteral("Operação não permitida: o conjunto de dados está fechado")
                                          << QString();
    QTest::newRow("support database unreachable") << QStringLiteral("support") << support + "I/O error" << QStringLiteral("sumiu.fdb");
    QTest::newRow("default support server unreachable") << QStringLiteral("default-support") << support << QString();
    QTest::newRow("main database missing") << QStringLiteral("main") << QString() << QStringLiteral("nao-existe.fdb");
}

void TestCallProc::failures()
{
    QFETCH(QString, failure);
    QFETCH(QString, lead);
    QFETCH(QString, names);
    DemoHost host;
    ScriptedDialogs dialogs;
    QWidget parent;
    CallProcArguments args = arguments(host, &parent, 3);
    if (failure == QLatin1String("seg07")) {
        // Checked, because a file that wasn't there to remove would leave the row with no failure
        // to provoke.
        QVERIFY(QFile::remove(host.cacheFile(QStringLiteral("seg07.data"))));
    } else if (failure == QLatin1String("support")) {
        host.setIniValues({{QStringLiteral("DBSuporte"), host.demo().outDir + QStringLiteral("/sumiu.fdb")}});
    } else if (failure == QLatin1String("default-support")) {
        // No DBSuporte: the installation's support server, here a port nobody listens on.
        host.removeIniValue(QStringLiteral("DBSuporte"));
        host.setIniValues({{QStringLiteral("DBSuporteServidor"), QStringLiteral("127.0.0.1/1")}});
        // Makes sure that the default path is in use before opening: the server from the ini, a
        // colon and the fixed file path. Otherwise the failure could come from some other
        // database.
        QCOMPARE(ReadSupportDatabasePath(), QStringLiteral("127.0.0.1/1:D:\\ZEL\\Dados\\ZELSUPORTE.FDB"));
    } else {
        // The ini is left alone, so the support database stays reachable and the failure belongs
        // to the main one.
        args.database = host.demo().outDir + QStringLiteral("/nao-existe.fdb");
    }

    OpenOrderList(args);

    const QStringList shown = dialogs.texts(ScriptedDialogs::Kind::Information);
    QCOMPARE(shown.size(), 1);
    // Counts dialogs of all kinds, so together with the line above it rules out a second dialog of
    // another kind.
    QCOMPARE(dialogs.shown().size(), size_t(1));
    QVERIFY(!shown.first().isEmpty());
    // An empty lead or name matches any text. The main database row therefore fixes only the file
    // name, and the default support row only the beginning.
    QVERIFY2(shown.first().startsWith(lead), qPrintable(shown.first()));
    QVERIFY2(shown.first().contains(names), qPrintable(shown.first()));
    QVERIFY(!shown.first().contains(args.password));
    // Released at once, and the host heard of the close as it heard of the open.
    QVERIFY(!CurrentOrderList());
    // Looks among the parent's children as well, since a window could be current no longer and
    // still exist. Deferred deletions haven't been run here, so the window must already be
    // deleted.
    QCOMPARE(parent.findChildren<TFormPrincipal *>().size(), 0);
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(3) ResetLibOpen(3)"));
    // A failure told in a dialog must not also leave an error log in the host's folder.
    QVERIFY(!QFile::exists(host.hostFolder() + QStringLiteral("/ZELError.log")));
}

void TestCallProc::closingTellsTheHost()
{
    DemoHost host;
    ScriptedDialogs dialogs;
    QWidget parent;
    parent.show();
    OpenOrderList(arguments(host, &parent, 11));
    // A QPointer turns null when the window is deleted, which lets the test see the moment of
    // deletion.
    QPointer<TFormPrincipal> window = CurrentOrderList();
    QVERIFY(window);

    QVERIFY(window->close());
    // The host is told during close() itself, before the window is deleted.
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(11) ResetLibOpen(11)"));
    QVERIFY(!window->AIBZEL.Connected());
    releaseDeferred();
    QVERIFY(window.isNull());
    // Deleting the closed window must not tell the host a second time.
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(11) ResetLibOpen(11)"));
}

void TestCallProc::parentGoingAwayTellsTheHost()
{
    DemoHost host;
    ScriptedDialogs dialogs;
    auto parent = std::make_unique<QWidget>();
    OpenOrderList(arguments(host, parent.get(), 12));
    QVERIFY(CurrentOrderList());
    // Deletes the window as a child, without any close() from the test. The host must hear of it
    // all the same, exactly once.
    parent.reset();
    QVERIFY(!CurrentOrderList());
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(12) ResetLibOpen(12)"));
}

void TestCallProc::secondCallProcTakesOver()
{
    DemoHost host;
    ScriptedDialogs dialogs;
    QWidget parent;
    parent.resize(700, 400);
    parent.show();
    OpenOrderList(arguments(host, &parent, 1));
    QPointer<TFormPrincipal> first = CurrentOrderList();
    OpenOrderList(arguments(host, &parent, 2));
    QPointer<TFormPrincipal> second = CurrentOrderList();
    // Opening the second window neither closes nor deletes the first; it only takes its place as
    // the current one.
    QVERIFY(first && second && first != second);
    QCOMPARE(CurrentPluginId(), 2);

    // Each window tells the host of its own close with the id it was opened with.
    first->close();
    second->close();
    // The current id is already 2 when the first window closes, so a window that used it instead
    // of its own would give ResetLibOpen(2) twice.
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(1) SetLibOpen(2) ResetLibOpen(1) ResetLibOpen(2)"));
}

void TestCallProc::iniReaders_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("support");
    const QString defaultSupport = QStringLiteral("localhost:D:\\ZEL\\Dados\\ZELSUPORTE.FDB");
    // The default QByteArray is null, so ScopedIni makes no file and both readers must fall back
    // on their defaults.
    QTest::newRow("no ini file") << QByteArray() << QStringLiteral("VORMEK") << defaultSupport;
    QTest::newRow("keys absent") << QByteArray("[General]\nURLBase=http://x\n") << QStringLiteral("VORMEK") << defaultSupport;
    // A DBSuporte value is taken whole, with no server or path added to it.
    QTest::newRow("keys set") << QByteArray("[General]\nStoreDefault=TAPIRAI\nDBSuporte=srv:/dados/suporte.fdb\n")
                              << QStringLiteral("TAPIRAI") << QStringLiteral("srv:/dados/suporte.fdb");
    // Section and key names match in any case, while the value keeps its own: "vormek" isn't
    // turned into "VORMEK". The server replaces only the part before the colon in the default
    // path.
    QTest::newRow("support server of the installation")
        << QByteArray("[general]\nstoredefault=vormek\nDBSuporteServidor=10.0.0.5\n") << QStringLiteral("vormek")
        << QStringLiteral("10.0.0.5:D:\\ZEL\\Dados\\ZELSUPORTE.FDB");
    // The same keys under another section must have no effect.
    QTest::newRow("other section only") << QByteArray("[Host]\nStoreDefault=X\nDBSuporte=y\n") << QStringLiteral("VORMEK")
                                        << defaultSupport;
}

void TestCallProc::iniReaders()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, store);
    QFETCH(QString, support);
    // Must exist before the readers are called, as it sets the variable that leads them to the
    // file.
    ScopedIni file(ini);
    QCOMPARE(ReadStoreDefault(), store);
    QCOMPARE(ReadSupportDatabasePath(), support);
}

void TestCallProc::iniReadEveryTime()
{
    ScopedIni file(QByteArray("[General]\nStoreDefault=CD1\n"));
    QCOMPARE(ReadStoreDefault(), QStringLiteral("CD1"));
    // Same path, new content: a value remembered from the first reading would still give CD1.
    file.write("[General]\nStoreDefault=CD2\n");
    QCOMPARE(ReadStoreDefault(), QStringLiteral("CD2"));
}

void TestCallProc::hostNotification()
{
    // The entry is chosen by its name and the id is passed on unchanged, a negative one included.
    NotifyHost("SetLibOpen", 77);
    NotifyHost("ResetLibOpen", -1);
    // A host without the entry is simply not told.
    NotifyHost("NoSuchEntry", 5);
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(77) ResetLibOpen(-1)"));
}

void TestCallProc::wideTexts()
{
    char16_t *slot = nullptr;
    StoreWideText(&slot, u"Força de Vendas");
    QCOMPARE(QString::fromUtf16(slot), QStringLiteral("Força de Vendas"));
    // The slot now holds the first text. An empty text must give a string with just its
    // terminator, not a null pointer.
    StoreWideText(&slot, u"");
    QVERIFY(slot);
    QCOMPARE(slot[0], u'\0');
    // The text belongs to whoever holds the slot and is released with free(), so StoreWideText()
    // must allocate it with malloc() or its kin.
    std::free(slot);
    // A null slot address must be accepted without a crash; there is no result to compare.
    StoreWideText(nullptr, u"nada");
    QCOMPARE(TextArgument(nullptr), QString());
    QCOMPARE(TextArgument("Análise"), QStringLiteral("Análise"));
}

QTEST_MAIN(TestCallProc)
#include "tst_callproc.moc"
