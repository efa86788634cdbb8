// The pages of the analysis window that load on first display, on a demo with two branches and a
// client of its own in both: the receivables with their totals, colours, days, cost centres and
// payments, the branch register's inactive branches, a failed load and the wait panel; the
// history's periods, totals, options and colours, and the lot label; the cancellations merged
// across branches and the returns in branch order.

#include "analysis/pages/ClientPage.h"
#include "analysis/pages/CostCentres.h"
#include "analysis/pages/HistoryPage.h"
#include "analysis/pages/ReceivablesPage.h"
#include "analysis/pages/ReturnsPage.h"
#include "analysis/UAnalisePedido.h"
#include "analysis/core/AnalysisContext.h"
#include "data/ZELConsts.h"
#include "app/ExceptionGuard.h"
#include "grid/DataGrid.h"
#include "platform/firebird/SqlText.h"
#include "platform/system/Errors.h"
#include "platform/system/Formats.h"
#include "tests/analysis/support_analysis.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <tuple>
#include <vector>

using namespace crivex;
using namespace crivex::test;

namespace {

// The client of these tests: the same code in both branches, its document punctuated in the
// first and bare in the second.
const QString ClientDocument = QStringLiteral("11.222.333/0001-81");
// The rows inserted by these tests take numbers from 880001 up, in separate ranges for clients,
// receivables, payments, orders, lots and handheld orders. A new row needs a number still free in
// its range.
constexpr int ClientCode = 880001;
// The receivables, cancellations and handheld orders are dated from this fixed day, and
// PagesWindow gives the same day to the form, so what is due or overdue does not depend on when
// the tests run. The history's orders count from the current date instead.
const QDate Reference(2026, 12, 23);

const QString &branchDb(int branch)
{
    return Demo().branches[size_t(branch)].database;
}

const QString &branchName(int branch)
{
    return Demo().branches[size_t(branch)].name;
}

// The mask keeps two decimals even for zero, so the expected texts match the labels character by
// character; a zero total reads "0,00".
QString money(double value)
{
    return formatFloat(QStringLiteral("#,###,###,##0.00"), value);
}

// One row of contas_receber together with the branch that holds it. The settled flag is stored as
// SIM or NÃO, and what is left to pay is valor less valorBaixado.
struct Receivable {
    int branch;
    const char *documento;
    QDate vencimento;
    double valor;
    double valorBaixado;
    // An invalid date is bound as null, which stands for a receivable without a payment date.
    QDate dataBaixa;
    bool baixado;
    const char *centro;
    // When this is empty the grid shows the name of the branch the row came from; otherwise the
    // text itself is shown, as with LOJA 2.
    const char *cd;
};

// Open: due on the reference date (to fall due), the day before (overdue, partly paid), one in
// the second branch. Settled: paid 3 days late, 2 days early, and without a payment date.
const Receivable receivables[] = {
    {0, "R-HOJE", Reference, 100.00, 0, {}, false, "1.01.001", ""},
    {0, "R-ONTEM", Reference.addDays(-1), 40.00, 10.00, {}, false, "9.99", ""},
    {1, "R-OUTRO", Reference.addDays(18), 25.00, 0, {}, false, "1.01.002", "LOJA 2"},
    {0, "S-ATRASO", Reference.addDays(-13), 50.00, 50.00, Reference.addDays(-10), true, "1.01.001", ""},
    {0, "S-ANTES", Reference.addDays(-13), 70.00, 60.00, Reference.addDays(-15), true, "1.01.003", ""},
    {1, "S-OUTRO", Reference.addDays(-40), 30.00, 30.00, {}, true, "1.01.001", ""},
};

// Inserts the client, its receivables and the payments of one of them. The static flag makes a
// second call do nothing, since the rows have fixed codes and stay in the demo databases for the
// whole run.
void makeClient()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int branch : {0, 1})
        Execute(branchDb(branch), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, ?, ?)"),
                {ClientCode, QStringLiteral("CLIENTE DAS PÁGINAS LTDA"),
                 branch == 0 ? ClientDocument : QStringLiteral("11222333000181")});
    // The counter is raised before use and runs on across both branches, so the six receivables
    // get 880101 to 880106 in table order.
    int code = 880100;
    for (const Receivable &r : receivables)
        Execute(branchDb(r.branch),
                QStringLiteral("insert into contas_receber (codigo, codigo_cliente, nome_cliente, documento, historico, "
                               "data_emissao, vencimento, valor, valor_baixado, data_baixa, baixado, centro_custo, cd, "
                               "tipo_documento) values (?, ?, 'CLIENTE DAS PÁGINAS LTDA', ?, 'TESTE', ?, ?, ?, ?, ?, ?, ?, ?, 'DP')"),
                {++code, ClientCode, QString::fromLatin1(r.documento), Reference.addDays(-60), r.vencimento, r.valor,
                 r.valorBaixado, r.dataBaixa.isValid() ? QVariant(r.dataBaixa) : QVariant(),
                 r.baixado ? QStringLiteral("SIM") : QStringLiteral("NÃO"), QString::fromLatin1(r.centro),
                 QString::fromLatin1(r.cd)});
    // Both payments name the document R-HOJE: 880201 with 10 received and 880202 with 20. The
    // payments test relies on there being two, the first of them COBRANÇA 1.
    for (int i = 1; i <= 2; ++i)
        Execute(branchDb(0),
                QStringLiteral("insert into cobranca_filial (codigo, cliente, documento, historico, vlr_original, vlr_recebido) "
                               "values (?, ?, 'R-HOJE', ?, 100, ?)"),
                {880200 + i, ClientCode, QStringLiteral("COBRANÇA %1").arg(i), 10.0 * i});
}

// The client's orders for the history: today, 300, 700 and 800 days back in the first branch (the
// main database), 10 days back in the second; one with two payment forms and no handheld code,
// one in a lot without a load, with two handheld payment texts.
struct HistoryOrder {
    int branch;
    int pedido;
    // A null pointer is stored as a null code, which leaves the order without a handheld group and
    // therefore without a payment text.
    const char *coddh;
    int daysBack;
    bool settled;
    std::vector<std::tuple<char, int, double>> items; // payment form, quantity, unit price
};

// An order's total is the sum of quantity times unit price: 880301 gives 3 x 100 = 300 and 880302
// gives 2 x 10 + 5 = 25. The expected totals of the period and row tests are worked out from these
// numbers, so a change here has to be carried over there.
const HistoryOrder historyOrders[] = {
    {0, 880301, "HST000000000000001A", 0, false, {{'2', 3, 100.00}}},
    {0, 880302, nullptr, 300, true, {{'1', 2, 10.00}, {'3', 1, 5.00}}},
    {0, 880303, "HST000000000000003A", 700, false, {{'4', 1, 7.00}}},
    {0, 880304, "HST000000000000004A", 800, false, {{'2', 1, 1000.00}}},
    {1, 880305, "HST000000000000005A", 10, false, {{'2', 1, 11.00}}},
    // Inside a 365-day year but not the history's 360-day one.
    {1, 880306, "HST000000000000006A", 363, false, {{'2', 1, 2.00}}},
};

// The first representative of a branch (the demo gives every branch the same ones).
int representative(int branch, int place = 0)
{
    // The ordering by code gives a place the same meaning on each call. Places count from 0 and
    // record numbers from 1, hence the added one; the branch must have a representative at that
    // place.
    auto reps = Rows(branchDb(branch), QStringLiteral("select codigo from vendedores order by codigo"));
    reps->setRecNo(place + 1);
    return reps->fields(0).asInteger();
}

// Dates the history's orders back from the day: the history's periods count back from the
// engine's current date.
void dateHistory(const QDate &day)
{
    // Just the dates change, so makeHistory must have inserted the orders before. Running it again
    // with another day moves them all by the same distance and keeps the gaps between them.
    for (const HistoryOrder &o : historyOrders)
        Execute(branchDb(o.branch), QStringLiteral("update pedidos_mestre set data = ? where pedido = ?"),
                {day.addDays(-o.daysBack), o.pedido});
}

// Inserts the orders with their items, one lot and two handheld orders, once per run. The dates
// written here are provisional for the period test, which sets them again through dateHistory
// before it loads.
void makeHistory()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (const HistoryOrder &o : historyOrders) {
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status, baixado) "
                               "values (?, ?, ?, ?, ?, 'APTO', ?)"),
                {o.pedido, o.coddh ? QVariant(QString::fromLatin1(o.coddh)) : QVariant(),
                 QDate::currentDate().addDays(-o.daysBack), ClientCode, representative(o.branch),
                 o.settled ? QStringLiteral("SIM") : QStringLiteral("NÃO")});
        // Items are numbered from 1 within each order, so 880302 gets the sequences 1 and 2 for
        // its two payment forms.
        int sequence = 0;
        for (const auto &[form, quantity, price] : o.items)
            Execute(branchDb(o.branch),
                    QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, "
                                   "valor_original, valor_unitario) values (?, 10101, ?, ?, ?, ?, ?)"),
                    {o.pedido, ++sequence, QString(QChar::fromLatin1(form)), quantity, price, price});
    }
    // The lot has a null load on purpose: the history column shows it as "0 / 880401", while the
    // lot label leaves the part before the slash blank.
    Execute(branchDb(0), QStringLiteral("insert into lotes_mestre (numero, carregamento) values (880401, null)"));
    Execute(branchDb(0), QStringLiteral("insert into lotes_pedidos (num_lote, pedido) values (880401, 880301)"));
    // The two codes differ in their last character alone, so both belong to the group
    // HST000000000000001. Its payment text is the one with the larger total, here 30 DD with 50
    // against A VISTA with 10.
    const std::tuple<int, const char *, const char *, double> texts[] = {
        {880501, "HST000000000000001A", "A VISTA", 10.00}, {880502, "HST000000000000001B", "30 DD", 50.00}};
    for (const auto &[pedido, coddh, pgto, total] : texts)
        Execute(branchDb(0),
                QStringLiteral("insert into pedidos_palm (pedido, coddh, data, codigo_cliente, codigo_vendedor, status, pgto, total) "
                               "values (?, ?, ?, ?, ?, 'APTO', ?, ?)"),
                {pedido, QString::fromLatin1(coddh), Reference, ClientCode, representative(0), QString::fromLatin1(pgto), total});
}

// A second client for the history's lot and payment texts: orders in both branches, in one lot,
// in two, in a lot shared with another order and in none; handheld codes whose first 18
// characters hold "_" or "%" (so the payment text is the one their LIKE pattern selects, among
// handheld orders whose codes only the wildcard matches), one without a handheld code, and
// groups with two payment texts whose totals decide.
const QString LookupDocument = QStringLiteral("33.444.555/0001-06");
constexpr int LookupClientCode = 880002;

struct LookupOrder {
    int branch;
    int pedido;
    const char *coddh;
    int daysBack;
    std::vector<int> lots; // lotes_mestre.numero of the order's lots
};

// The days back rise from 5 to 10 down the table, with no two orders on the same day. The history
// lists the latest first, so its rows come in table order and the lookup test can compare both
// lists directly; a new entry must keep that order.
const LookupOrder lookupOrders[] = {
    {0, 880311, "LKP000000000000011A", 5, {880411}},
    {0, 880312, "LKP_00000000000012A", 6, {880412, 880413}},
    {0, 880313, nullptr, 7, {880411}},
    {0, 880314, "LKP000000000000014A", 8, {}},
    {1, 880315, "LKP%00000000000015A", 9, {880415}},
    {1, 880316, "LKP000000000000016A", 10, {}},
};

struct LookupLot {
    int branch;
    int numero;
    QVariant carregamento;
};

// The order 880312 is in a lot with load 3 and in one with a null load, so it covers both an order
// with several lots and the replacement of a null load by 0.
const LookupLot lookupLots[] = {
    {0, 880411, 12}, {0, 880412, 3}, {0, 880413, QVariant()}, {1, 880415, 4},
};

// Handheld orders of the groups above: branch, code, payment text, total.
const std::tuple<int, const char *, const char *, double> lookupPayments[] = {
    {0, "LKP000000000000011A", "A VISTA", 10.00},
    {0, "LKP000000000000011B", "30 DD", 30.00},
    {0, "LKP000000000000011C", "A VISTA", 25.00},
    {0, "LKP_00000000000012B", "BOLETO", 5.00},
    {0, "LKPX00000000000012C", "CHEQUE", 9.00},
    {1, "LKP%00000000000015B", "PIX", 4.00},
    {1, "LKPZZ00000000000015", "CARTAO", 20.00},
    {1, "LKP000000000000016A", "30/60 DD", 8.00},
};

// Called once, from initTestCase. The client gets the same code and the same punctuated document
// in both branches, and its orders have one item of 10 each, because the lots and payment texts
// are what these rows are for.
void makeLookupHistory()
{
    for (int branch : {0, 1})
        Execute(branchDb(branch), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, ?, ?)"),
                {LookupClientCode, QStringLiteral("CLIENTE DOS LOTES LTDA"), LookupDocument});
    for (const LookupLot &lot : lookupLots)
        Execute(branchDb(lot.branch), QStringLiteral("insert into lotes_mestre (numero, carregamento) values (?, ?)"),
                {lot.numero, lot.carregamento});
    for (const LookupOrder &o : lookupOrders) {
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status, baixado) "
                               "values (?, ?, ?, ?, ?, 'APTO', 'NÃO')"),
                {o.pedido, o.coddh ? QVariant(QString::fromLatin1(o.coddh)) : QVariant(),
                 QDate::currentDate().addDays(-o.daysBack), LookupClientCode, representative(o.branch)});
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, "
                               "valor_original, valor_unitario) values (?, 10101, 1, '2', 1, 10, 10)"),
                {o.pedido});
        // An order gets one link row per lot, so an empty list leaves it in no lot and 880312 ends
        // up with two links.
        for (int lot : o.lots)
            Execute(branchDb(o.branch), QStringLiteral("insert into lotes_pedidos (num_lote, pedido) values (?, ?)"),
                    {lot, o.pedido});
    }
    // Raised before use, so the handheld orders are numbered from 880521. These numbers are
    // unrelated to the orders above; what ties the two together is the first 18 characters of the
    // code.
    int pedido = 880520;
    for (const auto &[branch, coddh, pgto, total] : lookupPayments)
        Execute(branchDb(branch),
                QStringLiteral("insert into pedidos_palm (pedido, coddh, data, codigo_cliente, codigo_vendedor, status, pgto, total) "
                               "values (?, ?, ?, ?, ?, 'APTO', ?, ?)"),
                {++pedido, QString::fromLatin1(coddh), Reference, LookupClientCode, representative(branch),
                 QString::fromLatin1(pgto), total});
}

// What one-shot queries per row read for an order of the branch: its lot and its payment text.
QString lotOfOneRow(int branch, int pedido)
{
    // In SQL, joining null to a text gives null, so coalesce turns a missing load or number into 0
    // to keep the rest of the text. For an order in two lots the first row the engine returns
    // counts, and the page has to show the same one.
    auto rows = Rows(branchDb(branch), QStringLiteral(
        "select coalesce(lotes_mestre.carregamento, 0)||' / '||coalesce(lotes_mestre.numero, 0) from lotes_mestre, "
        "lotes_pedidos where (lotes_mestre.numero = lotes_pedidos.num_lote) and (lotes_pedidos.pedido = %1)").arg(pedido));
    return rows->isEmpty() ? QString() : rows->fields(0).asString();
}

QString paymentOfOneRow(int branch, const QString &codDH)
{
    // Without this exit an empty code would become the pattern "%", which matches any handheld
    // order that has a code, and the text of an unrelated order would come back.
    if (codDH.isEmpty())
        return QString();
    // The totals are summed per payment text and the largest sum comes first. The code is quoted
    // for SQL, but a "_" or "%" within its 18 characters still acts as a wildcard, and the page
    // has to give the same result for such codes.
    auto rows = Rows(branchDb(branch), QStringLiteral("select first 1 pgto, sum(total) from pedidos_palm where coddh like ") +
                                           QuotedSqlString(QString(codDH.left(18) + u'%')) +
                                           QStringLiteral("group by 1 order by 2 desc"));
    return rows->isEmpty() ? QString() : rows->fields(0).asString();
}

// Handheld orders marked for exclusion: one group and representative in both branches, one group
// with two representatives in the first; returned lines of a product whose name is longer than
// the grid's 30 characters, in both branches.
struct Cancellation {
    int branch;
    int pedido;
    const char *coddh;
    int rep; // place among the branch's representatives
    int daysBack;
    double total;
};

// The first two rows share group and representative across the branches and become one line of 10
// + 15 = 25. The last two share group and branch but not the representative, so they stay apart,
// which makes three lines in the grid.
const Cancellation cancellations[] = {
    {0, 880601, "CAN000000000000001A", 0, 30, 10.00},
    {1, 880602, "CAN000000000000001B", 0, 20, 15.00},
    {0, 880603, "CAN000000000000002A", 0, 5, 5.00},
    {0, 880604, "CAN000000000000002B", 1, 5, 6.00},
};

// The name has 41 characters. It is cut to 40 when the product is inserted and to 30 in the grid,
// where it ends in "NOME B".
const QString LongProductName = QStringLiteral("PRODUTO DE TESTE COM UM NOME BEM COMPRIDO");

// The status EXCLUIR is what makes the handheld order a cancellation. Days count back from the
// reference date, and rep is a place that is turned into the code which the given branch has
// there.
void insertCancellation(int branch, int pedido, const QString &coddh, int client, int rep, int daysBack, double total)
{
    Execute(branchDb(branch),
            QStringLiteral("insert into pedidos_palm (pedido, coddh, data, codigo_cliente, codigo_vendedor, status, total) "
                           "values (?, ?, ?, ?, ?, 'EXCLUIR', ?)"),
            {pedido, coddh, Reference.addDays(-daysBack), client, representative(branch, rep), total});
}

void makeCancellationsAndReturns()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (const Cancellation &c : cancellations)
        insertCancellation(c.branch, c.pedido, QString::fromLatin1(c.coddh), ClientCode, c.rep, c.daysBack, c.total);
    for (int branch : {0, 1}) {
        Execute(branchDb(branch),
                QStringLiteral("insert into produtos (codigo, nome, fabricante, tipo, cor) values (880701, ?, 'FÁBRICA', 'TESTE', 'AZU')"),
                {LongProductName.left(40)});
        // The quantity is branch + 2, so the returns are worth 2 x 12.50 = 25.00 in the first
        // branch and 3 x 12.50 = 37.50 in the second. Each one names the cancelled order of its
        // own branch, which leads back to the test client.
        Execute(branchDb(branch),
                QStringLiteral("insert into lotes_devolucoes (num_lote, pedido, codigo, quantidade, valor_unitario, voltar_estoque) "
                               "values (?, ?, 880701, ?, 12.50, ?)"),
                {880710 + branch, branch == 0 ? 880601 : 880602, branch + 2, branch == 0 ? QStringLiteral("SIM") : QStringLiteral("NÃO")});
    }
}

// The analysis window of the test client, as set-up leaves it.
struct PagesWindow {
    // Declared before the form because members are built in this order and destroyed in the
    // reverse one: bareWindow needs the connections to exist, and they outlive the form made with
    // them.
    Connections c;
    std::unique_ptr<TFormAnalise> form;

    explicit PagesWindow(const QString &document = ClientDocument) : form(bareWindow(c))
    {
        form->ReferenceDate = QDateTime(Reference, QTime(0, 0), Qt::UTC);
        // The pages find their client through the document shown here, so a test picks another
        // client by passing another document, and an unknown one gives an empty history.
        form->ui().dadosPessoais->ui().LCnpj->setText(document);
    }
    ReceivablesPage &receivables() { return *form->ui().contasReceber; }
    // Index 0 selects the open receivables and 1 the settled ones. The handler is called directly
    // because a combo box emits no change signal when it is set to the index it already has, so
    // asking for 0 on a fresh window could not count on one.
    void loadReceivables(int baixado)
    {
        receivables().ui().CBaixado->setCurrentIndex(baixado);
        form->CBaixadoClick();
    }
};

// Locates the row whose field has the value and gives its 0-based place, the cursor left elsewhere
// so that the grid colours the row as an unselected one.
int rowOf(ClientDataSet &data, const QString &field, const QString &value)
{
    // The callers check for -1 before they use the result as a row.
    if (!data.locate(field, value))
        return -1;
    // Record numbers count from 1, grid rows from 0. For the first row the cursor goes to the last
    // record, otherwise to the first: record 3 of 3 gives row 2 and leaves the cursor on record 1.
    // With a single record there is nowhere else to go.
    const int row = data.recNo() - 1;
    data.setRecNo(row == 0 ? data.recordCount() : 1);
    return row;
}

// What the application-wide handler saw: the error, and whether the wait panel still showed.
struct HandlerSeen {
    QString message;
    bool waitPanelVisible = false;
    // Set by a test that wants to know about the panel. While it is null, waitPanelVisible stays
    // false.
    QLabel *waitPanel = nullptr;
};
// The handler is installed as a plain function without a context of its own, so its findings go to
// this global. A test resets it before installing the handler, or it would read the error of an
// earlier one.
HandlerSeen seen;

// Rethrowing is the way to reach the message inside an exception_ptr. The panel is looked at while
// the handler runs, because once the load has returned it is hidden again and the order of the two
// could no longer be seen.
void recordError(QObject *, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        seen.message = QString::fromUtf8(e.what());
    }
    seen.waitPanelVisible = seen.waitPanel && seen.waitPanel->isVisible();
}

} // namespace

// Each test opens its own PagesWindow, while the rows in the demo databases are shared. A test
// that changes a row of the support database has to put it back, since Qt Test runs the slots in
// the order declared here and the later ones load the same rows.
class TestPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void receivables_data();
    void receivables();
    void receivableTotals_data();
    void receivableTotals();
    void costCentresAreReadOncePerLife();
    void costCentreNames_data();
    void costCentreNames();
    void inactiveBranchIsNotSearched();
    void paymentsOfAReceivable();
    void failedLoadHidesTheWaitPanelAfterTheError();
    void failedLoadLeavesTheTotalsOfAnEmptyGrid_data();
    void failedLoadLeavesTheTotalsOfAnEmptyGrid();

    void historyPeriods_data();
    void historyPeriods();
    void historyRows_data();
    void historyRows();
    void historyLookupsEqualOneQueryPerRow_data();
    void historyLookupsEqualOneQueryPerRow();
    void historyOfAnUnknownClient();
    void lotLabelReload_data();
    void lotLabelReload();

    void cancellations_data();
    void cancellations();
    void returnsInBranchOrder();
    void clientWithoutCancellationsIsSearchedAgain();
};

void TestPages::initTestCase()
{
    // The fixtures and the expected values address the branches as 0 and 1, so a demo with any
    // other number of branches must stop the run here.
    QCOMPARE(Demo().branches.size(), size_t(2));
    WriteDemoIni(Demo().branches[0].name);
    makeClient();
    makeHistory();
    makeCancellationsAndReturns();
    makeLookupHistory();
    // Cancellations are merged by group and representative, so the merged line needs the first
    // representative to have the same code in both branches. The tests also look up lines of
    // either branch with the codes of the first.
    QCOMPARE(representative(1, 0), representative(0, 0));
    // Cost centres with letters in their codes, one of them without a name; in place before the
    // first receivables load reads the list.
    Execute(Demo().supportDatabase, QStringLiteral("insert into centro_custos (codigo, descricao, tipo) values "
                                                   "('1.01.9ab', 'CARTÕES', 'R')"));
    // The empty description serves the case in costCentreNames where the code itself stands in for
    // a missing name.
    Execute(Demo().supportDatabase, QStringLiteral("insert into centro_custos (codigo, descricao, tipo) values "
                                                   "('1.01.9cd', '', 'R')"));
}

void TestPages::receivables_data()
{
    QTest::addColumn<int>("baixado");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("cd");
    QTest::addColumn<QVariant>("dias");
    QTest::addColumn<QString>("centro");
    QTest::addColumn<QColor>("colour");

    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    // A null QVariant in the days column means that the field must be null, not 0. A receivable
    // due on the reference date itself is not overdue yet, so it is blue.
    QTest::newRow("due on the reference date") << 0 << "R-HOJE" << branchName(0) << QVariant() << "VENDAS A PRAZO" << blue;
    // The centre 9.99 is not in the cost centre list, so the grid shows the code. This is the one
    // red row: open and due before the reference date.
    QTest::newRow("due the day before, unknown centre")
        << 0 << "R-ONTEM" << branchName(0) << QVariant() << "9.99" << red;
    QTest::newRow("second branch, its own CD") << 0 << "R-OUTRO" << "LOJA 2" << QVariant() << "CHEQUES PRÉ-DATADOS" << blue;
    // The days are the due date less the payment date: due 13 days before the reference date and
    // paid 10 days before it gives -3. The row below was paid 15 days before and gives 2.
    QTest::newRow("paid 3 days late") << 1 << "S-ATRASO" << branchName(0) << QVariant(-3) << "VENDAS A PRAZO" << blue;
    QTest::newRow("paid 2 days early") << 1 << "S-ANTES" << branchName(0) << QVariant(2) << "CHEQUES DEVOLVIDOS" << blue;
    QTest::newRow("settled without a payment date")
        << 1 << "S-OUTRO" << branchName(1) << QVariant() << "VENDAS A PRAZO" << blue;
}

void TestPages::receivables()
{
    QFETCH(int, baixado);
    QFETCH(QString, documento);
    QFETCH(QString, cd);
    QFETCH(QVariant, dias);
    QFETCH(QString, centro);
    QFETCH(QColor, colour);

    PagesWindow w;
    w.loadReceivables(baixado);
    ClientDataSet &data = w.receivables().CS_Receber;
    // The fixture has three open and three settled receivables spread over both branches, so
    // either half must bring three rows.
    QCOMPARE(data.recordCount(), 3);
    const int row = rowOf(data, QStringLiteral("DOCUMENTO"), documento);
    QVERIFY(row >= 0);
    // Values are read by row number because rowOf has moved the cursor away from the row under
    // test.
    auto value = [&](const char *field) { return data.valueAt(row, data.fieldByName(QString::fromLatin1(field)).index()); };
    QCOMPARE(value("CD").toString(), cd);
    QCOMPARE(value("DIAS").isNull(), dias.isNull());
    if (!dias.isNull())
        QCOMPARE(value("DIAS").toInt(), dias.toInt());
    QCOMPARE(value("CENTRO_CUSTO_STR").toString(), centro);
    QCOMPARE(value("CODIGO_CLIENTE").toInt(), ClientCode);
    QVERIFY(value("DB").toString() == branchDb(0) || value("DB").toString() == branchDb(1));
    // The grid takes over the cursor position first, so that the row under test is coloured as an
    // unselected one.
    w.receivables().ui().Grade2->syncCurrentRow();
    QCOMPARE(w.receivables().ui().Grade2->gridModel().cellColors(row).foreground, colour);
}

void TestPages::receivableTotals_data()
{
    QTest::addColumn<int>("baixado");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toFallDue");
    QTest::addColumn<bool>("overdueShown");
    QTest::addColumn<QString>("overdue");

    // Open: what is left of each document; settled: the documents' whole values.
    QTest::newRow("NÃO") << 0 << "Total Vencer:" << money(100 + 25) << true << money(40 - 10);
    // The settled total uses the face values: S-ANTES counts with 70 although 60 was paid. The
    // overdue labels are hidden in this half, so their expected text stays empty and is not
    // compared.
    QTest::newRow("SIM") << 1 << "Total:" << money(50 + 70 + 30) << false << QString();
}

void TestPages::receivableTotals()
{
    QFETCH(int, baixado);
    QFETCH(QString, caption);
    QFETCH(QString, toFallDue);
    QFETCH(bool, overdueShown);
    QFETCH(QString, overdue);

    PagesWindow w;
    w.loadReceivables(baixado);
    const ReceivablesPage::Ui &ui = w.receivables().ui();
    QCOMPARE(ui.LTotal->text(), caption);
    QCOMPARE(ui.LVencer->text(), toFallDue);
    // The window is never shown here, so isVisible would be false for any label. isHidden tells
    // whether the label itself was hidden.
    QCOMPARE(!ui.LTotal2->isHidden(), overdueShown);
    QCOMPARE(!ui.LVencido->isHidden(), overdueShown);
    if (overdueShown)
        QCOMPARE(ui.LVencido->text(), overdue);

    // Back to the open half: both totals again.
    w.loadReceivables(0);
    QCOMPARE(ui.LTotal->text(), QStringLiteral("Total Vencer:"));
    QVERIFY(!ui.LVencido->isHidden());
}

// The name is changed between two loads of the same window, and the refresh must still show the
// old one, because the list is kept in memory after the first read.
void TestPages::costCentresAreReadOncePerLife()
{
    PagesWindow w;
    w.loadReceivables(0);
    Execute(Demo().supportDatabase, QStringLiteral("update centro_custos set descricao = 'OUTRO NOME' where codigo = '1.01.001'"));
    w.form->BtAtualizarReceberClick();
    // The old name goes back before the checks, since a failed check returns from the test at once
    // and would leave the changed name for the tests that follow.
    Execute(Demo().supportDatabase, QStringLiteral("update centro_custos set descricao = 'VENDAS A PRAZO' where codigo = '1.01.001'"));
    ClientDataSet &data = w.receivables().CS_Receber;
    QVERIFY(data.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-HOJE")));
    QCOMPARE(data.fieldByName(QStringLiteral("CENTRO_CUSTO_STR")).asString(), QStringLiteral("VENDAS A PRAZO"));
}

void TestPages::costCentreNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("as written") << "1.01.9ab" << "CARTÕES";
    QTest::newRow("other letter case") << "1.01.9AB" << "CARTÕES";
    // When there is no name, the code comes back as the caller wrote it: 1.01.9CD, although the
    // list holds 1.01.9cd. Letter case matters neither for finding an entry nor for finding it
    // nameless.
    QTest::newRow("no name: the code") << "1.01.9CD" << "1.01.9CD";
    QTest::newRow("not in the list: the code") << "1.01.9ef" << "1.01.9ef";
}

void TestPages::costCentreNames()
{
    QFETCH(QString, code);
    QFETCH(QString, shown);
    PagesWindow w;
    // nameOf is called without a window or a connection, so a load has to come first to make sure
    // the list has been read.
    w.loadReceivables(0);
    QCOMPARE(CostCentreNames::nameOf(code), shown);
}

void TestPages::inactiveBranchIsNotSearched()
{
    // The register's ANTIGA has no database at all; the second branch stays in the branch list.
    Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set ativo = 'NÃO' where nome = ?"), {branchName(1)});
    PagesWindow w;
    w.loadReceivables(0);
    // Active again before the checks, so that a failing one does not switch the branch off for the
    // rest of the run. The two rows left are R-HOJE and R-ONTEM of the first branch.
    Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set ativo = 'SIM' where nome = ?"), {branchName(1)});
    ClientDataSet &data = w.receivables().CS_Receber;
    QCOMPARE(data.recordCount(), 2);
    QVERIFY(!data.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-OUTRO")));
}

void TestPages::paymentsOfAReceivable()
{
    PagesWindow w;
    ReceivablesPage &page = w.receivables();
    // The titles show before any receivable is asked for.
    const GridModel &payments = page.ui().Grade5->gridModel();
    // The grid takes its columns from paymentColumns before any query has run, so the titles stand
    // over an empty grid. They are checked again after a load, which must not replace them.
    QCOMPARE(payments.columnCount(), int(ReceivablesPage::paymentColumns().size()));
    QCOMPARE(payments.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cobrança"));
    QCOMPARE(payments.headerData(10, Qt::Horizontal).toString(), QStringLiteral("Usuário"));
    QCOMPARE(payments.rowCount(), 0);

    w.loadReceivables(0);
    QVERIFY(page.CS_Receber.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-HOJE")));
    // The payments asked for are those of the receivable under the cursor, which is why a locate
    // comes before each click.
    w.form->BtPagamentosClick();
    QCOMPARE(page.Qry_Pagamentos.recordCount(), 2);
    QCOMPARE(page.Qry_Pagamentos.fieldByName(QStringLiteral("HISTORICO")).asString(), QStringLiteral("COBRANÇA 1"));
    QCOMPARE(page.ui().Grade5->gridModel().headerData(5, Qt::Horizontal).toString(), QStringLiteral("Valor Orig."));

    // Another receivable without payments, then one whose branch cannot be reached.
    QVERIFY(page.CS_Receber.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-ONTEM")));
    w.form->BtPagamentosClick();
    QCOMPARE(page.Qry_Pagamentos.recordCount(), 0);
    QVERIFY(page.CS_Receber.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-HOJE")));
    w.form->BtPagamentosClick();
    // The change is made in the loaded row, not in the branch register, so just the payment query
    // goes to a missing file. The two payments loaded before must survive the failure, in the data
    // set and in the grid.
    page.CS_Receber.edit();
    page.CS_Receber.fieldByName(QStringLiteral("DB")).setAsString(QDir::temp().filePath(QStringLiteral("nao-existe.fdb")));
    page.CS_Receber.post();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, w.form->BtPagamentosClick());
    QCOMPARE(page.Qry_Pagamentos.recordCount(), 2);
    QCOMPARE(page.ui().Grade5->model()->rowCount(), 2);
}

void TestPages::failedLoadHidesTheWaitPanelAfterTheError()
{
    PagesWindow w;
    // A child widget counts as visible only while its window is shown, so without this the panel
    // would be reported as hidden in any case.
    w.form->show();
    seen = HandlerSeen{};
    seen.waitPanel = w.form->ui().PAguarde1;
    const ApplicationExceptionHandler before = CurrentApplicationExceptionHandler();
    SetApplicationExceptionHandler(&recordError);
    // The branch register points to a missing file just for the load that the tab change starts.
    // The path and the previous handler are put back before the checks, as a failed check ends the
    // test.
    Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set db = ? where nome = ?"),
            {QDir::temp().filePath(QStringLiteral("nao-existe.fdb")), branchName(1)});
    w.form->ui().AdvOfficePager1->setCurrentIndex(TFormAnalise::PageContasReceber);
    Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set db = ? where nome = ?"), {branchDb(1), branchName(1)});
    SetApplicationExceptionHandler(before);

    QVERIFY(!seen.message.isEmpty());
    QVERIFY2(seen.waitPanelVisible, "the error is shown while the panel still shows");
    QVERIFY(!w.form->ui().PAguarde1->isVisible());
    // Nothing of the failed load, and the next visit loads again.
    QVERIFY(w.receivables().isEmpty());
    // The pager reports a change only when the index differs, so the test leaves the page and
    // comes back to start the second load, which finds the register repaired and brings the three
    // open rows.
    w.form->ui().AdvOfficePager1->setCurrentIndex(TFormAnalise::PageDadosPessoais);
    w.form->ui().AdvOfficePager1->setCurrentIndex(TFormAnalise::PageContasReceber);
    QCOMPARE(w.receivables().CS_Receber.recordCount(), 3);
}

void TestPages::failedLoadLeavesTheTotalsOfAnEmptyGrid_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("baixado");
    QTest::addColumn<QStringList>("totals"); // the page's total labels after the failed load

    const QString zero = money(0);
    QTest::newRow("receivables, open") << "receivables" << 0 << QStringList{"Total Vencer:", zero, "Total Vencido:", zero};
    // Two texts instead of four, because the overdue labels are hidden for settled receivables and
    // the test collects just the labels that are not hidden.
    QTest::newRow("receivables, settled") << "receivables" << 1 << QStringList{"Total:", zero};
    QTest::newRow("history") << "history" << 0
                             << QStringList{" Total Aberto: " + zero, "Total Baixado: " + zero, "Total à Vista: " + zero,
                                            "Total 30 Dias: " + zero, "   Total 30/60 DD: " + zero,
                                            "Total 30/60/90 DD: " + zero};
}

void TestPages::failedLoadLeavesTheTotalsOfAnEmptyGrid()
{
    QFETCH(QString, page);
    QFETCH(int, baixado);
    QFETCH(QStringList, totals);

    PagesWindow w;
    const bool receivables = page == QLatin1String("receivables");
    const ReceivablesPage::Ui &r = w.receivables().ui();
    const HistoryPage::Ui &h = w.form->ui().historico->ui();
    r.CBaixado->setCurrentIndex(baixado);
    // The load goes through the window's own button handlers, so the error takes the same path to
    // the application handler as it would after a click.
    const auto load = [&] {
        if (receivables)
            w.form->BtAtualizarReceberClick();
        else
            w.form->BtHistoricoClick();
    };
    const auto shown = [&] {
        QStringList texts;
        const std::vector<QLabel *> labels = receivables
            ? std::vector<QLabel *>{r.LTotal, r.LVencer, r.LTotal2, r.LVencido}
            : std::vector<QLabel *>{h.LAberto, h.LBaixado, h.LV1, h.LV2, h.LV3, h.LV4};
        for (QLabel *label : labels)
            if (!label->isHidden())
                texts << label->text();
        return texts;
    };
    load();
    // The first load succeeds and must show other totals than the expected zeros. Otherwise the
    // last comparison could pass without the failed load having touched the labels.
    QVERIFY(shown() != totals);

    // The second branch cannot be reached: the receivables ask the branch register, the history
    // the branch list.
    const QString missing = QDir::temp().filePath(QStringLiteral("nao-existe.fdb"));
    // This is the list the application itself reads, held by shared pointer, so an edit here
    // reaches the history's next load.
    std::shared_ptr<ClientDataSet> list = AnalysisContext::branches();
    // The path is changed in the register and in the list, so one step covers both pages. The same
    // function puts the right path back after the load and before the results are checked.
    const auto pointSecondBranchAt = [&](const QString &database) {
        Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set db = ? where nome = ?"), {database, branchName(1)});
        QVERIFY(list->locate(ZELConsts::BranchNameField, branchName(1)));
        list->edit();
        list->fieldByName(ZELConsts::BranchDbField).setAsString(database);
        list->post();
    };
    pointSecondBranchAt(missing);
    seen = HandlerSeen{};
    const ApplicationExceptionHandler before = CurrentApplicationExceptionHandler();
    SetApplicationExceptionHandler(&recordError);
    load();
    SetApplicationExceptionHandler(before);
    pointSecondBranchAt(branchDb(1));

    QVERIFY(!seen.message.isEmpty());
    QCOMPARE(receivables ? w.receivables().CS_Receber.recordCount() : w.form->ui().historico->CS_Pedidos.recordCount(), 0);
    QCOMPARE(shown(), totals);
}

void TestPages::historyPeriods_data()
{
    QTest::addColumn<int>("years");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("totals");

    // Latest first; the payment-form totals are the main database's (the first branch) only.
    QTest::newRow("0 years: today on") << 0 << QStringList{"880301"}
                                       << QStringList{money(300), money(0), money(0), money(300), money(0), money(0)};
    // Open is 300 + 11 = 311 and settled is 25. The 11 of 880305 counts as open but is missing
    // from the 30-day total, because that order is in the second branch. The order from 363 days
    // back lies outside the 360.
    QTest::newRow("1 year: 360 days back")
        << 1 << QStringList{"880301", "880305", "880302"}
        << QStringList{money(311), money(25), money(20), money(300), money(5), money(0)};
    // Adds 2 and 7 to the open total, 311 + 9 = 320. The 7 also appears in the last total, being
    // paid by form 4 in the first branch. The order of 1000 from 800 days back stays out of the
    // 720.
    QTest::newRow("2 years: 720 days back")
        << 2 << QStringList{"880301", "880305", "880302", "880306", "880303"}
        << QStringList{money(320), money(25), money(20), money(300), money(5), money(7)};
}

void TestPages::historyPeriods()
{
    QFETCH(int, years);
    QFETCH(QStringList, orders);
    QFETCH(QStringList, totals);

    PagesWindow w;
    HistoryPage &page = *w.form->ui().historico;
    page.ui().SAnos->setValue(years);
    // Loaded again when midnight passed during the load, the orders dated from the new day.
    for (QDate day; day != QDate::currentDate();) {
        // The day starts out as an invalid date, which differs from today, so the body runs at
        // least once. It ends when the date after the load is still the one the orders were dated
        // from.
        day = QDate::currentDate();
        dateHistory(day);
        w.form->BtHistoricoClick();
    }
    // The sequence is compared as well as the content, so the rows must come latest first across
    // both branches.
    QCOMPARE(columnOf(page.CS_Pedidos, QStringLiteral("PEDIDO")), orders);
    const HistoryPage::Ui &ui = page.ui();
    QCOMPARE(ui.LAberto->text(), QStringLiteral(" Total Aberto: ") + totals[0]);
    QCOMPARE(ui.LBaixado->text(), QStringLiteral("Total Baixado: ") + totals[1]);
    QCOMPARE(ui.LV1->text(), QStringLiteral("Total à Vista: ") + totals[2]);
    QCOMPARE(ui.LV2->text(), QStringLiteral("Total 30 Dias: ") + totals[3]);
    QCOMPARE(ui.LV3->text(), QStringLiteral("   Total 30/60 DD: ") + totals[4]);
    QCOMPARE(ui.LV4->text(), QStringLiteral("Total 30/60/90 DD: ") + totals[5]);
}

void TestPages::historyRows_data()
{
    QTest::addColumn<QString>("pedido");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QColor>("colour");

    // Open orders are blue and settled ones red, whatever their age.
    QTest::newRow("in a lot without a load") << "880301" << money(300) << "0 / 880401" << "30 DD" << QColor(0, 0, 255);
    // Both items add up to one row with the total 25. Without a handheld code there is nothing to
    // look a payment text up by, so that column stays empty, as does the lot.
    QTest::newRow("two payment forms, settled, no handheld code")
        << "880302" << money(25) << "" << "" << QColor(255, 0, 0);
    QTest::newRow("second branch, no lot") << "880305" << money(11) << "" << "" << QColor(0, 0, 255);
}

void TestPages::historyRows()
{
    QFETCH(QString, pedido);
    QFETCH(QString, total);
    QFETCH(QString, lot);
    QFETCH(QString, payment);
    QFETCH(QColor, colour);

    PagesWindow w;
    HistoryPage &page = *w.form->ui().historico;
    // The lot and payment columns are filled only when their boxes are checked. The number of
    // years stays as the window sets it, and it has to reach back the 300 days of order 880302.
    page.ui().CLotes->setChecked(true);
    page.ui().CPgto->setChecked(true);
    w.form->BtHistoricoClick();
    ClientDataSet &data = page.CS_Pedidos;
    const int row = rowOf(data, QStringLiteral("PEDIDO"), pedido);
    QVERIFY(row >= 0);
    QCOMPARE(data.displayTextAt(row, data.fieldByName(QStringLiteral("TOTAL")).index()), total);
    QCOMPARE(data.valueAt(row, data.fieldByName(QStringLiteral("CARREGAMENTO")).index()).toString(), lot);
    QCOMPARE(data.valueAt(row, data.fieldByName(QStringLiteral("PGTO")).index()).toString(), payment);
    page.ui().Grade3->syncCurrentRow();
    QCOMPARE(page.ui().Grade3->gridModel().cellColors(row).foreground, colour);
}

// With one option alone the other column must stay empty, which shows that the two lookups do not
// depend on each other.
void TestPages::historyLookupsEqualOneQueryPerRow_data()
{
    QTest::addColumn<bool>("lots");
    QTest::addColumn<bool>("payments");
    QTest::newRow("both") << true << true;
    QTest::newRow("lots only") << true << false;
    QTest::newRow("payments only") << false << true;
}

// Every row's lot and payment texts are those the one-shot queries of that row give, and a few
// are pinned to what the fixture means them to be.
void TestPages::historyLookupsEqualOneQueryPerRow()
{
    QFETCH(bool, lots);
    QFETCH(bool, payments);
    PagesWindow w(LookupDocument);
    HistoryPage &page = *w.form->ui().historico;
    page.ui().CLotes->setChecked(lots);
    page.ui().CPgto->setChecked(payments);
    w.form->BtHistoricoClick();

    QStringList expected;
    for (const LookupOrder &o : lookupOrders) {
        // A null pointer gives an empty string here, so the order without a code expects an empty
        // code and payment text. The other codes are cut to the 18 characters that the history
        // shows.
        const QString codDH = QString::fromLatin1(o.coddh).left(18);
        expected << QStringLiteral("%1|%2|%3|%4").arg(o.pedido).arg(codDH,
                                                                   lots ? lotOfOneRow(o.branch, o.pedido) : QString(),
                                                                   payments ? paymentOfOneRow(o.branch, codDH) : QString());
    }
    QStringList shown;
    ClientDataSet &data = page.CS_Pedidos;
    for (data.first(); !data.eof(); data.next())
        shown << QStringList{data.fieldByName(QStringLiteral("PEDIDO")).asString(),
                             data.fieldByName(QStringLiteral("CODDH")).asString(),
                             data.fieldByName(QStringLiteral("CARREGAMENTO")).asString(),
                             data.fieldByName(QStringLiteral("PGTO")).asString()}
                     .join(u'|');
    // The rows are compared as a whole list, so a missing, doubled or misplaced row fails the test
    // as well as a wrong text.
    QCOMPARE(shown, expected);

    const QString lotOf880311 = lots ? QStringLiteral("12 / 880411") : QString();
    // A VISTA wins with 10 + 25 = 35 over 30 DD with 30, although 30 is the largest single order.
    // This shows that the totals are summed per text before they are compared.
    QVERIFY(shown.contains(QStringLiteral("880311|LKP000000000000011|%1|%2")
                               .arg(lotOf880311, payments ? QStringLiteral("A VISTA") : QString())));
    if (payments) {
        // The "_" in the order's code also matches the X of LKPX00000000000012C, so CHEQUE with 9
        // beats BOLETO with 5. Likewise "%" matches ZZ in the next line, and CARTAO with 20 beats
        // PIX with 4. Pinning these keeps the expected side from losing the wildcard cases
        // unnoticed.
        QVERIFY(expected.filter(QStringLiteral("880312|")).constFirst().endsWith(QStringLiteral("|CHEQUE")));
        QVERIFY(expected.filter(QStringLiteral("880315|")).constFirst().endsWith(QStringLiteral("|CARTAO")));
    }
}

void TestPages::historyOfAnUnknownClient()
{
    PagesWindow w(QStringLiteral("99.999.999/0001-91"));
    HistoryPage &page = *w.form->ui().historico;
    w.form->BtHistoricoClick();
    QVERIFY(page.CS_Pedidos.isEmpty());
    // The amounts are written out instead of coming from money(), so the test also fixes how a
    // zero looks in the labels.
    QCOMPARE(page.ui().LAberto->text(), QStringLiteral(" Total Aberto: 0,00"));
    QCOMPARE(page.ui().LV1->text(), QStringLiteral("Total à Vista: 0,00"));
    QCOMPARE(page.ui().LV4->text(), QStringLiteral("Total 30/60/90 DD: 0,00"));
}

void TestPages::lotLabelReload_data()
{
    QTest::addColumn<int>("orderNo");
    QTest::addColumn<QString>("pedido");
    QTest::addColumn<QString>("lot");

    // With an order number set, that number decides and the lot is the one of 880301. The part
    // before the slash is blank because the lot has no load.
    QTest::newRow("by order number") << 880301 << "Antigo: 880301" << " / 880401";
    // An order number of 0 leaves the group code in the label as the way to the order, and it must
    // lead to the same lot.
    QTest::newRow("by group code") << 0 << "HST000000000000001" << " / 880401";
    // The order exists but is in no lot, so both parts are empty and the separator alone remains.
    QTest::newRow("no lot") << 880302 << "Antigo: 880302" << " / ";
}

void TestPages::lotLabelReload()
{
    QFETCH(int, orderNo);
    QFETCH(QString, pedido);
    QFETCH(QString, lot);

    PagesWindow w;
    w.form->OrderNo = orderNo;
    // Order numbers belong to a branch database, so the window is told which one to search for the
    // lot.
    w.form->OrderBranchDb = branchDb(0);
    w.form->ui().LPedido->setText(pedido);
    w.form->LPrestClick();
    QCOMPARE(w.form->ui().LPrest->text(), lot);
}

void TestPages::cancellations_data()
{
    QTest::addColumn<QString>("coddh");
    QTest::addColumn<int>("rep");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QDate>("date");

    // The line has the sum 10 + 15 = 25 and the date of the second branch, 20 days back, not the
    // 30 days of the first.
    QTest::newRow("one representative in two branches: summed, the later branch's date")
        << "CAN000000000000001" << 0 << money(25) << Reference.addDays(-20);
    QTest::newRow("two representatives: the first") << "CAN000000000000002" << 0 << money(5) << Reference.addDays(-5);
    QTest::newRow("two representatives: the second") << "CAN000000000000002" << 1 << money(6) << Reference.addDays(-5);
}

void TestPages::cancellations()
{
    QFETCH(QString, coddh);
    QFETCH(int, rep);
    QFETCH(QString, total);
    QFETCH(QDate, date);

    PagesWindow w;
    ReturnsPage &page = *w.form->ui().cancelamentos;
    w.form->BtAtualizarCancelamentosClick();
    ClientDataSet &data = page.CS_Cancelados;
    // Four handheld orders give three lines, as the pair of one representative in two branches is
    // merged.
    QCOMPARE(data.recordCount(), 3);
    // The group alone is not enough to find a line, because two representatives share
    // CAN000000000000002, so both fields are searched together.
    QVERIFY(data.locate(QStringLiteral("CODDH;COD_VENDEDOR"), {coddh, representative(0, rep)}));
    QCOMPARE(data.fieldByName(QStringLiteral("TOTAL")).displayText(), total);
    QCOMPARE(data.fieldByName(QStringLiteral("DATA")).asDate(), date);
    // Latest first, and the titles sort as the other grids' do.
    QCOMPARE(columnOf(data, QStringLiteral("CODDH")).first(), QStringLiteral("CAN000000000000002"));
    QVERIFY(page.ui().Grade4->sortOnTitleClick());
}

void TestPages::returnsInBranchOrder()
{
    PagesWindow w;
    ReturnsPage &page = *w.form->ui().cancelamentos;
    w.form->BtAtualizarCancelamentosClick();
    ClientDataSet &data = page.CS_Devolucoes;
    QCOMPARE(columnOf(data, QStringLiteral("CD")), (QStringList{branchName(0), branchName(1)}));
    // The list constructor makes two copies of the shortened name, one for each branch's return.
    // The table holds 40 characters of it, so the cut to 30 is made on the way to the grid.
    QCOMPARE(columnOf(data, QStringLiteral("NOME")), QStringList(2, LongProductName.left(30)));
    QCOMPARE(columnOf(data, QStringLiteral("TOTAL")), (QStringList{money(25), money(37.5)}));
    QCOMPARE(columnOf(data, QStringLiteral("VOLTAR_ESTOQUE")), (QStringList{QStringLiteral("SIM"), QStringLiteral("NÃO")}));
}

void TestPages::clientWithoutCancellationsIsSearchedAgain()
{
    const QString document = QStringLiteral("22.333.444/0001-05");
    constexpr int client = 880009;
    // A client of its own, with nothing cancelled at first. It is added to the first branch alone,
    // and since its row stays there, its code and document must not be used by another test.
    Execute(branchDb(0), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, 'SEM HISTÓRICO', ?)"),
            {client, document});
    PagesWindow w(document);
    QTabWidget *pager = w.form->ui().AdvOfficePager1;
    ReturnsPage &page = *w.form->ui().cancelamentos;
    pager->setCurrentIndex(TFormAnalise::PageCancelamentos);
    QVERIFY(page.isEmpty());
    // The order is inserted after the page has already been shown empty, so it can appear only if
    // the next visit searches again instead of taking the empty result as loaded.
    insertCancellation(0, 880609, QStringLiteral("CAN000000000000009A"), client, 0, 1, 9.00);
    // Going to another page and back makes the pager report a change, which setting the current
    // index once more would not do.
    pager->setCurrentIndex(TFormAnalise::PageDadosPessoais);
    pager->setCurrentIndex(TFormAnalise::PageCancelamentos);
    QCOMPARE(page.CS_Cancelados.recordCount(), 1);
    QVERIFY(page.CS_Devolucoes.isEmpty());
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
