// Item editing on the analysis window over the demo: a reduction of an item's quantity and the
// deletion of an item, with the stock given back and the order's total and commission
// recomputed in the item's branch, the quantities refused, and a failure that leaves nothing
// half done.

#include "analysis/decision/ItemEditing.h"
#include "analysis/decision/UAlterarQuantidade.h"
#include "analysis/pages/ItemsPage.h"
#include "analysis/UAnalisePedido.h"
#include "controls/SSEdit.h"
#include "data/BranchList.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Dialogs.h"
#include "tests/analysis/support_analysis.h"
#include "tests/analysis/support_webside.h"
#include "tests/support/demo/DemoDatabases.h"
#include "tests/support/ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

using namespace crivex;
using namespace crivex::test;

namespace {

// One order of the second branch with two items; each test puts it back as it was.
const QString EditGroup = QStringLiteral("888888888888888888");
// Fixed high codes let the reset delete exactly the rows it is about to insert, whatever an
// earlier test left behind.
constexpr int EditOrder = 990101;
constexpr int ItemProduct = 7990001;   // the item's CODIGO
constexpr int ItemReference = 7990000; // its CODIGO_REFERENCIA
constexpr int OtherProduct = 7990002;
// Every fixture product starts from this stock, so a test reads a movement as the difference from
// 100.
constexpr int StartStock = 100;

// The edited order lives in the second branch, while the ini written at set-up names the first, so
// a write to the wrong database would leave the rows read here unchanged.
const QString &branchDb()
{
    return Demo().branches[1].database;
}

// Reads the first field of the first row without testing for an empty result, so the query has to
// return a row.
int scalarInt(const QString &sql, const QVariantList &params = {})
{
    return Rows(branchDb(), sql, params)->fields(0).asInteger();
}

// Rebuilds the order from nothing through deletes on the fixed codes, which makes it repeatable
// after any outcome of the test before. Only the edited item's quantity varies; the second item
// stays at 2 x 7.50, so it adds 15.00 to the total and 1.50 to the commission.
void resetEditOrder(int quantity)
{
    Execute(branchDb(), QStringLiteral("delete from pedidos_produtos where cod_pedido = ?"), {EditOrder});
    Execute(branchDb(), QStringLiteral("delete from pedidos_mestre where pedido = ?"), {EditOrder});
    Execute(branchDb(), QStringLiteral("delete from produtos where codigo in (?, ?, ?)"),
            {ItemProduct, ItemReference, OtherProduct});
    // All three products carry the same reference code and the reference product points to itself.
    // Equal stocks under separate codes show which of them an edit gave the quantity back to.
    for (int product : {ItemProduct, ItemReference, OtherProduct})
        Execute(branchDb(), QStringLiteral("insert into produtos (codigo, codigo_referencia, nome, estoque_atual) "
                                           "values (?, ?, 'PRODUTO DE TESTE', ?)"),
                {product, ItemReference, StartStock});
    // Borrows the lowest client and representative codes of the branch, so the demo must hold at
    // least one of each.
    const int client = scalarInt(QStringLiteral("select first 1 codigo from clientes order by codigo"));
    const int rep = scalarInt(QStringLiteral("select first 1 codigo from vendedores order by codigo"));
    // Total and commission start at 1, a value no recomputation of these items can give: even with
    // the first item at 0 they come to 15.00 and 1.50. A header still at 1 therefore was not
    // recomputed.
    Execute(branchDb(),
            QStringLiteral("insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status, total, "
                           "comissao) values (?, ?, date '2026-12-20', ?, ?, 'ANALISE', 1, 1)"),
            {EditOrder, EditGroup + u'2', client, rep});
    // The price goes into both the original and the unit value, so the expected totals do not
    // depend on which of the two is summed.
    const auto item = [&](int product, int sequence, int qty, double price, double commission) {
        Execute(branchDb(),
                QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, "
                               "codigo_referencia, nome, quantidade, valor_original, valor_unitario, comissao, pgto) "
                               "values (?, ?, ?, '3', ?, 'PRODUTO DE TESTE', ?, ?, ?, ?, '30/60 DIAS')"),
                {EditOrder, product, sequence, ItemReference, qty, price, price, commission});
    };
    // With a quantity of 5 the items are worth 50.00 + 15.00 = 65.00, and the commission is 5% of
    // 50.00 plus 10% of 15.00, that is 4.00.
    item(ItemProduct, 1, quantity, 10.00, 5.0);
    item(OtherProduct, 2, 2, 7.50, 10.0);
}

// What the database holds, read apart from the window. Total and commission stay variants because
// a null must remain distinct from 0.
struct OrderState {
    std::optional<int> quantity; // of the edited item; nothing when it is gone
    int itemStock;
    int referenceStock;
    QVariant total;
    QVariant commission;
};

// The edit order's state in the branch, or in its copy on a real server (with that server's password).
OrderState orderState(const QString &database = branchDb(), const QString &password = demoPassword)
{
    FbAttachment attachment(database, demoUser, password);
    FbTransaction tr(attachment);
    const auto rows = [&](const QString &sql, const QVariantList &params) {
        auto data = std::make_unique<ClientDataSet>();
        fetchAll(tr, sql, *data, params);
        return data;
    };
    OrderState state;
    auto qty = rows(QStringLiteral("select quantidade from pedidos_produtos where cod_pedido = ? and codigo = ?"),
                    {EditOrder, ItemProduct});
    if (!qty->isEmpty())
        state.quantity = qty->fields(0).asInteger();
    const QString stock = QStringLiteral("select estoque_atual from produtos where codigo = ?");
    state.itemStock = rows(stock, {ItemProduct})->fields(0).asInteger();
    state.referenceStock = rows(stock, {ItemReference})->fields(0).asInteger();
    auto header = rows(QStringLiteral("select total, comissao from pedidos_mestre where pedido = ?"), {EditOrder});
    state.total = header->fields(0).value();
    state.commission = header->fields(1).value();
    return state;
}

// The window with the group's items, the edited item current; the branches those of the host's
// branch list, or the ones given.
std::unique_ptr<TFormAnalise> windowOnItem(Connections &c, bool allowEditing = true,
                                           const std::optional<QList<DemoBranch>> &branches = std::nullopt)
{
    auto form = std::make_unique<TFormAnalise>();
    if (branches)
        UseBranchList(*branches);
    else
        ReplaceBranchList(LoadCacheFile(ZELConsts::BranchesFile));
    form->SupportDb = &c.support;
    form->MainDb = &c.main;
    form->OrderDb = &c.order;
    form->LoadOrderItems(c.main, EditGroup);
    form->ui().produtos->setItemEditing(allowEditing);
    ClientDataSet &items = form->ui().produtos->CS_Pedidos_Produtos;
    if (!items.locate(QStringLiteral("CODIGO"), QVariantList{ItemProduct}))
        qFatal("the edited item was not loaded");
    return form;
}

// How the analyst gets from the typed quantity to OK: Enter (which moves on to OK) or Tab and then
// the space bar on OK, a mouse click on OK (the focus moves with it), or OK clicked by the program
// with the focus left in the edit.
enum class ToOk { Enter, Tab, MouseClick, ClickKeepingFocus };

// Answers the quantity dialog: types text into its edit and goes to OK, or closes it.
void answerQuantity(const std::optional<QString> &typed, QString *shownAtStart = nullptr,
                    ToOk how = ToOk::ClickKeepingFocus)
{
    whenDialogOpens([typed, shownAtStart, how](QWidget *dialog) {
        auto *edit = dialog->findChild<TEditCurrencyXP *>(QStringLiteral("EQtd"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("BtOk"));
        if (shownAtStart)
            *shownAtStart = edit->text();
        if (!typed) {
            dialog->close();
            return;
        }
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qFatal("the quantity dialog never became the active window");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, *typed);
        switch (how) {
        case ToOk::Enter:
        case ToOk::Tab:
            QTest::keyClick(edit, how == ToOk::Enter ? Qt::Key_Return : Qt::Key_Tab);
            if (QApplication::focusWidget() != ok)
                qFatal("the key did not move the focus on to OK");
            QTest::keyClick(ok, Qt::Key_Space);
            break;
        case ToOk::MouseClick:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        case ToOk::ClickKeepingFocus:
            ok->click();
            break;
        }
    });
}

// Rounds to whole cents so that floating-point residue does not decide a comparison. The
// intermediate value is an int, which limits amounts to about 21 million. A null becomes 0.0, so
// nulls must be tested on the variant itself.
double money(const QVariant &value)
{
    return qRound(value.toDouble() * 100) / 100.0;
}

} // namespace

Q_DECLARE_METATYPE(ToOk)

enum class Way { Direct, Web };
Q_DECLARE_METATYPE(Way)
// Where the branch's server dies: before the edit reaches it, or once it has committed the edit
// and before its answer is out.
enum class EditKill { BeforeTheEdit, AfterTheCommit };
Q_DECLARE_METATYPE(EditKill)

class TestItemEditing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void reducedQuantity_data();
    void reducedQuantity();
    void changeQuantity_data();
    void changeQuantity();
    void closingTheQuantityDialogWritesNothing();
    void deleteItem();
    void deletingTheLastItemLeavesNullTotals();
    void answeringNoDeletesNothing();
    void doubleClickOnlyWhileEditingIsAllowed_data();
    void doubleClickOnlyWhileEditingIsAllowed();
    void aFailingStatementLeavesNothingHalfDone();
    void twoWindowsOnOneItem_data();
    void twoWindowsOnOneItem();
    void editKilled_data();
    void editKilled();
};

void TestItemEditing::initTestCase()
{
    WriteDemoIni(Demo().branches[0].name);
}

void TestItemEditing::reducedQuantity_data()
{
    // The amount in ten-thousandths, the scale of Currency: 25000 is 2.5.
    QTest::addColumn<qint64>("scaled");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::newRow("5 to 3") << qint64(30000) << 5 << 3;
    // An exact half goes to the even neighbour, so 2.5 and 1.5 both give 2.
    QTest::newRow("2,5 to the even 2") << qint64(25000) << 3 << 2;
    QTest::newRow("1,5 to the even 2") << qint64(15000) << 3 << 2;
    QTest::newRow("2,5001 up") << qint64(25001) << 3 << 3;
    QTest::newRow("0,4 passes and gives 0") << qint64(4000) << 3 << 0;
    QTest::newRow("the same") << qint64(30000) << 3 << -1;
    QTest::newRow("more") << qint64(40000) << 3 << -1;
    // The comparison with the current quantity comes before the rounding: 2.9999 is below 3 and is
    // accepted, then rounds back to 3.
    QTest::newRow("2,9999 is less") << qint64(29999) << 3 << 3;
    QTest::newRow("zero") << qint64(0) << 3 << -1;
    QTest::newRow("negative") << qint64(-10000) << 3 << -1;
}

void TestItemEditing::reducedQuantity()
{
    QFETCH(qint64, scaled);
    QFETCH(int, current);
    QFETCH(int, expected);
    const std::optional<qint32> got = ReducedQuantity(Currency::fromScaled(scaled), current);
    // Acceptance is checked apart from the value, since 0 is an accepted result and only -1 stands
    // for a refusal.
    QCOMPARE(got.has_value(), expected >= 0);
    if (got)
        QCOMPARE(*got, expected);
}

void TestItemEditing::changeQuantity_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // -1: "Quantidade inválida", nothing written
    QTest::addColumn<ToOk>("how");
    QTest::newRow("5 to 3") << 5 << QStringLiteral("3") << 3 << ToOk::ClickKeepingFocus;
    QTest::newRow("3 to 2,5") << 3 << QStringLiteral("2,5") << 2 << ToOk::ClickKeepingFocus;
    QTest::newRow("3 to 0,4") << 3 << QStringLiteral("0,4") << 0 << ToOk::ClickKeepingFocus;
    QTest::newRow("the same") << 3 << QStringLiteral("3") << -1 << ToOk::ClickKeepingFocus;
    QTest::newRow("larger") << 3 << QStringLiteral("7") << -1 << ToOk::ClickKeepingFocus;
    QTest::newRow("zero") << 3 << QStringLiteral("0") << -1 << ToOk::ClickKeepingFocus;
    QTest::newRow("negative") << 3 << QStringLiteral("-2") << -1 << ToOk::ClickKeepingFocus;
    // The edit shows no decimals once it is left: the quantity read is the one typed.
    QTest::newRow("5 to 2,5, Enter") << 5 << QStringLiteral("2,5") << 2 << ToOk::Enter;
    QTest::newRow("5 to 2,5, Tab") << 5 << QStringLiteral("2,5") << 2 << ToOk::Tab;
    QTest::newRow("5 to 2,5, a mouse click on OK") << 5 << QStringLiteral("2,5") << 2 << ToOk::MouseClick;
    QTest::newRow("3 to 2,5, Enter") << 3 << QStringLiteral("2,5") << 2 << ToOk::Enter;
}

void TestItemEditing::changeQuantity()
{
    QFETCH(int, current);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(ToOk, how);
    resetEditOrder(current);
    const OrderState before = orderState();
    Connections c;
    auto form = windowOnItem(c);
    ScriptedDialogs dialogs;
    QString shown;
    answerQuantity(typed, &shown, how);
    form->ui().produtos->ui().AlterarQuantidade1->trigger();
    QCOMPARE(shown, QString::number(current));

    const OrderState after = orderState();
    if (stored < 0) {
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{QStringLiteral("Quantidade inválida")});
        QCOMPARE(after.quantity, before.quantity);
        QCOMPARE(after.referenceStock, StartStock);
        QCOMPARE(after.total, before.total);
        return;
    }
    QVERIFY(dialogs.shown().empty());
    QCOMPARE(after.quantity, std::optional<int>(stored));
    // The stock goes back under the reference code, not the item's own.
    QCOMPARE(after.referenceStock, StartStock + current - stored);
    QCOMPARE(after.itemStock, StartStock);
    QCOMPARE(money(after.total), stored * 10.00 + 2 * 7.50);
    QCOMPARE(money(after.commission), money(stored * 10.00 * 0.05 + 2 * 7.50 * 0.10));
    // The grid shows the reloaded items.
    ClientDataSet &items = form->ui().produtos->CS_Pedidos_Produtos;
    QVERIFY(items.locate(QStringLiteral("CODIGO"), QVariantList{ItemProduct}));
    QCOMPARE(items.fieldByName(QStringLiteral("QUANTIDADE")).asInteger(), stored);
}

void TestItemEditing::closingTheQuantityDialogWritesNothing()
{
    resetEditOrder(5);
    const OrderState before = orderState();
    Connections c;
    auto form = windowOnItem(c);
    ScriptedDialogs dialogs;
    answerQuantity(std::nullopt);
    form->ui().produtos->ui().AlterarQuantidade1->trigger();
    QVERIFY(dialogs.shown().empty());
    const OrderState after = orderState();
    QCOMPARE(after.quantity, before.quantity);
    QCOMPARE(after.referenceStock, StartStock);
    QCOMPARE(after.total, before.total);
}

void TestItemEditing::deleteItem()
{
    resetEditOrder(4);
    Connections c;
    auto form = windowOnItem(c);
    ScriptedDialogs dialogs;
    // The answer is queued first, as the question is asked inside the trigger call.
    dialogs.queueConfirm(true);
    form->ui().produtos->ui().ExcluirProduto1->trigger();
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Confirm),
             QStringList{QStringLiteral("Deseja realmente excluir esse produto?")});

    const OrderState after = orderState();
    QVERIFY(!after.quantity);
    // The deletion gives the stock back under the item's own code.
    QCOMPARE(after.itemStock, StartStock + 4);
    QCOMPARE(after.referenceStock, StartStock);
    QCOMPARE(money(after.total), 2 * 7.50);
    QCOMPARE(money(after.commission), money(2 * 7.50 * 0.10));
    ClientDataSet &items = form->ui().produtos->CS_Pedidos_Produtos;
    QCOMPARE(items.recordCount(), 1);
    QCOMPARE(form->ui().LTotalPedidoUnitario->text(), QStringLiteral("15,00"));
}

void TestItemEditing::deletingTheLastItemLeavesNullTotals()
{
    resetEditOrder(4);
    // Removed directly and before the window loads, so the edited item is the only one left to
    // delete.
    Execute(branchDb(), QStringLiteral("delete from pedidos_produtos where cod_pedido = ? and codigo = ?"),
            {EditOrder, OtherProduct});
    Connections c;
    auto form = windowOnItem(c);
    ScriptedDialogs dialogs;
    dialogs.queueConfirm(true);
    form->ui().produtos->ui().ExcluirProduto1->trigger();
    const OrderState after = orderState();
    QVERIFY(!after.quantity);
    // An order without items has null totals, not 0, and money() would hide that difference.
    QVERIFY(after.total.isNull());
    QVERIFY(after.commission.isNull());
    QVERIFY(form->ui().produtos->CS_Pedidos_Produtos.isEmpty());
}

void TestItemEditing::answeringNoDeletesNothing()
{
    resetEditOrder(4);
    const OrderState before = orderState();
    Connections c;
    auto form = windowOnItem(c);
    ScriptedDialogs dialogs;
    dialogs.queueConfirm(false);
    form->ui().produtos->ui().ExcluirProduto1->trigger();
    const OrderState after = orderState();
    QCOMPARE(after.quantity, before.quantity);
    QCOMPARE(after.itemStock, StartStock);
    QCOMPARE(after.total, before.total);
}

void TestItemEditing::doubleClickOnlyWhileEditingIsAllowed_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("not allowed") << false;
}

void TestItemEditing::doubleClickOnlyWhileEditingIsAllowed()
{
    QFETCH(bool, allowed);
    resetEditOrder(5);
    Connections c;
    auto form = windowOnItem(c, allowed);
    ScriptedDialogs dialogs;
    bool opened = false;
    // The callback captures locals by reference, so it must not run after this test has ended.
    QTimer *answer = whenDialogOpens([&](QWidget *dialog) {
        opened = true;
        dialog->close();
    });
    form->Grade1DblClick();
    QCOMPARE(opened, allowed);
    // No dialog opened, so the callback is still waiting. Deleting its timer keeps it from closing
    // a later dialog and writing to a variable that is gone.
    if (!allowed)
        delete answer;
}

void TestItemEditing::aFailingStatementLeavesNothingHalfDone()
{
    resetEditOrder(5);
    const OrderState before = orderState();
    // The stock update, the second statement of an edit, fails in this branch.
    Execute(branchDb(), QStringLiteral("create exception e_item_test 'estoque bloqueado'"));
    Execute(branchDb(), QStringLiteral("create trigger t_item_test for produtos before update as "
                                       "begin exception e_item_test; end"));
    Connections c;
    auto form = windowOnItem(c);
    bool failed = false;
    {
        ScriptedDialogs dialogs;
        dialogs.queueConfirm(true);
        answerQuantity(QStringLiteral("3"));
        try {
            // Called directly, not through the menu action, so the exception reaches this catch
            // without crossing Qt's signal delivery.
            form->AlterarQuantidade1Click();
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        // Cleared so that the deletion has to fail on its own account.
        failed = false;
        try {
            form->ExcluirProduto1Click();
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
    }
    // The trigger refers to the exception, so it is dropped first. Both must go, or later stock
    // updates in this branch would fail too.
    Execute(branchDb(), QStringLiteral("drop trigger t_item_test"));
    Execute(branchDb(), QStringLiteral("drop exception e_item_test"));

    const OrderState after = orderState();
    // Compared after both failed edits: the quantity is still 5, the stocks 100 and the header 1,
    // so whatever ran before the failing statement was undone.
    QCOMPARE(after.quantity, before.quantity);
    QCOMPARE(after.itemStock, StartStock);
    QCOMPARE(after.referenceStock, StartStock);
    QCOMPARE(after.total, before.total);
    QCOMPARE(after.commission, before.commission);
}

void TestItemEditing::twoWindowsOnOneItem_data()
{
    QTest::addColumn<bool>("firstDeletes");
    QTest::addColumn<bool>("secondDeletes");
    QTest::addColumn<QString>("told"); // what the second window's analyst reads
    const QString changed = QStringLiteral("O item foi alterado por outra análise desde que a lista foi carregada: a "
                                           "quantidade agora é 3. Nada foi gravado; os itens foram carregados de novo.");
    const QString gone = QStringLiteral("O item não está mais no pedido: outra análise o excluiu. Nada foi gravado; os "
                                        "itens foram carregados de novo.");
    QTest::newRow("both reduce") << false << false << changed;
    QTest::newRow("reduced, then deleted") << false << true << changed;
    QTest::newRow("deleted, then reduced") << true << false << gone;
    // What the second deletion asked for is done already, whoever did it.
    QTest::newRow("both delete") << true << true
                                 << QStringLiteral("O item já não está no pedido. Nada foi gravado; os itens foram "
                                                   "carregados de novo.");
}

// Two windows show the item with quantity 5; the first edit is written, the second finds the row
// no longer as its grid showed it: nothing written, no stock returned twice, its grid reloaded.
void TestItemEditing::twoWindowsOnOneItem()
{
    QFETCH(bool, firstDeletes);
    QFETCH(bool, secondDeletes);
    QFETCH(QString, told);
    resetEditOrder(5);
    Connections c1, c2;
    auto first = windowOnItem(c1);
    auto second = windowOnItem(c2);
    ScriptedDialogs dialogs;
    const auto edit = [&dialogs](TFormAnalise &form, bool deletes, const QString &quantity) {
        if (deletes) {
            dialogs.queueConfirm(true);
            form.ExcluirProduto1Click();
        } else {
            answerQuantity(quantity);
            form.AlterarQuantidade1Click();
        }
    };
    edit(*first, firstDeletes, QStringLiteral("3"));
    const OrderState written = orderState();
    QCOMPARE(written.quantity, firstDeletes ? std::optional<int>() : std::optional<int>(3));
    dialogs.clearShown();
    edit(*second, secondDeletes, QStringLiteral("4"));
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Information), QStringList{told});
    const OrderState after = orderState();
    QCOMPARE(after.quantity, written.quantity);
    QCOMPARE(after.itemStock, written.itemStock);
    QCOMPARE(after.referenceStock, written.referenceStock);
    QCOMPARE(after.total, written.total);
    QCOMPARE(after.itemStock + after.referenceStock, 2 * StartStock + (firstDeletes ? 5 : 2));
    ClientDataSet &items = second->ui().produtos->CS_Pedidos_Produtos;
    QCOMPARE(items.locate(QStringLiteral("CODIGO"), QVariantList{ItemProduct}), !firstDeletes);
    if (!firstDeletes)
        QCOMPARE(items.fieldByName(QStringLiteral("QUANTIDADE")).asInteger(), 3);
}

void TestItemEditing::editKilled_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<EditKill>("kill");
    QTest::addColumn<bool>("deletes");
    for (const Way way : {Way::Direct, Way::Web})
        for (const EditKill kill : {EditKill::BeforeTheEdit, EditKill::AfterTheCommit})
            for (const bool deletes : {false, true})
                QTest::addRow("%s, %s, %s", way == Way::Direct ? "direct" : "web",
                              kill == EditKill::BeforeTheEdit ? "server down before the edit"
                                                              : "server killed after the commit",
                              deletes ? "deletion" : "reduction to 3")
                    << way << kill << deletes;
}

// The branch's server dies during an edit of the item (5): a real Firebird server reached
// directly through a link whose answers go through one piece at a time (killed once it holds the
// edit committed), or zel-webserver killed as its answer starts. The analyst is told the edit may
// or may not be written only where it went out; once the server is back, the same edit from the
// same grid writes it if it is missing and, if it was written, says the item already holds it:
// the stock goes back once, the totals follow the item.
void TestItemEditing::editKilled()
{
    QFETCH(Way, way);
    QFETCH(EditKill, kill);
    QFETCH(bool, deletes);
    resetEditOrder(5);
    std::unique_ptr<FirebirdServer> server;
    std::unique_ptr<TcpRelay> link;
    std::unique_ptr<WebSide> web;
    QString stateDb = branchDb(), password = demoPassword;
    std::optional<QList<DemoBranch>> branches;
    if (way == Way::Direct) {
        static int copies = 0;
        const QString file = QStringLiteral("itens-%1.fdb").arg(++copies);
        server = std::make_unique<FirebirdServer>();
        stateDb = server->adoptDatabase(branchDb(), file);
        link = std::make_unique<TcpRelay>("127.0.0.1", server->port());
        password = server->sysdbaPassword();
        branches = QList<DemoBranch>{{Demo().branches[0].name, Demo().branches[0].database},
                                     {Demo().branches[1].name, server->connectionString(file, link->port())}};
    } else {
        web = std::make_unique<WebSide>();
    }
    Connections c, c2;
    for (Connections *each : {&c, &c2})
        each->main.setParams({QStringLiteral("user_name=") + demoUser, QStringLiteral("password=") + password});
    auto form = windowOnItem(c, true, branches);
    // The same analyst's second window on the order, opened before: its grid keeps showing 5.
    auto stale = windowOnItem(c2, true, branches);
    QCOMPARE(orderState(stateDb, password).quantity, std::optional<int>(5));
    ScriptedDialogs dialogs;
    const auto edit = [&](TFormAnalise &on) {
        QString error;
        try {
            if (deletes) {
                dialogs.queueConfirm(true);
                on.ExcluirProduto1Click();
            } else {
                answerQuantity(QStringLiteral("3"));
                on.AlterarQuantidade1Click();
            }
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        return error;
    };

    std::atomic<bool> stop{false}, killed{false};
    std::thread watch;
    if (kill == EditKill::BeforeTheEdit) {
        if (server)
            server->kill();
        else
            web->server->kill();
    } else if (server) {
        link->hold();
        watch = std::thread([&] {
            while (!stop && !killed) {
                if (!link->holding()) {
                    std::this_thread::yield();
                    continue;
                }
                if (orderState(stateDb, password).quantity != std::optional<int>(5)) {
                    ::kill(pid_t(server->pid()), SIGKILL);
                    killed = true;
                } else {
                    link->step();
                }
            }
        });
    } else {
        const qint64 pid = web->server->pid();
        web->relay->setDamage(RelayDamage::cut(8, [pid, &killed] {
            ::kill(pid_t(pid), SIGKILL);
            killed = true;
        }));
    }
    const QString error = edit(*form);
    stop = true;
    if (watch.joinable())
        watch.join();
    if (link)
        link->open();
    QCOMPARE(bool(killed), kill == EditKill::AfterTheCommit);
    // Reaped before anything reads the databases (a killed process not reaped yet still counts
    // for Firebird as the live owner of its locks).
    if (server)
        server->kill();
    else
        web->server->kill();
    // The edit's branch is down: the edit failed, or the items could not be loaded again after it.
    QVERIFY(!error.isEmpty());
    const bool wentOut = kill == EditKill::AfterTheCommit || way == Way::Web; // the web link took the request
    const QString unanswered = QStringLiteral("A filial não respondeu depois de receber a alteração do item: ela pode "
                                              "ter sido gravada ou não. Os itens serão carregados de novo para conferir.");
    const QStringList told = dialogs.texts(ScriptedDialogs::Kind::Information);
    QCOMPARE(told.size(), wentOut ? 1 : 0);
    if (wentOut)
        QVERIFY2(told.first().startsWith(unanswered), qPrintable(told.first()));

    if (server)
        server->start();
    else
        web->start();
    const std::optional<int> edited = deletes ? std::optional<int>() : std::optional<int>(3);
    OrderState state = orderState(stateDb, password);
    QCOMPARE(state.quantity, kill == EditKill::AfterTheCommit ? edited : std::optional<int>(5));
    // Loaded again, the window shows what the branch holds.
    form->LoadOrderItems(c.main, EditGroup);
    ClientDataSet &shown = form->ui().produtos->CS_Pedidos_Produtos;
    QCOMPARE(shown.locate(QStringLiteral("CODIGO"), QVariantList{ItemProduct}), state.quantity.has_value());
    if (state.quantity)
        QCOMPARE(shown.fieldByName(QStringLiteral("QUANTIDADE")).asInteger(), *state.quantity);

    // The same edit again, from the window that still shows 5.
    dialogs.clearShown();
    QCOMPARE(edit(*stale), QString());
    if (kill == EditKill::AfterTheCommit)
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Information),
                 QStringList{(deletes ? QStringLiteral("O item já não está no pedido.")
                                      : QStringLiteral("O item já está com a quantidade 3.")) +
                             QStringLiteral(" Nada foi gravado; os itens foram carregados de novo.")});
    else
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Information), QStringList());
    state = orderState(stateDb, password);
    QCOMPARE(state.quantity, edited);
    // The stock got back the released units once: under the reference code for a reduction, the
    // item's own code for a deletion.
    QCOMPARE(state.referenceStock, StartStock + (deletes ? 0 : 2));
    QCOMPARE(state.itemStock, StartStock + (deletes ? 5 : 0));
    QCOMPARE(money(state.total), (deletes ? 0 : 3 * 10.00) + 2 * 7.50);
    ClientDataSet &items = stale->ui().produtos->CS_Pedidos_Produtos;
    QCOMPARE(items.locate(QStringLiteral("CODIGO"), QVariantList{ItemProduct}), !deletes);
}

// Creates the application object that the widgets need before the tests run. The moc include has
// to follow the class, because its Q_OBJECT is declared in a source file.
QTEST_MAIN(TestItemEditing)
#include "tst_itemediting.moc"
