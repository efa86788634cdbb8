// Decisions on real processes when things go wrong: the real zel-webserver behind a relay that
// kills, holds or swaps its answers at points placed by what the databases hold; another analysis
// holding or having changed an order; the memo service down, failing or answered by a page; keys
// that joined the analysis with other statuses. Each case checks every order's rows, what the
// memo service stores and every message the analyst read, then the retry.

#include "analysis/pages/ClientPage.h"
#include "analysis/pages/MemoPage.h"
#include "analysis/UAnalisePedido.h"
#include "data/HostFiles.h"
#include "data/KeptAttachments.h"
#include "data/ZELConsts.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Dialogs.h"
#include "tests/analysis/support_decision.h"
#include "tests/analysis/support_webside.h"
#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

using namespace crivex;
using namespace crivex::test;

namespace {

enum class Way { Direct, Web };

const std::string portalPage = "<html><head><title>Wi-Fi</title></head><body>Entre para navegar.</body></html>";

// Another analysis in the middle of writing an order: its header locked by an open transaction.
struct HeldOrder {
    FbAttachment attachment;
    FbTransaction transaction;

    HeldOrder(int branch, int order)
        : attachment(branchDb(branch), demoUser, demoPassword), transaction(attachment)
    {
        ClientDataSet row;
        fetchAll(transaction, QStringLiteral("select status from pedidos_mestre where pedido = ? with lock"), row, {order});
    }
};

// The memo service of a test, behind a relay that can fail it.
struct MemoSide {
    QTemporaryDir storage;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TcpRelay> relay;

    MemoSide()
    {
        server = std::make_unique<ServerProcess>(programPath(QStringLiteral("zel-memo")),
                                                 QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                             QStringLiteral("--storage"), storage.path()});
        relay = std::make_unique<TcpRelay>("127.0.0.1", server->port());
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(relay->port()); }
};

// The lines of the memo editor.
QStringList memoLines(TFormAnalise &form)
{
    return form.ui().memo->ui().R1->toPlainText().split(u'\n');
}

int notesIn(const QStringList &lines, int order)
{
    int notes = 0;
    for (const QString &line : lines)
        notes += line.startsWith(QStringLiteral("OBSERVAÇÕES DA LIBERAÇÃO: PEDIDO: %1 ").arg(order)) ||
                 line.startsWith(QStringLiteral("MOTIVO DE CANCELAMENTO DO PEDIDO: %1 ").arg(order));
    return notes;
}

// The summary's line for an order of a branch.
QString lineFor(const QString &summary, int order, int branch)
{
    const QString start = QStringLiteral("Pedido %1 (CD %2): ").arg(order).arg(Demo().branches[size_t(branch)].name);
    for (const QString &line : summary.split(u'\n'))
        if (line.startsWith(start))
            return line.mid(start.size());
    return QStringLiteral("(sem linha para o pedido %1)").arg(order);
}

// The label of an order of a branch the demo does not have, as the summary names it.
QString lineForLabel(const QString &summary, const QString &label)
{
    const QString start = QStringLiteral("Pedido %1: ").arg(label);
    for (const QString &line : summary.split(u'\n'))
        if (line.startsWith(start))
            return line.mid(start.size());
    return QStringLiteral("(sem linha para o pedido %1)").arg(label);
}

// The selected branch's settings for as long as it lives; then those of the second branch again
// (a refusal keeps the order), as the other cases expect.
struct SelectedBranch {
    explicit SelectedBranch(int branch) { selectBranchSettings(branch); }
    ~SelectedBranch() { selectBranchSettings(1); }
    SelectedBranch(const SelectedBranch &) = delete;
    SelectedBranch &operator=(const SelectedBranch &) = delete;
};

// Runs work on a thread of its own while the window's thread is busy in a decision, and joins it.
class Beside {
public:
    explicit Beside(std::function<void(const std::atomic<bool> &stop)> work)
        : thread_([this, work = std::move(work)] { work(stop_); })
    {
    }
    ~Beside()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

Q_DECLARE_METATYPE(Way)

class TestDecisionFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(Demo().branches.size(), size_t(2));
        selectBranchSettings(1); // a refusal keeps the order
    }
    void init() { WriteDemoIni(Demo().branches[0].name); }

    void webAnswersGoWrong_data();
    void webAnswersGoWrong();
    void branchServerKilled_data();
    void branchServerKilled();
    void keptAttachmentOfARestartedServer();
    void anotherAnalysis_data();
    void anotherAnalysis();
    void memoFails_data();
    void memoFails();
    void keysJoinWithTheirOwnStatus();
};

enum class WebFault { None, PortalForEverything, PortalForTheWrites, KilledAfterTheCommit };
Q_DECLARE_METATYPE(WebFault)

void TestDecisionFaults::webAnswersGoWrong_data()
{
    QTest::addColumn<WebFault>("fault");
    QTest::addColumn<QString>("text");
    // What the first key's and the second key's lines say after the first try, and after the retry.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("retry");
    QTest::addColumn<bool>("firstWritten"); // the first key's order holds the decision after the first try
    QTest::newRow("the way works; a text that looks like SQL")
        << WebFault::None << "d'Ávila'; END; -- :XPEDIDO\r\nsegunda linha" << QStringList() << QStringList() << true;
    QTest::newRow("zel-webserver killed after the first key's commit")
        << WebFault::KilledAfterTheCommit << "liberado"
        // The second key's request reaches the link, which then finds no server: it cannot know either.
        << QStringList{"sem resposta da filial depois de enviada a gravação: pode ter sido gravado ou não",
                       "sem resposta da filial depois de enviada a gravação: pode ter sido gravado ou não"}
        << QStringList{"já estava gravado com esta decisão por SYSDBA", "gravado."} << true;
    // A captive portal answers instead of the server, which never hears of the writes.
    QTest::newRow("a portal's page answers the writes")
        << WebFault::PortalForTheWrites << "liberado" << QStringList{"não gravado: ", "não gravado: "}
        << QStringList{"gravado.", "gravado."} << false;
    QTest::newRow("a portal's page answers everything, the memo service too")
        << WebFault::PortalForEverything << "liberado" << QStringList{"não gravado: ", "não gravado: "}
        << QStringList{"gravado.", "gravado."} << false;
}

// A group in both branches approved the web way, each key one block whose outcome comes back as a
// packet. Nothing that is not the packet passes for a write; the memo gets only the notes of the
// keys written; the retry writes what is missing, and a write whose answer was lost counts as
// written, with its note written then.
void TestDecisionFaults::webAnswersGoWrong()
{
    QFETCH(WebFault, fault);
    QFETCH(QString, text);
    QFETCH(QStringList, first);
    QFETCH(QStringList, retry);
    QFETCH(bool, firstWritten);
    WebSide web;
    MemoSide memo;
    const int order = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    makeOrder(1, order, QStringLiteral("ANALISE"));
    Connections c;
    c.support.KovaMultiTierProps().URL = memo.url();
    auto form = windowOn(c, {keyOf(order, 0), keyOf(order, 1)}, QStringLiteral("ANALISE"));
    form->ui().dadosPessoais->ui().LCnpj->setText(Demo().facts.starDocument);
    ScriptedDialogs dialogs;

    const qint64 serverPid = web.server->pid();
    switch (fault) {
    case WebFault::None:
        break;
    case WebFault::PortalForEverything:
        memo.relay->setDamage(RelayDamage::intercept(HttpAnswer(200, "text/html", portalPage)));
        [[fallthrough]];
    case WebFault::PortalForTheWrites:
        web.relay->setDamage(RelayDamage::intercept(HttpAnswer(200, "text/html", portalPage)));
        break;
    case WebFault::KilledAfterTheCommit:
        // The server commits a block before it answers: its answer's first bytes kill it.
        web.relay->setDamage(RelayDamage::cut(8, [serverPid] { ::kill(pid_t(serverPid), SIGKILL); }));
        break;
    }
    const bool complete = form->Decide(Decision::Apto, text, true);
    // Reaped before anything reads the databases: Firebird takes a killed process that is not
    // reaped yet for a live owner of the locks it held, and waits for it for ever.
    if (fault == WebFault::KilledAfterTheCommit)
        QCOMPARE(web.server->stop(), -1);
    QCOMPARE(complete, first.isEmpty());
    QCOMPARE(stateOf(0, order).status, firstWritten ? QStringLiteral("APTO") : QStringLiteral("ANALISE"));
    QCOMPARE(stateOf(1, order).status, first.isEmpty() ? QStringLiteral("APTO") : QStringLiteral("ANALISE"));
    QCOMPARE(stateOf(0, order).handheld, firstWritten ? QStringLiteral("APTO") : QStringLiteral("ANALISE"));
    if (first.isEmpty()) {
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(stateOf(0, order).authorisation, QStringLiteral("AUTORIZADO POR: SYSDBA |M| ") + text);
        QCOMPARE(notesIn(memoLines(*form), order), 2);
        QVERIFY(!form->ui().memo->unsaved());
        return;
    }
    QCOMPARE(dialogs.texts().size(), 1);
    for (int branch : {0, 1})
        QVERIFY2(lineFor(dialogs.lastText(), order, branch).startsWith(first[branch]), qPrintable(dialogs.lastText()));
    // No note for a key not written; the memo untouched.
    QCOMPARE(notesIn(memoLines(*form), order), 0);

    web.relay->setDamage({});
    memo.relay->setDamage({});
    if (fault == WebFault::KilledAfterTheCommit)
        web.start();
    dialogs.clearShown();
    QVERIFY(form->Decide(Decision::Apto, text, true));
    for (int branch : {0, 1}) {
        QCOMPARE(stateOf(branch, order).status, QStringLiteral("APTO"));
        QCOMPARE(stateOf(branch, order).authorisation, QStringLiteral("AUTORIZADO POR: SYSDBA |M| ") + text);
    }
    if (retry == QStringList{"gravado.", "gravado."}) {
        QCOMPARE(dialogs.texts(), QStringList());
    } else {
        QCOMPARE(dialogs.texts().size(), 1);
        for (int branch : {0, 1})
            QVERIFY2(lineFor(dialogs.lastText(), order, branch).startsWith(retry[branch]), qPrintable(dialogs.lastText()));
    }
    // One note per order, the lost answer's included, and the service holds them.
    QCOMPARE(notesIn(memoLines(*form), order), 2);
    QVERIFY(!form->ui().memo->unsaved());
    form->ui().memo->ui().R1->clear();
    form->BtAbrirClick();
    QCOMPARE(notesIn(memoLines(*form), order), 2);
}

enum class KillPoint { BlockRunNotCommitted, Committed };
Q_DECLARE_METATYPE(KillPoint)

void TestDecisionFaults::branchServerKilled_data()
{
    QTest::addColumn<KillPoint>("point");
    // Apto, or Não Apto with the selected branch's excluir_cancelado_analise "SIM": the refusal's
    // procedure removes the order header.
    QTest::addColumn<bool>("refusalRemoves");
    QTest::addColumn<bool>("written"); // what the branch holds after the kill
    QTest::addColumn<QString>("retry"); // the remote order's line after the retry
    const QString found = QStringLiteral("já estava gravado com esta decisão por SYSDBA (a resposta da gravação anterior "
                                         "não chegou); contado como gravado.");
    QTest::newRow("Apto, killed with the block run, before its commit")
        << KillPoint::BlockRunNotCommitted << false << false << "gravado.";
    QTest::newRow("Apto, killed after the commit, before its answer") << KillPoint::Committed << false << true << found;
    QTest::newRow("a refusal that removes the order, killed before its commit")
        << KillPoint::BlockRunNotCommitted << true << false << "gravado.";
    // No header is left to find: the handheld header marked refused tells the retry.
    QTest::newRow("a refusal that removes the order, killed after its commit")
        << KillPoint::Committed << true << true << found;
}

// A branch on a real Firebird server, reached directly through a link, dies in the middle of a
// key's write: its answers go through one piece at a time and the server is killed once it holds
// the block's writes uncommitted, or once it has committed them, before the client hears of it.
// The analyst is told the answer was lost (never that nothing was written), the other branch's
// key is written, the window stays open; after the server is back, the retry writes what the
// branch lacks or finds the write it made, and nothing is written twice.
void TestDecisionFaults::branchServerKilled()
{
    QFETCH(KillPoint, point);
    QFETCH(bool, refusalRemoves);
    QFETCH(bool, written);
    QFETCH(QString, retry);
    const Decision decision = refusalRemoves ? Decision::NaoApto : Decision::Apto;
    const QString text = refusalRemoves ? QStringLiteral("sem limite") : QStringLiteral("liberado");
    const SelectedBranch settings(refusalRemoves ? 0 : 1);
    // The order as the decision leaves it.
    const auto decided = [&](const OrderState &state) {
        if (refusalRemoves)
            return !state.header && state.handheld == QLatin1String("EXCLUIR");
        return state.status == QLatin1String("APTO") && state.handheld == QLatin1String("APTO") &&
               state.authorisation == QLatin1String("AUTORIZADO POR: SYSDBA |M| liberado");
    };
    const int order = nextOrder(), other = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    makeOrder(1, other, QStringLiteral("ANALISE"));
    FirebirdServer server;
    const QString file = QStringLiteral("remoto-%1.fdb").arg(order);
    const QString serverSide = server.adoptDatabase(branchDb(0), file);
    TcpRelay relay("127.0.0.1", server.port());
    const QString remote = server.connectionString(file, relay.port());
    const QString remoteKey = QString::number(order) + u'|' + remote;
    const QString remoteLabel = QStringLiteral("%1 (CD %2)").arg(order).arg(remote);

    Connections c;
    c.main.setParams({QStringLiteral("user_name=") + demoUser, QStringLiteral("password=") + server.sysdbaPassword()});
    auto form = windowOn(c, {remoteKey, keyOf(other, 1)}, QStringLiteral("ANALISE"));
    ScriptedDialogs dialogs;

    relay.hold();
    std::atomic<bool> killed{false};
    QString watchError;
    {
        Beside watch([&](const std::atomic<bool> &stop) {
            try {
                FbAttachment look(serverSide, demoUser, server.sysdbaPassword());
                while (!stop && !killed) {
                    if (!relay.holding()) {
                        std::this_thread::yield();
                        continue;
                    }
                    // The server has answered the client's last request: what it holds now.
                    const bool there = point == KillPoint::Committed
                                           ? decided(stateAt(serverSide, server.sysdbaPassword(), order))
                                           : OthersWriting(look);
                    if (there) {
                        ::kill(pid_t(server.pid()), SIGKILL);
                        killed = true;
                    } else {
                        relay.step();
                    }
                }
            } catch (const std::exception &e) {
                watchError = QString::fromUtf8(e.what());
            }
        });
        QVERIFY(!form->Decide(decision, text, false));
    }
    relay.open();
    QVERIFY2(watchError.isEmpty(), qPrintable(watchError));
    QVERIFY(killed);
    server.kill(); // reaps it
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(lineForLabel(dialogs.lastText(), remoteLabel)
                 .startsWith(QStringLiteral("sem resposta da filial depois de enviada a gravação: pode ter sido gravado "
                                            "ou não")),
             qPrintable(dialogs.lastText()));
    QCOMPARE(lineFor(dialogs.lastText(), other, 1), QStringLiteral("gravado."));
    server.start();
    const OrderState after = stateAt(serverSide, server.sysdbaPassword(), order);
    if (written) {
        QVERIFY(decided(after));
    } else {
        QCOMPARE(after.status, QStringLiteral("ANALISE"));
        QCOMPARE(after.handheld, QStringLiteral("ANALISE"));
    }
    QVERIFY(decided(stateOf(1, other)));

    dialogs.clearShown();
    QVERIFY(form->Decide(decision, text, false));
    QCOMPARE(dialogs.texts().size(), 1);
    QCOMPARE(lineForLabel(dialogs.lastText(), remoteLabel), retry);
    QCOMPARE(lineFor(dialogs.lastText(), other, 1), QStringLiteral("já gravado por esta análise."));
    QVERIFY(decided(stateAt(serverSide, server.sysdbaPassword(), order)));
    QVERIFY(decided(stateOf(1, other)));
}

// With KeepBranchAttachments, a decision writes on the branch attachment an earlier one left open;
// when the branch's server was restarted meanwhile, that attachment is dead, and the decision
// attaches anew instead of failing on it.
void TestDecisionFaults::keptAttachmentOfARestartedServer()
{
    WriteHostIniValues(Demo().iniPath, {{ZELConsts::KeepBranchAttachmentsKey, QStringLiteral("5")}});
    const int first = nextOrder(), second = nextOrder(), other = nextOrder();
    makeOrder(0, first, QStringLiteral("ANALISE"));
    makeOrder(0, second, QStringLiteral("ANALISE"));
    makeOrder(1, other, QStringLiteral("ANALISE"));
    FirebirdServer server;
    const QString file = QStringLiteral("mantido-%1.fdb").arg(first);
    const QString serverSide = server.adoptDatabase(branchDb(0), file);
    const QString remote = server.connectionString(file);
    Connections c;
    c.main.setParams({QStringLiteral("user_name=") + demoUser, QStringLiteral("password=") + server.sysdbaPassword()});
    ScriptedDialogs dialogs;
    {
        // Its remote attachment is kept once the window's connection moves on to the other branch.
        auto form = windowOn(c, {QString::number(first) + u'|' + remote, keyOf(other, 1)}, QStringLiteral("ANALISE"));
        QVERIFY(form->Decide(Decision::Apto, QStringLiteral("primeiro"), false));
    }
    {
        FbAttachment look(serverSide, demoUser, server.sysdbaPassword());
        FbTransaction tr(look);
        ClientDataSet kept;
        fetchAll(tr, QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0 and "
                                    "mon$attachment_id <> current_connection"),
                 kept);
        QCOMPARE(kept.fields(0).asInteger(), 1);
    }
    server.restart();
    auto form = windowOn(c, {QString::number(second) + u'|' + remote}, QStringLiteral("ANALISE"));
    QVERIFY(form->Decide(Decision::Apto, QStringLiteral("segundo"), false));
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(stateAt(serverSide, server.sysdbaPassword(), first).authorisation,
             QStringLiteral("AUTORIZADO POR: SYSDBA |M| primeiro"));
    QCOMPARE(stateAt(serverSide, server.sysdbaPassword(), second).authorisation,
             QStringLiteral("AUTORIZADO POR: SYSDBA |M| segundo"));
    QCOMPARE(stateOf(1, other).status, QStringLiteral("APTO"));
    form.reset();
    KeptAttachments::closeAll();
}

void TestDecisionFaults::anotherAnalysis_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("holding"); // the other analysis is writing the order now, or has decided it
    QTest::newRow("direct, deciding it now") << Way::Direct << true;
    QTest::newRow("web, deciding it now") << Way::Web << true;
    QTest::newRow("direct, decided it first") << Way::Direct << false;
    QTest::newRow("web, decided it first") << Way::Web << false;
}

// Two analyses on one order: the one that comes second writes nothing to it and says why, never
// leaving the handler's deadlock rule to swallow the conflict; the other key goes on. Once the
// other analysis is done, the retry writes the order only if it still holds what it held.
void TestDecisionFaults::anotherAnalysis()
{
    QFETCH(Way, way);
    QFETCH(bool, holding);
    std::unique_ptr<WebSide> web;
    if (way == Way::Web)
        web = std::make_unique<WebSide>();
    const int shared = nextOrder(), other = nextOrder();
    makeOrder(0, shared, QStringLiteral("ANALISE"));
    makeOrder(1, other, QStringLiteral("ANALISE"));
    Connections c;
    auto firstWindow = windowOn(c, {keyOf(shared, 0)}, QStringLiteral("ANALISE"));
    auto second = windowOn(c, {keyOf(shared, 0), keyOf(other, 1)}, QStringLiteral("ANALISE"));
    ScriptedDialogs dialogs;

    std::unique_ptr<HeldOrder> held;
    if (holding)
        held = std::make_unique<HeldOrder>(0, shared);
    else
        QVERIFY(firstWindow->Decide(Decision::Apto, QStringLiteral("primeiro"), false));
    QVERIFY(!second->Decide(Decision::NaoApto, QStringLiteral("segundo"), false));
    QCOMPARE(dialogs.texts().size(), 1);
    const QString expected = holding ? QStringLiteral("outra análise está gravando esse pedido neste momento. Nada foi "
                                                      "gravado nesse pedido.")
                                     : QStringLiteral("alterado por outra análise desde que entrou nesta: está agora com "
                                                      "a situação APTO e a autorização \"AUTORIZADO POR: SYSDBA |M| "
                                                      "primeiro\". Nada foi gravado nesse pedido.");
    QCOMPARE(lineFor(dialogs.lastText(), shared, 0), expected);
    QCOMPARE(lineFor(dialogs.lastText(), other, 1), QStringLiteral("gravado."));
    QCOMPARE(stateOf(0, shared).status, holding ? QStringLiteral("ANALISE") : QStringLiteral("APTO"));
    QCOMPARE(stateOf(0, shared).handheld, holding ? QStringLiteral("ANALISE") : QStringLiteral("APTO"));
    QCOMPARE(stateOf(1, other).status, QStringLiteral("CANCELADO"));

    held.reset();
    dialogs.clearShown();
    // Released: the order still holds what it held when it joined, and the retry writes it; decided
    // by the other analysis: it is left alone again.
    QCOMPARE(second->Decide(Decision::NaoApto, QStringLiteral("segundo"), false), holding);
    QCOMPARE(stateOf(0, shared).status, holding ? QStringLiteral("CANCELADO") : QStringLiteral("APTO"));
    QCOMPARE(stateOf(1, other).authorisation, QStringLiteral("segundo - CANCELADO POR: SYSDBA"));
    if (holding) {
        QCOMPARE(dialogs.texts().size(), 1);
        QCOMPARE(lineFor(dialogs.lastText(), other, 1), QStringLiteral("já gravado por esta análise."));
        QCOMPARE(lineFor(dialogs.lastText(), shared, 0), QStringLiteral("gravado."));
    }
}

enum class MemoFault { Down, ServerError, Portal };
Q_DECLARE_METATYPE(MemoFault)

void TestDecisionFaults::memoFails_data()
{
    QTest::addColumn<MemoFault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("memo service down") << MemoFault::Down << "conexão foi recusada";
    QTest::newRow("memo service answers 500") << MemoFault::ServerError << "500";
    QTest::newRow("a portal's page answers the save") << MemoFault::Portal << "não confirmou que salvou o memo";
}

// The memo cannot be saved: every key is still written, the analyst is told which notes are not
// saved and why, "Memo modificado" stays and closing asks; the service keeps what it had.
void TestDecisionFaults::memoFails()
{
    QFETCH(MemoFault, fault);
    QFETCH(QString, reason);
    MemoSide memo;
    const int order = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    makeOrder(1, order, QStringLiteral("ANALISE"));
    Connections c;
    c.support.KovaMultiTierProps().URL = memo.url();
    auto form = windowOn(c, {keyOf(order, 0), keyOf(order, 1)}, QStringLiteral("ANALISE"));
    form->ui().dadosPessoais->ui().LCnpj->setText(Demo().facts.starDocument);
    form->BtAbrirClick();
    QCOMPARE(form->ui().memo->ui().LMsg->text(), QStringLiteral("Memo carregado"));
    const QString before = form->ui().memo->ui().R1->toPlainText();
    switch (fault) {
    case MemoFault::Down:
        memo.server->stop();
        c.support.KovaMultiTierProps().URL = memo.server->url();
        break;
    case MemoFault::ServerError:
        memo.relay->setDamage(RelayDamage::replace(HttpAnswer(500, "text/plain", "Erro interno do servidor.")));
        break;
    case MemoFault::Portal:
        memo.relay->setDamage(RelayDamage::replace(HttpAnswer(200, "text/html", portalPage)));
        break;
    }
    ScriptedDialogs dialogs;
    QVERIFY(form->Decide(Decision::NaoApto, QStringLiteral("sem limite"), true));
    for (int branch : {0, 1})
        QCOMPARE(stateOf(branch, order).status, QStringLiteral("CANCELADO"));
    QCOMPARE(dialogs.texts().size(), 1);
    const QString summary = dialogs.lastText();
    QVERIFY2(summary.startsWith(QStringLiteral("A decisão está gravada em todos os pedidos.")), qPrintable(summary));
    const QString notes = QStringLiteral("As notas do memo dos pedidos %1 (CD %2), %1 (CD %3) não foram salvas: ")
                              .arg(QString::number(order), Demo().branches[0].name, Demo().branches[1].name);
    QVERIFY2(summary.contains(notes) && summary.contains(reason), qPrintable(summary));
    QCOMPARE(notesIn(memoLines(*form), order), 2);
    QCOMPARE(form->ui().memo->ui().LMsg->text(), QStringLiteral("Memo modificado"));
    dialogs.queueConfirm(false);
    form->show();
    form->ui().BtFechar->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("O memo não foi salvo. Continuar?"));
    QVERIFY(form->isVisible());
    form->hide();
}

// Keys join with the status their order header has when their items are shown: the analysed
// group's parts (one already approved in its branch) and a history order's, already refused.
// A refusal decides them all together, each checked against its own status.
void TestDecisionFaults::keysJoinWithTheirOwnStatus()
{
    const int analysed = nextOrder(), history = nextOrder();
    makeOrder(0, analysed, QStringLiteral("ANALISE"));
    makeOrder(1, analysed, QStringLiteral("APTO"));
    makeOrder(1, history, QStringLiteral("CANCELADO"), QStringLiteral("EXCLUIR"));
    for (int branch : {0, 1})
        Execute(branchDb(branch),
                QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, "
                               "valor_unitario, valor_original, comissao) "
                               "select ?, first_product.codigo, 1, '1', 2, 10, 10, 5 from (select first 1 codigo from "
                               "produtos order by codigo) first_product"),
                {analysed});
    Execute(branchDb(1),
            QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, "
                           "valor_unitario, valor_original, comissao) "
                           "select ?, first_product.codigo, 1, '1', 2, 10, 10, 5 from (select first 1 codigo from "
                           "produtos order by codigo) first_product"),
            {history});
    const QString group = Rows(branchDb(0), QStringLiteral("select coddh from pedidos_mestre where pedido = ?"), {analysed})
                              ->fields(0).asString().left(18);
    const QString historyGroup =
        Rows(branchDb(1), QStringLiteral("select coddh from pedidos_mestre where pedido = ?"), {history})
            ->fields(0).asString().left(18);
    Connections c;
    auto form = bareWindow(c);
    form->OrderStatus = QStringLiteral("ANALISE");
    form->LoadOrderItems(c.main, group);
    form->LoadOrderItems(c.main, historyGroup);
    QCOMPARE(form->OrderKeys, (QStringList{keyOf(analysed, 0), keyOf(analysed, 1), keyOf(history, 1)}));

    ScriptedDialogs dialogs;
    QVERIFY(form->Decide(Decision::Apto, QStringLiteral("liberado"), false));
    QCOMPARE(dialogs.texts(), QStringList());
    for (const auto &[branch, order] : {std::pair{0, analysed}, {1, analysed}, {1, history}})
        QCOMPARE(stateOf(branch, order).status, QStringLiteral("APTO"));
    QCOMPARE(stateOf(0, analysed).authorisation, QStringLiteral("AUTORIZADO POR: SYSDBA |M| liberado"));
    // The refused history order is approved again: its handheld order goes back to be launched.
    QCOMPARE(stateOf(1, history).authorisation, QStringLiteral("REAUTORIZADO POR: SYSDBA |M| liberado"));
    QCOMPARE(stateOf(1, history).launched, QStringLiteral("NÃO"));
    QCOMPARE(stateOf(1, analysed).launched, QStringLiteral("SIM"));
}

QTEST_MAIN(TestDecisionFaults)
#include "tst_decisionfaults.moc"
