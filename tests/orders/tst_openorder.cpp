// Opening an order from the order list on a demo with two branches: the selected row, an order
// number or handheld code, a client code or document and a client found by name, each reaching
// the analysis window's opener with the arguments it must get, or the message that stops it.

#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "orders/OrderLookups.h"
#include "orders/UBuscaNome.h"
#include "orders/UCrivex.h"
#include "orders/UFones.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "tests/orders/support_orders.h"
#include "tests/support/Digits.h"
#include "tests/support/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// The tests compare these texts word for word, and in sequence, with what the window shows, so a
// changed wording in the window needs the same change here.
const QString IncompleteBatch = QStringLiteral(
    "Esse pedido faz parte de um lote ainda incompleto. Aguarde até que esteja pronto para analisar.");
const QString InvalidDocument = QStringLiteral("CPF/CNPJ do cliente inválido. Corrija-o no cadastro.");
const QString OrderNotFound = QStringLiteral("Pedido não encontrado.");
const QString NoOrderOfClient = QStringLiteral("Nenhum pedido encontrado para esse cliente.");
// Asked after an attempt on the selected row, even one refused for the client's document, but not
// for an incomplete batch and not for the typed or searched entries.
const QString RefreshQuestion = QStringLiteral("Deseja atualizar a lista agora?");

// What the analysis window was opened with.
struct Opened {
    // The three connections belong to the window; tests only compare their addresses with the
    // window's own members.
    TKovaIBDatabase *supportDb = nullptr;
    TKovaIBDatabase *mainDb = nullptr;
    TKovaIBDatabase *orderDb = nullptr;
    QString codDH;
    QString cpfCnpj;
    // Stays 0 when the order is identified by its handheld code, and carries the order number when
    // that code is empty.
    qint32 orderNo = 0;
    bool allowDecision = false;
    QString orderDbName; // where OrderDb pointed, and whether it was connected, at the call
    bool orderDbConnected = false;
};

// Puts a recorder in place of the analysis window, so opening an order returns at once and leaves
// only an entry behind. The lambda keeps a reference to the vector, which must live as long as the
// form can open orders. Name and state of the order connection are read during the call because
// the form may point it at another branch afterwards.
void recordOpens(TFormPrincipal &form, std::vector<Opened> &opened)
{
    form.setOrderAnalysisOpener([&opened](TKovaIBDatabase *support, TKovaIBDatabase *main, TKovaIBDatabase *order,
                                          const QString &codDH, const QString &cpfCnpj, qint32 orderNo,
                                          bool allowDecision, OrderQueue *) {
        opened.push_back({support, main, order, codDH, cpfCnpj, orderNo, allowDecision, order->DatabaseName(),
                          order->Connected()});
    });
}

// The first branch, where the typed entries look while the default branch is selected.
const QString &firstBranch()
{
    return Demo().branches[0].database;
}

// Returns the first field of the first row as text, or a null string when there is no row; a count
// of nothing therefore comes back as "0".
QString scalar(const QString &database, const QString &sql, const QVariantList &params = {})
{
    auto rows = Rows(database, sql, params);
    return rows->eof() ? QString() : rows->fields(0).asString();
}

// A stored coddh is the 18-character group followed by a part number, so the pattern covers every
// part of the group. Taking the minimum picks the same part each time.
QString orderNumberOfGroup(const QString &group)
{
    return scalar(firstBranch(), QStringLiteral("select min(pedido) from pedidos_mestre where coddh like ?"),
                  {group + u'%'});
}

// The client of an order group in the first branch: code and document as registered.
std::pair<QString, QString> clientOfGroup(const QString &group)
{
    auto rows = Rows(firstBranch(),
                     QStringLiteral("select first 1 c.codigo, c.cpf_cnpj from clientes c "
                                    "join pedidos_mestre m on m.cod_cliente = c.codigo where m.coddh like ?"),
                     {group + u'%'});
    return {rows->fields(0).asString(), rows->fields(1).asString()};
}

// Whether code is an order group of a client with those document digits that no order of the
// client's is later than: the latest group of that client.
bool isLatestGroupOfClient(const QString &code, const QString &documentDigits)
{
    // All orders are read and filtered here because registered documents may carry punctuation
    // that the digits to compare lack. Registrations that share a document count as one client.
    auto rows = Rows(firstBranch(),
                     QStringLiteral("select m.coddh, m.data, c.cpf_cnpj from pedidos_mestre m "
                                    "join clientes c on c.codigo = m.cod_cliente"));
    // Both dates start out invalid, which QDate orders before any real date, so the first matching
    // order replaces them.
    QDate groupDate, latest;
    for (; !rows->eof(); rows->next()) {
        if (digitsOf(rows->fields(2).asString()) != documentDigits)
            continue;
        const QDate date = rows->fields(1).asDate();
        latest = qMax(latest, date);
        // Cuts off the part number: "21474836470000000101" counts as group "214748364700000001".
        if (rows->fields(0).asString().left(18) == code)
            groupDate = qMax(groupDate, date);
    }
    // Two groups on the client's last day both qualify. The validity test keeps an unknown
    // document from passing, since with no match at all the two dates would be equal.
    return groupDate.isValid() && groupDate == latest;
}

// The handheld code of an order numbered with the largest 32-bit number, in the first branch,
// long ago (never a client's latest) and decided (never listed).
const QString LargestNumberGroup = QStringLiteral("214748364700000001");

// Inserts the order once per run, however often it is asked for, and leaves it in the first branch
// for the tests that follow.
void makeOrderWithTheLargestNumber()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    // Client and seller are borrowed from an existing order so that the new row refers to records
    // that exist.
    auto client = Rows(firstBranch(), QStringLiteral("select first 1 cod_cliente, cod_vendedor from pedidos_mestre "
                                                     "where coddh like ?"),
                       {Demo().facts.flaggedGroup + u'%'});
    // The stored code gets part 01, which makes 20 characters; the window is expected to hand on
    // only the 18 of the group.
    Execute(firstBranch(),
            QStringLiteral("insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status, baixado) "
                           "values (2147483647, ?, '2000-01-03', ?, ?, 'APTO', 'NÃO')"),
            {LargestNumberGroup + QStringLiteral("01"), client->fields(0).asInteger(), client->fields(1).asInteger()});
}

// Rewrites analisar_pedido of the branch cache for the test's lifetime.
class BranchDecisions {
public:
    // Keeps the file's bytes, then edits the cache through a dataset and writes it back whole.
    // Branches missing from the map keep their value. Construct it before the window starts, so
    // that the window reads the changed cache, and let it outlive the window.
    explicit BranchDecisions(const QMap<QString, QString> &byBranch)
    {
        const QString path = CacheFilePath(ZELConsts::BranchesFile);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the demo has no branch cache");
        saved_ = file.readAll();
        auto branches = LoadCacheFile(ZELConsts::BranchesFile);
        const Field &nome = branches->fieldByName(ZELConsts::BranchNameField);
        Field &allowed = branches->fieldByName(ZELConsts::AnalisarPedido);
        for (branches->first(); !branches->eof(); branches->next()) {
            if (byBranch.contains(nome.asString())) {
                branches->edit();
                allowed.setValue(byBranch.value(nome.asString()));
                branches->post();
            }
        }
        branches->saveToFile(path);
    }
    // Writes back the saved bytes instead of undoing the edits, so the file ends up exactly as it
    // was. A failed write ends the program, as later tests would run with the wrong decisions.
    ~BranchDecisions()
    {
        QFile file(CacheFilePath(ZELConsts::BranchesFile));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(saved_) != saved_.size())
            qFatal("cannot put the branch cache back");
    }

private:
    QByteArray saved_;
};

} // namespace

// Each window test starts a form whose opener records into opened_, queues the answers its dialogs
// will need, calls a menu or button handler and then compares the messages and the recorded
// openings. Answers and dialog callbacks have to be in place before the handler is called, because
// it returns only when its dialogs are done.
class TestOpenOrder : public QObject {
    Q_OBJECT

private slots:
    void init();

    void selectedOrder_data();
    void selectedOrder();
    void refreshOnYesReloadsTheList();
    void selectedOrderWarnsOfSharedPhonesFirst();
    void decisionsFollowTheSelectedBranch_data();
    void decisionsFollowTheSelectedBranch();
    void gridEnterAndDoubleClickOnlyWhileTheButtonIsEnabled();

    void byOrder_data();
    void byOrder();
    void byOrderRefusesWhatIsNoNumber_data();
    void byOrderRefusesWhatIsNoNumber();
    void typedOrderNumbers_data();
    void typedOrderNumbers();

    void byClient_data();
    void byClient();
    void byClientRefusesWhatIsNoNumber();

    void byName();
    void byNameCancelledOrEmpty_data();
    void byNameCancelledOrEmpty();

    void menuEntriesReachTheirHandlers();

private:
    std::unique_ptr<TFormPrincipal> startedForm();
    // One list for the whole class; init empties it before every test function and data row, so
    // sizes count only the current run. It outlives the local windows that write into it.
    std::vector<Opened> opened_;
};

void TestOpenOrder::init()
{
    // Makes the first branch the default, so the window starts with it selected, which is where
    // the typed entries look.
    WriteDemoIni(Demo().branches[0].name);
    opened_.clear();
}

std::unique_ptr<TFormPrincipal> TestOpenOrder::startedForm()
{
    auto form = ConnectedForm();
    form->StartOrderList();
    recordOpens(*form, opened_);
    return form;
}

// ---- the selected order ---------------------------------------------------------------------------

void TestOpenOrder::selectedOrder_data()
{
    QTest::addColumn<QString>("group"); // empty: the list is empty
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("opens");

    const demo::DemoFacts &facts = Demo().facts;
    QTest::newRow("an order to analyse") << facts.flaggedGroup << QStringList{RefreshQuestion} << true;
    QTest::newRow("incomplete batch") << facts.incompleteBatchGroup << QStringList{IncompleteBatch} << false;
    QTest::newRow("client without document")
        << facts.invalidDocumentGroup << QStringList{InvalidDocument, RefreshQuestion} << false;
    // With no row the document is empty, so an empty list ends in the same message as a client
    // without a document.
    QTest::newRow("empty list") << QString() << QStringList{InvalidDocument, RefreshQuestion} << false;
}

void TestOpenOrder::selectedOrder()
{
    QFETCH(QString, group);
    QFETCH(QStringList, messages);
    QFETCH(bool, opens);

    auto form = startedForm();
    if (group.isEmpty()) {
        // The rows are removed straight from the window's dataset, so the grid has to be told or
        // it would still count them.
        form->CS_Pedidos.emptyDataSet();
        form->Grade->dataSetChanged();
    } else {
        QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), group));
    }
    const QString document = group.isEmpty() ? QString() : form->CS_Pedidos.fieldByName(QStringLiteral("CPF_CNPJ")).asString();
    const int rows = form->CS_Pedidos.recordCount();

    ScriptedDialogs dialogs;
    // An answer is queued only where the question must come; answering No keeps the loaded rows
    // for the count compared below.
    if (messages.contains(RefreshQuestion))
        dialogs.queueConfirm(false);
    form->Pedido1Click();

    QCOMPARE(dialogs.texts(), messages);
    QCOMPARE(opened_.size(), size_t(opens ? 1 : 0));
    QCOMPARE(form->CS_Pedidos.recordCount(), rows); // No: the list stays as it was
    if (!opens)
        return;
    const Opened &o = opened_.front();
    QCOMPARE(o.supportDb, &form->DBSuporte);
    QCOMPARE(o.mainDb, &form->AIBZEL);
    QCOMPARE(o.orderDb, &form->DB1);
    QCOMPARE(o.codDH, group);
    QCOMPARE(o.cpfCnpj, document);
    QCOMPARE(o.orderNo, 0);
    // Allowed because the order was picked in the list and the first branch permits decisions; the
    // tests of the typed entries expect false.
    QVERIFY(o.allowDecision);
    QCOMPARE(o.orderDbName, firstBranch());
    QVERIFY(o.orderDbConnected);
}

void TestOpenOrder::refreshOnYesReloadsTheList()
{
    // The refresh question also follows an analysis refused for the document.
    auto form = startedForm();
    // The rows are counted and then removed behind the window's back, so only a real reload can
    // bring the count back. The empty list also leads to the invalid document message first.
    const int rows = form->CS_Pedidos.recordCount();
    QVERIFY(rows > 0);
    form->CS_Pedidos.emptyDataSet();
    form->Grade->dataSetChanged();

    ScriptedDialogs dialogs;
    dialogs.queueConfirm(true);
    form->Pedido1Click();
    QCOMPARE(dialogs.texts(), (QStringList{InvalidDocument, RefreshQuestion}));
    QCOMPARE(form->CS_Pedidos.recordCount(), rows);
}

void TestOpenOrder::selectedOrderWarnsOfSharedPhonesFirst()
{
    auto form = startedForm();
    QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), Demo().facts.sharedPhoneGroup));

    QStringList sharing;
    // Starts as true so that a callback that never runs fails the check after the click.
    bool openedBefore = true;
    // Registered before the click because the phone dialog is modal and holds Pedido1Click until
    // its OK button is pressed from here.
    whenDialogOpens([&](QWidget *dialog) {
        auto *fones = qobject_cast<TFormFones *>(dialog);
        QVERIFY(fones);
        openedBefore = !opened_.empty();
        ClientDataSet &rows = fones->Qry_Telefones;
        for (rows.first(); !rows.eof(); rows.next())
            sharing << digitsOf(rows.fieldByName(QStringLiteral("CPF_CNPJ")).asString());
        fones->ui().BtOk->click();
    });
    ScriptedDialogs dialogs;
    dialogs.queueConfirm(false);
    form->Pedido1Click();

    QVERIFY(!openedBefore);
    QVERIFY2(sharing.size() > 1, qPrintable(sharing.join(u',')));
    QVERIFY(sharing.contains(Demo().facts.sharedPhoneDocument));
    QCOMPARE(opened_.size(), size_t(1));
    QCOMPARE(opened_.front().codDH, Demo().facts.sharedPhoneGroup);
    QCOMPARE(dialogs.texts(), QStringList{RefreshQuestion});
}

void TestOpenOrder::decisionsFollowTheSelectedBranch_data()
{
    QTest::addColumn<QString>("selectedBranchAllows");
    QTest::addColumn<QString>("rowBranchAllows");
    QTest::addColumn<bool>("allowDecision");

    // The two branches get opposite values in both rows, so the result shows which branch was
    // asked.
    QTest::newRow("selected branch says no") << QStringLiteral("NÃO") << QStringLiteral("SIM") << false;
    QTest::newRow("selected branch says yes") << QStringLiteral("SIM") << QStringLiteral("NÃO") << true;
}

void TestOpenOrder::decisionsFollowTheSelectedBranch()
{
    QFETCH(QString, selectedBranchAllows);
    QFETCH(QString, rowBranchAllows);
    QFETCH(bool, allowDecision);

    // With all branches listed, the split order's row lies in the second branch while the
    // disabled combo still shows the first.
    BranchDecisions decisions({{Demo().branches[0].name, selectedBranchAllows},
                               {Demo().branches[1].name, rowBranchAllows}});
    auto form = startedForm();
    form->CAgrupado->click();
    form->LoadOrderList();
    QCOMPARE(form->CCDs->currentText(), Demo().branches[0].name);
    QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), Demo().facts.splitGroup));
    QCOMPARE(form->CS_Pedidos.fieldByName(QStringLiteral("DB")).asString(), Demo().branches[1].database);

    ScriptedDialogs dialogs;
    dialogs.queueConfirm(false);
    form->Pedido1Click();
    QCOMPARE(opened_.size(), size_t(1));
    QCOMPARE(opened_.front().allowDecision, allowDecision);
    // The connection follows the row's branch although the permission came from the selected one.
    QCOMPARE(opened_.front().orderDbName, Demo().branches[1].database);
}

void TestOpenOrder::gridEnterAndDoubleClickOnlyWhileTheButtonIsEnabled()
{
    auto form = startedForm();
    QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), Demo().facts.flaggedGroup));
    // locate moves the dataset; the grid's current row is brought along so that Enter is pressed
    // on the located order.
    form->Grade->syncCurrentRow();
    ScriptedDialogs dialogs;

    // No answer is queued in this half, since neither the key nor the double click may get as far
    // as a question.
    form->BtAnalisar->setEnabled(false);
    QTest::keyClick(form->Grade, Qt::Key_Return);
    form->GradeDblClick();
    QVERIFY(opened_.empty());

    form->BtAnalisar->setEnabled(true);
    dialogs.queueConfirm(false);
    QTest::keyClick(form->Grade, Qt::Key_Return);
    dialogs.queueConfirm(false);
    form->GradeDblClick();
    QCOMPARE(opened_.size(), size_t(2));
    QCOMPARE(opened_.back().codDH, Demo().facts.flaggedGroup);
}

// ---- by order number or handheld code ------------------------------------------------------------

void TestOpenOrder::byOrder_data()
{
    QTest::addColumn<QString>("typed");
    // Null and empty differ here: QString() means no window, QString("") a window opened with an
    // empty code, as for the order without handheld code.
    QTest::addColumn<QString>("codDH");        // what the window gets; null: not opened
    QTest::addColumn<QString>("documentOf");   // group whose client's document it gets
    QTest::addColumn<int>("orderNo");
    QTest::addColumn<QString>("message");

    const demo::DemoFacts &facts = Demo().facts;
    const QString flagged = facts.flaggedGroup;
    QTest::newRow("order number") << orderNumberOfGroup(flagged) << flagged << flagged << 0 << QString();
    QTest::newRow("order number with blanks")
        << u' ' + orderNumberOfGroup(flagged) + u' ' << flagged << flagged << 0 << QString();
    // For a group of 18 digits this types four digits, a dot, eight digits, a dash and the last
    // six; the punctuation must be dropped.
    QTest::newRow("handheld code, punctuated")
        << flagged.left(4) + u'.' + flagged.mid(4, 8) + u'-' + flagged.mid(12) << flagged << flagged << 0 << QString();
    QTest::newRow("handheld code with a part number") << flagged + QStringLiteral("02") << flagged << flagged << 0
                                                      << QString();
    // Eighteen digits are taken as a handheld code, not as a number too large. Finding no order
    // leaves no document, hence this message and not OrderNotFound.
    QTest::newRow("18 digits no order has")
        << QStringLiteral("999999999999999999") << QString() << QString() << 0 << InvalidDocument;
    QTest::newRow("order without handheld code")
        << QString::number(facts.noHandheldLatestOrder) << QString("") << QString() << facts.noHandheldLatestOrder
        << QString();
    QTest::newRow("order number 0") << QStringLiteral("0") << QString() << QString() << 0 << OrderNotFound;
    QTest::newRow("order number no order has")
        << QStringLiteral("987654321") << QString() << QString() << 0 << OrderNotFound;
    makeOrderWithTheLargestNumber();
    QTest::newRow("the largest 32-bit order number")
        << QStringLiteral("2147483647") << LargestNumberGroup << LargestNumberGroup << 0 << QString();
}

void TestOpenOrder::byOrder()
{
    QFETCH(QString, typed);
    QFETCH(QString, codDH);
    QFETCH(QString, documentOf);
    QFETCH(int, orderNo);
    QFETCH(QString, message);

    auto form = startedForm();
    // DB1 elsewhere first: the entry points it at the selected branch itself.
    ConnectBranch(form->DB1, Demo().branches[1].database, form->AIBZEL);
    ScriptedDialogs dialogs;
    dialogs.queueInputText(typed);
    form->PorPedido1Click();

    QCOMPARE(dialogs.shown().front().caption, QStringLiteral("Análise Por Cliente"));
    QCOMPARE(dialogs.shown().front().text, QStringLiteral("Número/Cód DH do Pedido"));
    QCOMPARE(dialogs.inputInitials(), QStringList{QString()});
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Information), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Confirm).isEmpty()); // no refresh question
    QCOMPARE(form->DB1.DatabaseName(), firstBranch());
    // Tests for null, since isEmpty would also skip the order without a handheld code, which must
    // open.
    if (codDH.isNull()) {
        QVERIFY(opened_.empty());
        return;
    }
    QCOMPARE(opened_.size(), size_t(1));
    const Opened &o = opened_.front();
    QCOMPARE(o.codDH, codDH);
    QCOMPARE(o.orderNo, orderNo);
    QVERIFY(!o.allowDecision);
    QCOMPARE(o.orderDbName, firstBranch());
    QCOMPARE(o.orderDb, &form->DB1);
    // An order without a handheld code hands over its own client's document.
    const QString expected = documentOf.isEmpty() ? Demo().facts.noHandheldDocument
                                                  : digitsOf(clientOfGroup(documentOf).second);
    QCOMPARE(digitsOf(o.cpfCnpj), expected);
}

void TestOpenOrder::byOrderRefusesWhatIsNoNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("no digit") << QStringLiteral("abc");
    QTest::newRow("empty") << QString("");
    QTest::newRow("beyond a 32-bit number") << QStringLiteral("99999999999");
    // 2147483647 is the largest value of a signed 32-bit number, so this one is refused while the
    // number just below it opens an order in byOrder.
    QTest::newRow("one past the largest 32-bit number") << QStringLiteral("2147483648");
}

void TestOpenOrder::byOrderRefusesWhatIsNoNumber()
{
    QFETCH(QString, typed);
    auto form = startedForm();
    ScriptedDialogs dialogs;
    dialogs.queueInputText(typed);
    QVERIFY_THROWS_EXCEPTION(ConversionError, form->PorPedido1Click());
    QVERIFY(opened_.empty());

    // No text means the input was cancelled. That ends quietly, and the same window still works
    // after the error before it.
    dialogs.queueInputText(std::nullopt);
    form->PorPedido1Click();
    QVERIFY(opened_.empty());
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Information), QStringList());
}

void TestOpenOrder::typedOrderNumbers_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<qint64>("number"); // -1: refused
    QTest::newRow("largest 32-bit number") << QStringLiteral("2147483647") << qint64(2147483647);
    // Thirteen digits, yet accepted: the value decides, not the length.
    QTest::newRow("leading zeros") << QStringLiteral("0002147483647") << qint64(2147483647);
    QTest::newRow("one past it") << QStringLiteral("2147483648") << qint64(-1);
}

void TestOpenOrder::typedOrderNumbers()
{
    QFETCH(QString, digits);
    QFETCH(qint64, number);
    if (number < 0)
        QVERIFY_THROWS_EXCEPTION(ConversionError, TypedOrderNumber(digits));
    else
        QCOMPARE(qint64(TypedOrderNumber(digits)), number);
}

// ---- by client code or document ------------------------------------------------------------------

void TestOpenOrder::byClient_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("document"); // digits the window gets; null: not opened
    QTest::addColumn<int>("orderNo");      // -1: the latest group of that client, with code
    QTest::addColumn<QString>("message");

    const demo::DemoFacts &facts = Demo().facts;
    const auto [code, document] = clientOfGroup(facts.flaggedGroup);
    QTest::newRow("client code") << code << digitsOf(document) << -1 << QString();
    QTest::newRow("document, punctuated") << document << digitsOf(document) << -1 << QString();
    QTest::newRow("document, digits only") << digitsOf(document) << digitsOf(document) << -1 << QString();
    QTest::newRow("client code no client has") << QStringLiteral("987654") << QString() << 0 << InvalidDocument;
    // The client entry answers a code too large with the invalid document message, where the order
    // entry raises a ConversionError.
    QTest::newRow("client code beyond a 32-bit number")
        << QStringLiteral("9999999999") << QString() << 0 << InvalidDocument;
    // Its pattern is wider than cpf_cnpj: a search that finds nothing, not a truncation error.
    QTest::newRow("document longer than any") << QString(30, u'7') << QString() << 0 << NoOrderOfClient;
    QTest::newRow("orders without handheld code")
        << facts.noHandheldDocument << facts.noHandheldDocument << facts.noHandheldLatestOrder << QString();

    // A registered client with no order at all, whose digits no ordering client's document holds.
    auto candidates = Rows(firstBranch(), QStringLiteral("select c.cpf_cnpj from clientes c where not exists "
                                                         "(select 1 from pedidos_mestre m where m.cod_cliente = c.codigo) "
                                                         "order by c.codigo"));
    for (; !candidates->eof(); candidates->next()) {
        const QString digits = digitsOf(candidates->fields(0).asString());
        // Fewer digits than the 11 of a CPF could be taken for a client code instead of a
        // document.
        if (digits.size() < 11)
            continue;
        // Puts a percent sign before, between and after the digits, so 11 digits make 23
        // characters and match a document with or without punctuation.
        QString pattern = QStringLiteral("%");
        for (QChar d : digits)
            pattern += d + QStringLiteral("%");
        // A client whose digits also occur in an ordering client's document is passed over,
        // because a search by pattern would find that client's orders.
        if (scalar(firstBranch(), QStringLiteral("select count(*) from pedidos_mestre m join clientes c "
                                                 "on c.codigo = m.cod_cliente where c.cpf_cnpj like ?"),
                   {pattern}) == QStringLiteral("0")) {
            QTest::newRow("client without orders") << digits << QString() << 0 << NoOrderOfClient;
            break;
        }
    }
}

void TestOpenOrder::byClient()
{
    QFETCH(QString, typed);
    QFETCH(QString, document);
    QFETCH(int, orderNo);
    QFETCH(QString, message);

    auto form = startedForm();
    ScriptedDialogs dialogs;
    dialogs.queueInputText(typed);
    form->CdigoCPFCNPJ1Click();

    QCOMPARE(dialogs.shown().front().caption, QStringLiteral("Análise Por Cliente"));
    QCOMPARE(dialogs.shown().front().text, QStringLiteral("Código ou CPF/CNPJ do Cliente"));
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Information), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Confirm).isEmpty());
    if (document.isNull()) {
        QVERIFY(opened_.empty());
        return;
    }
    QCOMPARE(opened_.size(), size_t(1));
    const Opened &o = opened_.front();
    QCOMPARE(digitsOf(o.cpfCnpj), document);
    QVERIFY(!o.allowDecision);
    QCOMPARE(o.orderDbName, firstBranch());
    // The expected group is not fixed in the data: any group on the client's last order date
    // passes, in its 18-character form without the part number.
    if (orderNo < 0) {
        QCOMPARE(o.orderNo, 0);
        QCOMPARE(o.codDH.size(), 18);
        QVERIFY2(isLatestGroupOfClient(o.codDH, document), qPrintable(o.codDH));
    } else {
        QCOMPARE(o.codDH, QString());
        QCOMPARE(o.orderNo, orderNo);
    }
}

void TestOpenOrder::byClientRefusesWhatIsNoNumber()
{
    auto form = startedForm();
    ScriptedDialogs dialogs;
    // A text without any digit raises the error, while digits that match nobody only lead to a
    // message, as in byClient.
    dialogs.queueInputText(QStringLiteral("sem números"));
    QVERIFY_THROWS_EXCEPTION(ConversionError, form->CdigoCPFCNPJ1Click());
    dialogs.queueInputText(std::nullopt);
    form->CdigoCPFCNPJ1Click();
    QVERIFY(opened_.empty());
    QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Information).isEmpty());
}

// ---- by client name -------------------------------------------------------------------------------

void TestOpenOrder::byName()
{
    auto form = startedForm();
    const auto [code, document] = clientOfGroup(Demo().facts.flaggedGroup);
    const QString name =
        scalar(firstBranch(), QStringLiteral("select nome_razao from clientes where codigo = ?"), {code.toInt()});

    QString caption;
    // Drives the real search dialog from inside the modal loop that NomeRazoSocial1Click starts,
    // so it must be registered before that call.
    whenDialogOpens([&](QWidget *dialog) {
        auto *search = qobject_cast<TFormCliente *>(dialog);
        QVERIFY(search);
        caption = search->windowTitle();
        QTest::keyClicks(search->ui().ENome, name);
        // Several clients may match the name, so the wanted one is picked by its code, and the
        // grid then follows the dataset.
        QVERIFY(search->Qry_Clientes.locate(QStringLiteral("CODIGO"), code.toInt()));
        search->ui().Grade2->syncCurrentRow();
        search->ui().BtOk->click();
    });
    ScriptedDialogs dialogs;
    form->NomeRazoSocial1Click();

    QCOMPARE(caption, QStringLiteral("Localizar Cliente"));
    QCOMPARE(opened_.size(), size_t(1));
    const Opened &o = opened_.front();
    QCOMPARE(o.cpfCnpj, digitsOf(document));
    QCOMPARE(o.orderNo, 0);
    QVERIFY(isLatestGroupOfClient(o.codDH, digitsOf(document)));
    QVERIFY(!o.allowDecision);
    QVERIFY(dialogs.shown().empty());
}

// Cancel must win even with clients listed, and OK must do nothing both when the search found
// nobody and when the query was never opened. None of the three shows a message.
void TestOpenOrder::byNameCancelledOrEmpty_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("cancelled with rows") << QStringLiteral("A") << false;
    QTest::newRow("OK without rows") << QStringLiteral("NINGUÉM SE CHAMA ASSIM") << true;
    QTest::newRow("OK before any search") << QString() << true;
}

void TestOpenOrder::byNameCancelledOrEmpty()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    auto form = startedForm();
    whenDialogOpens([&](QWidget *dialog) {
        auto *search = qobject_cast<TFormCliente *>(dialog);
        QVERIFY(search);
        if (!typed.isEmpty())
            QTest::keyClicks(search->ui().ENome, typed);
        (ok ? search->ui().BtOk : search->ui().BtCancelar)->click();
    });
    ScriptedDialogs dialogs;
    form->NomeRazoSocial1Click();
    QVERIFY(opened_.empty());
    QVERIFY(dialogs.shown().empty());
}

// ---- the menu -------------------------------------------------------------------------------------

void TestOpenOrder::menuEntriesReachTheirHandlers()
{
    auto form = startedForm();
    QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), Demo().facts.flaggedGroup));
    const QString flagged = Demo().facts.flaggedGroup;
    const QString document = clientOfGroup(flagged).second;
    ScriptedDialogs dialogs;
    // Typed answers are taken in the order queued, which must therefore be the order of the menu:
    // the client's document first, then the order code. The name search between them opens a real
    // dialog, which the callback rejects.
    dialogs.queueConfirm(false);         // Pedido Selecionado
    dialogs.queueInputText(document);    // Código ou CPF/CNPJ
    dialogs.queueInputText(flagged);     // Por Pedido
    whenDialogOpens([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); }); // Nome/Razão Social

    QStringList entries;
    // A std::function, since the lambda calls itself for submenus and needs a declared type to do
    // so.
    const std::function<void(QMenu *)> trigger = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->menu()) {
                trigger(action->menu());
            } else if (!action->isSeparator() && !action->isCheckable()) { // the queue mode opens no order
                entries << action->text();
                action->trigger();
            }
        }
    };
    trigger(form->MenuAnalisar);
    QCOMPARE(entries, (QStringList{QStringLiteral("Pedido Selecionado"), QStringLiteral("Código ou CPF/CNPJ"),
                                   QStringLiteral("Nome/Razão Social"), QStringLiteral("Por Pedido")}));
    // Four entries but three openings: the rejected name search opens nothing. The client entry
    // comes second and its group is not compared, since the client's latest group may be another
    // than the selected one.
    QCOMPARE(opened_.size(), size_t(3));
    QCOMPARE(opened_[0].codDH, flagged);
    QCOMPARE(opened_[2].codDH, flagged);
    QCOMPARE(dialogs.pendingAnswers(), 0);

    // The button itself opens the selected order.
    dialogs.queueConfirm(false);
    form->BtAnalisar->click();
    QCOMPARE(opened_.size(), size_t(4));

    // The default opener is the analysis window itself.
    form->setOrderAnalysisOpener({});
    // Forgets the earlier dialogs so that the final comparison sees only this opening.
    dialogs.clearShown();
    dialogs.queueConfirm(false);
    QString analysed;
    whenDialogOpens([&](QWidget *window) {
        // The close button is pressed whether or not the label is found, so the modal window ends;
        // a missing label leaves the text empty and the comparison fails.
        if (auto *pedido = window->findChild<QLabel *>(QStringLiteral("LPedido")))
            analysed = pedido->text();
        window->findChild<QPushButton *>(QStringLiteral("BtFechar"))->click();
    });
    form->Pedido1Click();
    QCOMPARE(analysed, flagged);
    QCOMPARE(dialogs.texts(), QStringList{RefreshQuestion});
}

QTEST_MAIN(TestOpenOrder)
#include "tst_openorder.moc"
