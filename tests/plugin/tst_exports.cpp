// The library as a host sees it: loaded with dlopen, its six exports called by name, the
// notifications arriving at the host's own exports, failures shown in real message boxes.

#include "plugin/CrivexExports.h"
#include "support_host.h"
#include "tests/servers/support_servers.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

using namespace crivex;
using namespace crivex::test;

namespace {

const char *const testPassword = "s3nha-que-nao-aparece";

struct Exports {
    CrivexTextFunction description = nullptr;
    CrivexTextFunction category = nullptr;
    CrivexIconFunction selectIcon = nullptr;
    CrivexIconFunction categoryIcon = nullptr;
    CrivexNewPositionFunction newPosition = nullptr;
    CrivexCallProcFunction callProc = nullptr;
};

QList<QWidget *> childWindows(const QWidget &parent)
{
    return parent.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void releaseDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestExports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { hostCalls().clear(); }

    void newPositionBeforeAnyCallProc();
    void texts_data();
    void texts();
    void icons();
    void callProcOpensInsideTheHostWindow_data();
    void callProcOpensInsideTheHostWindow();
    void failingCallProc_data();
    void failingCallProc();

private:
    CrivexTextFunction textExport(const QString &name) const;

    void *library_ = nullptr;
    Exports exports_;
};

void TestExports::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    library_ = dlopen(CRIVEX_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library_, dlerror());
    exports_.description = reinterpret_cast<CrivexTextFunction>(dlsym(library_, "Description"));
    exports_.category = reinterpret_cast<CrivexTextFunction>(dlsym(library_, "Category"));
    exports_.selectIcon = reinterpret_cast<CrivexIconFunction>(dlsym(library_, "SelectIcon"));
    exports_.categoryIcon = reinterpret_cast<CrivexIconFunction>(dlsym(library_, "CategoryIcon"));
    exports_.newPosition = reinterpret_cast<CrivexNewPositionFunction>(dlsym(library_, "NewPosition"));
    exports_.callProc = reinterpret_cast<CrivexCallProcFunction>(dlsym(library_, "CallProc"));
    QVERIFY(exports_.description && exports_.category && exports_.selectIcon && exports_.categoryIcon
            && exports_.newPosition && exports_.callProc);
    // Nothing but the six exports is visible: the library's own classes cannot clash with a
    // host built from the same libraries.
    QVERIFY(!dlsym(library_, "_ZN6crivex13OpenOrderListERKNS_17CallProcArgumentsE"));
    QVERIFY(!dlsym(library_, "_ZN6crivex7Dialogs7currentEv"));
}

CrivexTextFunction TestExports::textExport(const QString &name) const
{
    return name == QLatin1String("Description") ? exports_.description : exports_.category;
}

// Must run before any CallProc of this program.
void TestExports::newPositionBeforeAnyCallProc()
{
    const qsizetype windows = QApplication::topLevelWidgets().size();
    exports_.newPosition();
    exports_.newPosition();
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QCOMPARE(describe(hostCalls()), QString());
    // The plug-in has started: dates and numbers take the Brazilian separators from here on.
    QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
}

void TestExports::texts_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Description") << QStringLiteral("Description") << QStringLiteral("Análise");
    QTest::newRow("Category") << QStringLiteral("Category") << QStringLiteral("Força de Vendas");
}

void TestExports::texts()
{
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    const CrivexTextFunction function = textExport(entry);

    char16_t *slot = nullptr;
    function(&slot);
    QVERIFY(slot);
    QCOMPARE(QString::fromUtf16(slot), expected);
    QCOMPARE(slot[expected.size()], u'\0');

    // A slot that already holds a result gets the new one in its place.
    function(&slot);
    QCOMPARE(QString::fromUtf16(slot), expected);
    std::free(slot);

    function(nullptr); // no slot: nothing to write, nothing breaks
}

void TestExports::icons()
{
    QCOMPARE(exports_.selectIcon(), 27);
    QCOMPARE(exports_.categoryIcon(), 7);
}

void TestExports::callProcOpensInsideTheHostWindow_data()
{
    // The fourth and the eighth arguments mean nothing.
    QTest::addColumn<int>("reserved");
    QTest::addColumn<QByteArray>("reservedText");
    QTest::newRow("zero and empty") << 0 << QByteArray("");
    QTest::newRow("anything") << -987654 << QByteArray("qualquer coisa: \xE2\x98\x83");
}

void TestExports::callProcOpensInsideTheHostWindow()
{
    QFETCH(int, reserved);
    QFETCH(QByteArray, reservedText);
    DemoHost host;
    MessageBoxAnswerer boxes;
    QWidget hostWindow;
    hostWindow.resize(900, 600);
    hostWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hostWindow));

    const QByteArray caption = QStringLiteral("Análise de Pedidos").toUtf8();
    exports_.callProc(caption.constData(), &hostWindow, 42, reserved, host.mainDatabase().toUtf8().constData(),
                      "SYSDBA", testPassword, reservedText.constData());

    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(42)"));
    const QList<QWidget *> windows = childWindows(hostWindow);
    QCOMPARE(windows.size(), 1);
    QWidget *pluginWindow = windows.first();
    QCOMPARE(pluginWindow->windowTitle(), QStringLiteral("Análise de Pedidos"));
    QVERIFY(pluginWindow->isVisible());
    QCOMPARE(pluginWindow->geometry(), hostWindow.rect());

    // The host resized its window and asks the plug-in to fill it again.
    hostWindow.resize(1100, 700);
    QCoreApplication::processEvents();
    exports_.newPosition();
    QVERIFY(pluginWindow->isVisible());
    QCOMPARE(pluginWindow->geometry(), hostWindow.rect());

    QPointer<QWidget> watched = pluginWindow;
    QVERIFY(pluginWindow->close());
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(42) ResetLibOpen(42)"));
    releaseDeferred();
    QVERIFY(watched.isNull());
    exports_.newPosition(); // the window is gone: nothing to re-fit
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(42) ResetLibOpen(42)"));
}

void TestExports::failingCallProc_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("lead");  // how the box's text begins
    QTest::addColumn<QString>("names"); // what it names after that
    const QString support = QStringLiteral("Não foi possível conectar ao banco de suporte.\n");
    QTest::newRow("branch cache missing") << QStringLiteral("seg07")
                                          << QStringLiteral("Operação não permitida: o conjunto de dados está fechado")
                                          << QString();
    QTest::newRow("support database unreachable") << QStringLiteral("support") << support + "I/O error"
                                                  << QStringLiteral("sumiu/support.fdb");
    // The support database of a real server: the server down, the file missing on a running one.
    QTest::newRow("support server down") << QStringLiteral("support-server-down")
                                         << support + "Unable to complete network request to host"
                                         << QStringLiteral("127.0.0.1");
    QTest::newRow("support database missing on the server")
        << QStringLiteral("support-missing-on-server") << support + "I/O error" << QStringLiteral("sumiu.fdb");
    QTest::newRow("main database missing") << QStringLiteral("main") << QString() << QStringLiteral("nao-existe.fdb");
}

void TestExports::failingCallProc()
{
    QFETCH(QString, failure);
    QFETCH(QString, lead);
    QFETCH(QString, names);
    DemoHost host;
    QString database = host.mainDatabase();
    // The embedded databases take any password; a server only its own.
    QByteArray password = testPassword;
    std::unique_ptr<FirebirdServer> server;
    if (failure == QLatin1String("seg07")) {
        QVERIFY(QFile::remove(host.cacheFile(QStringLiteral("seg07.data"))));
    } else if (failure == QLatin1String("support")) {
        host.setIniValues({{QStringLiteral("DBSuporte"), host.demo().outDir + QStringLiteral("/sumiu/support.fdb")}});
    } else if (failure.startsWith(QLatin1String("support-"))) {
        server = std::make_unique<FirebirdServer>();
        password = server->sysdbaPassword().toUtf8();
        const bool down = failure == QLatin1String("support-server-down");
        const QString path = down ? server->createDatabase(QStringLiteral("suporte.fdb"))
                                  : server->connectionString(QStringLiteral("sumiu.fdb"));
        if (down)
            server->kill();
        host.setIniValues({{QStringLiteral("DBSuporte"), path}});
    } else {
        database = host.demo().outDir + QStringLiteral("/nao-existe.fdb");
    }

    MessageBoxAnswerer boxes;
    QWidget hostWindow;
    hostWindow.resize(800, 500);
    hostWindow.show();
    exports_.callProc("Análise", &hostWindow, 7, 0, database.toUtf8().constData(), "SYSDBA", password.constData(), "");

    // One information box with a single OK button that says what failed, then nothing left
    // half open: the host has been told both ways and the window is gone already.
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(boxes.buttonCounts(), QList<int>{1});
    const QString text = boxes.texts().first();
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.startsWith(lead), qPrintable(text));
    QVERIFY2(text.contains(names), qPrintable(text));
    QVERIFY(!text.contains(QString::fromUtf8(password)));
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(7) ResetLibOpen(7)"));
    QCOMPARE(childWindows(hostWindow).size(), 0);
    releaseDeferred();
    QCOMPARE(describe(hostCalls()), QStringLiteral("SetLibOpen(7) ResetLibOpen(7)"));
    // No log entry: CallProc reports its own failures.
    QVERIFY(!QFile::exists(host.hostFolder() + QStringLiteral("/ZELError.log")));
}

QTEST_MAIN(TestExports)
#include "tst_exports.moc"
