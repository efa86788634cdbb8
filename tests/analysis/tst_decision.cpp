// The decisions on orders made for each case in the demo's two branches: the statuses and
// authorisation texts, the procedure by the selected branch's setting, the reason dialog, the
// memo notes through a real zel-memo, a failing statement and two analysts on one order.

#include "analysis/decision/Decision.h"
#include "analysis/decision/UMotivo.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/MemoPage.h"
#include "analysis/UAnalisePedido.h"
#include "data/BranchList.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "tests/analysis/support_decision.h"
#include "tests/servers/support_servers.h"
#include "tests/support/demo/DemoDatabases.h"
#include "tests/support/ModalDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// The editor's plain text joins its paragraphs with a line feed, so the list holds one entry per
// paragraph, blank ones included. An empty editor gives a list with one empty string, not an empty
// list.
QStringList paragraphs(const QTextEdit *editor)
{
    return editor->toPlainText().split(u'\n');
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first, and calls a slot once
// per row of the slot with the same name plus _data. The tests share the two demo databases, so
// each test that writes orders takes fresh numbers from nextOrder() and looks only at those.
class TestDecision : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void statusesAndAuthorisation_data();
    void statusesAndAuthorisation();
    void refusalProcedureBySelectedBranch_data();
    void refusalProcedureBySelectedBranch();
    void reasonDialog_data();
    void reasonDialog();
    void groupInTwoBranchesWithTwoMemoNotes();
    void memoUntouchedWhenUnticked();
    void noKeysForAnOldOrder();
    void writtenWithoutABranchList();
    void failingKeyLeavesItUnchangedAndTheOthersGoOn();
    void twoAnalystsOnOneOrder();
};

void TestDecision::initTestCase()
{
    // The tests index the branches as 0 and 1. A failure here makes Qt Test skip all the test
    // functions instead of letting them index past the list.
    QCOMPARE(Demo().branches.size(), size_t(2));
    WriteDemoIni(Demo().branches[0].name);
}

void TestDecision::statusesAndAuthorisation_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("apto");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("handheld");
    QTest::addColumn<QString>("launched");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("authorisation");
    // An approval puts its signature before the text, so an empty observation still leaves the
    // prefix with its trailing space.
    QTest::newRow("Apto, empty observation") << "ANALISE" << true << "" << "APTO" << "SIM" << "APTO"
                                             << "AUTORIZADO POR: SYSDBA |M| ";
    // An order that was CANCELADO differs from a fresh approval in two ways: the signature starts
    // with REAUTORIZADO, and the launched flag ends as NÃO instead of SIM.
    QTest::newRow("re-approval of a cancelled order") << "CANCELADO" << true << "pago à vista" << "APTO" << "NÃO"
                                                      << "APTO" << "REAUTORIZADO POR: SYSDBA |M| pago à vista";
    // A refusal puts the reason first and the signature after it, the reverse of an approval. The
    // CR LF inside the reason has to come back from the database unchanged.
    QTest::newRow("Não Apto on two lines") << "ANALISE" << false << "sem limite\r\ncliente novo" << "EXCLUIR" << "SIM"
                                           << "CANCELADO" << "sem limite\r\ncliente novo - CANCELADO POR: SYSDBA";
    // The texts are values of the block, never part of its text.
    QTest::newRow("Não Apto, a reason that looks like SQL")
        << "ANALISE" << false << "d'Ávila'; DELETE FROM PEDIDOS_MESTRE; -- :XPEDIDO :xSTATUS" << "EXCLUIR" << "SIM"
        << "CANCELADO" << "d'Ávila'; DELETE FROM PEDIDOS_MESTRE; -- :XPEDIDO :xSTATUS - CANCELADO POR: SYSDBA";
    QTest::newRow("Apto, an observation that looks like SQL")
        << "ANALISE" << true << "'); END; SUSPEND; /* :XAUTORIZACAO" << "APTO" << "SIM" << "APTO"
        << "AUTORIZADO POR: SYSDBA |M| '); END; SUSPEND; /* :XAUTORIZACAO";
    // The longest text that goes in as a VARCHAR (two bytes a character), and a longer one, which
    // goes in as a BLOB.
    const QString prefix = QStringLiteral("AUTORIZADO POR: SYSDBA |M| ");
    // The prefix has 27 characters, so this makes 8163 letters and one line feed: 8164 typed
    // characters, 8191 with the prefix. The letter takes two bytes in UTF-8, and the final line
    // feed would be lost if the text were trimmed on its way.
    const QString longest = QString(8191 - prefix.size() - 1, u'ç') + u'\n';
    QTest::newRow("Apto, the longest observation a VARCHAR holds")
        << "ANALISE" << true << longest << "APTO" << "SIM" << "APTO" << prefix + longest;
    // 12000 letters plus CR LF and "fim" make 12005 characters, past the 8191 of the previous row
    // even before the signature is added.
    const QString longer = QString(12000, u'ã') + QStringLiteral("\r\nfim");
    QTest::newRow("Não Apto, a reason longer than a VARCHAR holds")
        << "ANALISE" << false << longer << "EXCLUIR" << "SIM" << "CANCELADO" << longer + QStringLiteral(" - CANCELADO POR: SYSDBA");
}

void TestDecision::statusesAndAuthorisation()
{
    QFETCH(QString, before);
    QFETCH(bool, apto);
    QFETCH(QString, text);
    QFETCH(QString, handheld);
    QFETCH(QString, launched);
    QFETCH(QString, status);
    QFETCH(QString, authorisation);
    // The order lies in branch 0, yet it is the selected branch's setting that counts. With SIM a
    // refused row would lose its order header, and there would be no status or authorisation left
    // to compare.
    selectBranchSettings(1); // NÃO: the refused order stays
    const int order = nextOrder();
    // An order cancelled earlier is seeded with EXCLUIR in its handheld header, the same pair of
    // values that a refusal leaves behind.
    makeOrder(0, order, before, before == QStringLiteral("CANCELADO") ? QStringLiteral("EXCLUIR") : QStringLiteral("ANALISE"));

    // Counted before the decision and again after it: a text that ran as SQL could delete headers,
    // and neither an approval nor a refusal under NÃO may change their number.
    const int headers = Rows(branchDb(0), QStringLiteral("select count(*) from pedidos_mestre"))->fields(0).asInteger();
    // Declared before the window so that it is destroyed after it: the window works on these
    // connections for as long as it lives.
    Connections c;
    auto form = windowOn(c, {keyOf(order, 0)}, before);
    ScriptedDialogs dialogs;
    QVERIFY(form->Decide(apto ? Decision::Apto : Decision::NaoApto, text, false));
    // A decision written for all its keys is silent; the summary box belongs to failures and to
    // the retry that completes them.
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(Rows(branchDb(0), QStringLiteral("select count(*) from pedidos_mestre"))->fields(0).asInteger(), headers);
    const OrderState state = stateOf(0, order);
    QCOMPARE(state.handheld, handheld);
    QCOMPARE(state.launched, launched);
    QCOMPARE(state.status, status);
    QCOMPARE(state.authorisation, authorisation);
}

void TestDecision::refusalProcedureBySelectedBranch_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("removed");
    // The first demo branch says SIM, the second NÃO; the order lies in the second.
    QTest::newRow("selected branch says SIM") << 0 << true;
    QTest::newRow("selected branch says NÃO") << 1 << false;
    // With no branch selected the refusal must behave as under NÃO: the order is kept, not
    // removed.
    QTest::newRow("no seg06.data") << -1 << false;
}

void TestDecision::refusalProcedureBySelectedBranch()
{
    QFETCH(int, selected);
    QFETCH(bool, removed);
    selectBranchSettings(selected);
    const int order = nextOrder();
    // The order is placed in the branch whose own setting is NÃO. If the procedure followed the
    // order's branch, the row that selects branch 0 would find the header still there and fail.
    makeOrder(1, order, QStringLiteral("ANALISE"));
    Connections c;
    auto form = windowOn(c, {keyOf(order, 1)}, QStringLiteral("ANALISE"));
    form->Decide(Decision::NaoApto, QStringLiteral("sem crédito"), false);
    const OrderState state = stateOf(1, order);
    // The handheld header survives in both procedures and ends as EXCLUIR; only the order header
    // depends on the setting.
    QCOMPARE(state.handheld, QStringLiteral("EXCLUIR"));
    QCOMPARE(state.header, !removed);
    // Removal moves the order: its header goes from pedidos_mestre and exactly one row appears in
    // pedidos_excluidos. When the order is kept, no such row may exist.
    QCOMPARE(Rows(branchDb(1), QStringLiteral("select count(*) from pedidos_excluidos where pedido = ?"), {order})
                 ->fields(0).asInteger(),
             removed ? 1 : 0);
    if (removed) {
        QCOMPARE(Rows(branchDb(1), QStringLiteral("select autorizacao from pedidos_excluidos where pedido = ?"), {order})
                     ->fields(0).asString(),
                 QStringLiteral("sem crédito - CANCELADO POR: SYSDBA"));
    }
}

void TestDecision::reasonDialog_data()
{
    QTest::addColumn<bool>("apto");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    // A reason made only of spaces and line feeds counts as blank, so confirming it gives the
    // message and leaves the order in ANALISE. An empty observation for Apto is accepted, as the
    // last row shows.
    QTest::newRow("Não Apto with a blank reason") << false << " \n  \n" << true << "Motivo não especificado." << "ANALISE";
    QTest::newRow("Não Apto cancelled") << false << "sem crédito" << false << "" << "ANALISE";
    QTest::newRow("Apto cancelled") << true << "" << false << "" << "ANALISE";
    QTest::newRow("Apto with an empty observation") << true << "" << true << "" << "APTO";
}

void TestDecision::reasonDialog()
{
    QFETCH(bool, apto);
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QString, message);
    QFETCH(QString, status);
    selectBranchSettings(1);
    const int order = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    Connections c;
    auto form = windowOn(c, {keyOf(order, 0)}, QStringLiteral("ANALISE"));
    ScriptedDialogs dialogs;
    QString caption, prompt;
    // Both flags start false, so the checks after the click also fail when the dialog never opened
    // and nothing was recorded.
    bool ticked = false, empty = false;
    // Set up before the click because the dialog is modal: the click handler does not return until
    // the dialog closes, so this callback must read it, fill it in and press one of its buttons.
    whenDialogOpens([&](QWidget *dialog) {
        auto *motivo = qobject_cast<TFormMotivo *>(dialog);
        // A failed QVERIFY returns from the lambda only. The test then carries on and fails at the
        // caption, which is still empty.
        QVERIFY(motivo);
        caption = motivo->windowTitle();
        prompt = motivo->ui().LMotivo->text();
        ticked = motivo->ui().CMemo->isChecked();
        empty = motivo->ui().MMotivo->toPlainText().isEmpty();
        // Unticked after its initial state is recorded, so that the approved row writes no memo
        // note; this test starts no memo service.
        motivo->ui().CMemo->setChecked(false);
        motivo->ui().MMotivo->setPlainText(typed);
        (confirm ? motivo->ui().Button1 : motivo->ui().Button2)->click();
    });
    if (apto)
        form->BtAptoClick();
    else
        form->BtNaoAptoClick();
    QCOMPARE(caption, apto ? QStringLiteral("Observações") : QStringLiteral("Motivo"));
    QCOMPARE(prompt, apto ? QStringLiteral("Observações para Motoristas/Outros") : QStringLiteral("Especifique um Motivo"));
    QVERIFY(ticked);
    QVERIFY(empty);
    // Rows that expect no message compare with an empty string, so an unexpected box fails them
    // too.
    QCOMPARE(dialogs.lastText(), message);
    // The blank reason is told in a confirmation-style box with OK.
    if (!message.isEmpty())
        QCOMPARE(int(dialogs.shown().back().kind), int(ScriptedDialogs::Kind::Acknowledge));
    QCOMPARE(stateOf(0, order).status, status);
}

void TestDecision::groupInTwoBranchesWithTwoMemoNotes()
{
    // Declared before the server process, so the process is destroyed first and the directory is
    // removed only after that.
    QTemporaryDir storage;
    // Port 0 leaves the choice of a free port open, so the address has to be read from memo.url()
    // once the process exists.
    ServerProcess memo(programPath(QStringLiteral("zel-memo")),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storage.path()});
    // The same number is used in both branches on purpose: a key is the order number together with
    // its database, so these are two separate orders and must give two notes.
    const int order = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    makeOrder(1, order, QStringLiteral("ANALISE"));
    Connections c;
    c.support.KovaMultiTierProps().URL = memo.url();
    auto form = windowOn(c, {keyOf(order, 0), keyOf(order, 1)}, QStringLiteral("ANALISE"));
    const QString document = Demo().facts.starDocument;
    form->ui().dadosPessoais->ui().LCnpj->setText(document);
    QTextEdit *r1 = form->ui().memo->ui().R1;
    r1->setPlainText(QStringLiteral("Cliente antigo."));

    form->Decide(Decision::Apto, QStringLiteral("entregar de manhã\r\nportão azul"), true);
    for (int branch : {0, 1})
        QCOMPARE(stateOf(branch, order).status, QStringLiteral("APTO"));
    const QStringList lines = paragraphs(r1);
    // One old paragraph plus two notes of six make 13: two blank lines, the heading, two lines of
    // text and the signature. The CR LF in the observation counts as a single break.
    QCOMPARE(lines.size(), 1 + 2 * 6);
    QCOMPARE(lines[0], QStringLiteral("Cliente antigo."));
    for (int note : {0, 1}) {
        const int at = 1 + note * 6;
        QCOMPARE(lines[at], QString());
        QCOMPARE(lines[at + 1], QString());
        // Only the start of the heading is compared, because the date that follows changes from
        // run to run.
        QVERIFY2(lines[at + 2].startsWith(QStringLiteral("OBSERVAÇÕES DA LIBERAÇÃO: PEDIDO: %1 DATA: ").arg(order)),
                 qPrintable(lines[at + 2]));
        QCOMPARE(lines[at + 3], QStringLiteral("entregar de manhã"));
        QCOMPARE(lines[at + 4], QStringLiteral("portão azul"));
        QCOMPARE(lines[at + 5], QStringLiteral("LIBERADO POR: SYSDBA"));
    }
    // Decide has saved the memo itself, with no separate save by the analyst.
    QVERIFY(!form->ui().memo->unsaved());
    // What the service holds now is the memo with both notes.
    r1->clear();
    // The editor was emptied just before, so the text compared below can only come from the
    // service.
    form->BtAbrirClick();
    QCOMPARE(form->ui().memo->ui().LMsg->text(), QStringLiteral("Memo carregado"));
    QCOMPARE(paragraphs(r1), lines);
}

void TestDecision::memoUntouchedWhenUnticked()
{
    const int order = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    Connections c;
    auto form = windowOn(c, {keyOf(order, 0)}, QStringLiteral("ANALISE"));
    form->ui().memo->ui().R1->setPlainText(QStringLiteral("Nada a dizer."));
    // The label text is a marker: a save that reported its result here would replace it.
    form->ui().memo->ui().LMsg->setText(QStringLiteral("Memo carregado"));
    form->Decide(Decision::Apto, QStringLiteral("ok"), false);
    QCOMPARE(stateOf(0, order).status, QStringLiteral("APTO"));
    QCOMPARE(form->ui().memo->ui().R1->toPlainText(), QStringLiteral("Nada a dizer."));
    QCOMPARE(form->ui().memo->ui().LMsg->text(), QStringLiteral("Memo carregado"));
}

void TestDecision::noKeysForAnOldOrder()
{
    Connections c;
    auto form = windowOn(c, {}, QStringLiteral("ANALISE"));
    form->ui().memo->ui().LMsg->setText(QStringLiteral("Memo carregado"));
    ScriptedDialogs dialogs;
    // Without a memo service a save would fail: none is tried.
    c.support.KovaMultiTierProps().URL.clear();
    form->Decide(Decision::Apto, QStringLiteral("ok"), true);
    form->Decide(Decision::NaoApto, QStringLiteral("não"), true);
    // With no keys there is nothing to write, and that is reported neither as a failure nor as a
    // success.
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(form->ui().memo->ui().R1->toPlainText(), QString());
    QCOMPARE(form->ui().memo->ui().LMsg->text(), QStringLiteral("Memo carregado"));
}

// The branch list names the orders' branches in the summary, nothing more: with none loaded the
// keys are written all the same, and a failing one is named by its database.
void TestDecision::writtenWithoutABranchList()
{
    const int order = nextOrder();
    makeOrder(0, order, QStringLiteral("ANALISE"));
    Connections c;
    // A key is the order number, a bar and the database path. This path does not exist, so the key
    // fails while the first one can still be written.
    const QString missing = QStringLiteral("%1|/nao/existe/filial.fdb").arg(order);
    auto form = windowOn(c, {keyOf(order, 0), missing}, QStringLiteral("ANALISE"));
    // Dropped after the window is built and before the decision, so the summary has to manage
    // without branch names.
    ReplaceBranchList(nullptr);
    ScriptedDialogs dialogs;
    // One failed key makes the result false, even though the other key was written and stays
    // written.
    QVERIFY(!form->Decide(Decision::Apto, QStringLiteral("sem lista"), false));
    QCOMPARE(stateOf(0, order).status, QStringLiteral("APTO"));
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.lastText().contains(QStringLiteral("Pedido %1 (CD %2): gravado.").arg(order).arg(branchDb(0))),
             qPrintable(dialogs.lastText()));
    QVERIFY2(dialogs.lastText().contains(QStringLiteral("Pedido %1 (CD /nao/existe/filial.fdb): não gravado: ").arg(order)),
             qPrintable(dialogs.lastText()));
}

void TestDecision::failingKeyLeavesItUnchangedAndTheOthersGoOn()
{
    // The second key's order header refuses the write, after its handheld header was written in
    // the same block: that key stays as it was, the first and third are written, and the analyst
    // reads one summary naming each; the analysis stays open.
    const int first = nextOrder(), failing = nextOrder(), third = nextOrder();
    for (int order : {first, failing, third})
        makeOrder(0, order, QStringLiteral("ANALISE"));
    // The exception must exist before the trigger that raises it. The trigger fires only for the
    // failing order and only when its status changes, so the other two keys pass through the same
    // table untouched.
    Execute(branchDb(0), QStringLiteral("create exception e_teste_decisao 'falha de teste'"));
    Execute(branchDb(0), QStringLiteral("create trigger t_teste_decisao for pedidos_mestre before update as begin "
                                        "if (new.pedido = %1 and new.status <> old.status) then "
                                        "exception e_teste_decisao; end").arg(failing));
    Connections c;
    auto form = windowOn(c, {keyOf(first, 0), keyOf(failing, 0), keyOf(third, 0)}, QStringLiteral("ANALISE"));
    ScriptedDialogs dialogs;
    QVERIFY(!form->Decide(Decision::Apto, QStringLiteral("ok"), false));
    // Dropped before the comparisons, since a failed one returns from the test and would leave the
    // trigger in the shared database. The trigger goes first because it depends on the exception,
    // and the retry below needs both gone.
    Execute(branchDb(0), QStringLiteral("drop trigger t_teste_decisao"));
    Execute(branchDb(0), QStringLiteral("drop exception e_teste_decisao"));

    QCOMPARE(stateOf(0, first).status, QStringLiteral("APTO"));
    const OrderState failed = stateOf(0, failing);
    // The handheld header had already been written when the trigger refused, so ANALISE here shows
    // that the whole block was undone, not just its last statement.
    QCOMPARE(failed.handheld, QStringLiteral("ANALISE"));
    QCOMPARE(failed.status, QStringLiteral("ANALISE"));
    QCOMPARE(stateOf(0, third).status, QStringLiteral("APTO"));
    QCOMPARE(dialogs.texts().size(), 1);
    const QStringList summary = dialogs.lastText().split(u'\n');
    const QString branch = Demo().branches[0].name;
    QCOMPARE(summary.value(0), QStringLiteral("A decisão não foi gravada em todos os pedidos."));
    QCOMPARE(summary.value(2), QStringLiteral("Pedido %1 (CD %2): gravado.").arg(first).arg(branch));
    QVERIFY2(summary.value(3).startsWith(QStringLiteral("Pedido %1 (CD %2): não gravado: ").arg(failing).arg(branch)),
             qPrintable(summary.value(3)));
    QVERIFY2(summary.value(3).contains(QStringLiteral("falha de teste")), qPrintable(summary.value(3)));
    QCOMPARE(summary.value(4), QStringLiteral("Pedido %1 (CD %2): gravado.").arg(third).arg(branch));

    // The retry writes what is missing and no other key again.
    Execute(branchDb(0), QStringLiteral("update pedidos_mestre set autorizacao = 'marca' where pedido = ?"), {first});
    QVERIFY(form->Decide(Decision::Apto, QStringLiteral("ok"), false));
    QCOMPARE(stateOf(0, failing).status, QStringLiteral("APTO"));
    QCOMPARE(stateOf(0, first).authorisation, QStringLiteral("marca"));
    // After an earlier failure, the completed retry is announced, unlike a decision that succeeds
    // at the first attempt.
    QCOMPARE(dialogs.lastText().split(u'\n').value(0), QStringLiteral("A decisão está gravada em todos os pedidos."));
}

void TestDecision::twoAnalystsOnOneOrder()
{
    // Under NÃO the refused second order keeps its header, so its CANCELADO can be read at the
    // end.
    selectBranchSettings(1);
    const int shared = nextOrder(), other = nextOrder();
    makeOrder(0, shared, QStringLiteral("ANALISE"));
    makeOrder(1, other, QStringLiteral("ANALISE"));
    Connections c;
    auto first = windowOn(c, {keyOf(shared, 0)}, QStringLiteral("ANALISE"));
    // Both windows are opened before either decides, so this one still holds the shared order as
    // ANALISE when the first window approves it.
    auto second = windowOn(c, {keyOf(shared, 0), keyOf(other, 1)}, QStringLiteral("ANALISE"));

    ScriptedDialogs dialogs;
    QVERIFY(first->Decide(Decision::Apto, QStringLiteral("primeiro"), false));
    // False because the shared key was refused as changed; the later key is still attempted and
    // written.
    QVERIFY(!second->Decide(Decision::NaoApto, QStringLiteral("segundo"), false));

    const OrderState state = stateOf(0, shared);
    QCOMPARE(state.handheld, QStringLiteral("APTO"));
    QCOMPARE(state.status, QStringLiteral("APTO"));
    QCOMPARE(state.authorisation, QStringLiteral("AUTORIZADO POR: SYSDBA |M| primeiro"));
    const QString a = Demo().branches[0].name, b = Demo().branches[1].name;
    // The overload of arg() with several strings fills all the places in one pass, so a percent
    // sign in a branch name is not taken for a place. It accepts strings only, hence the converted
    // order numbers.
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("A decisão não foi gravada em todos os pedidos.\n\n"
                                        "Pedido %1 (CD %2): alterado por outra análise desde que entrou nesta: está agora "
                                        "com a situação APTO e a autorização \"AUTORIZADO POR: SYSDBA |M| primeiro\". "
                                        "Nada foi gravado nesse pedido.\n"
                                        "Pedido %3 (CD %4): gravado.\n\n"
                                        "A análise continua aberta: quando a filial puder ser gravada, use Apto ou Não "
                                        "Apto de novo, e só o que falta será gravado.")
                             .arg(QString::number(shared), a, QString::number(other), b)});
    // The other key of the second window goes on.
    QCOMPARE(stateOf(1, other).status, QStringLiteral("CANCELADO"));
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestDecision)
#include "tst_decision.moc"
