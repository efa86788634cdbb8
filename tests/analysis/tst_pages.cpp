// The pages of the analysis window that load on first display, on a demo with two branches and a
// client of its own in both: the receivables with their totals, colours, days, cost centres and
// payments; the branch register's inactive branches; a failed load and the wait panel.

#include "analysis/ClientPage.h"
#include "analysis/ReceivablesPage.h"
#include "analysis/UAnalisePedido.h"
#include "app/ExceptionGuard.h"
#include "grid/DataGrid.h"
#include "platform/Errors.h"
#include "platform/Formats.h"
#include "tests/analysis/support_analysis.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// The client of these tests: the same code in both branches, its document punctuated in the
// first and bare in the second.
const QString ClientDocument = QStringLiteral("11.222.333/0001-81");
constexpr int ClientCode = 880001;
const QDate Reference(2026, 12, 23);

const QString &branchDb(int branch)
{
    return Demo().branches[size_t(branch)].database;
}

const QString &branchName(int branch)
{
    return Demo().branches[size_t(branch)].name;
}

QString money(double value)
{
    return formatFloat(QStringLiteral("#,###,###,##0.00"), value);
}

struct Receivable {
    int branch;
    const char *documento;
    QDate vencimento;
    double valor;
    double valorBaixado;
    QDate dataBaixa;
    bool baixado;
    const char *centro;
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
    for (int i = 1; i <= 2; ++i)
        Execute(branchDb(0),
                QStringLiteral("insert into cobranca_filial (codigo, cliente, documento, historico, vlr_original, vlr_recebido) "
                               "values (?, ?, 'R-HOJE', ?, 100, ?)"),
                {880200 + i, ClientCode, QStringLiteral("COBRANÇA %1").arg(i), 10.0 * i});
}

// The analysis window of the test client, as set-up leaves it.
struct PagesWindow {
    Connections c;
    std::unique_ptr<TFormAnalise> form;

    explicit PagesWindow(const QString &document = ClientDocument) : form(bareWindow(c))
    {
        form->ReferenceDate = QDateTime(Reference, QTime(0, 0), Qt::UTC);
        form->ui().dadosPessoais->ui().LCnpj->setText(document);
    }
    ReceivablesPage &receivables() { return *form->ui().contasReceber; }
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
    if (!data.locate(field, value))
        return -1;
    const int row = data.recNo() - 1;
    data.setRecNo(row == 0 ? data.recordCount() : 1);
    return row;
}

// What the application-wide handler saw: the error, and whether the wait panel still showed.
struct HandlerSeen {
    QString message;
    bool waitPanelVisible = false;
    QLabel *waitPanel = nullptr;
};
HandlerSeen seen;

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

class TestPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void receivables_data();
    void receivables();
    void receivableTotals_data();
    void receivableTotals();
    void costCentresAreReadOncePerLife();
    void inactiveBranchIsNotSearched();
    void paymentsOfAReceivable();
    void failedLoadHidesTheWaitPanelAfterTheError();
};

void TestPages::initTestCase()
{
    QCOMPARE(Demo().branches.size(), size_t(2));
    WriteDemoIni(Demo().branches[0].name);
    makeClient();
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
    QTest::newRow("due on the reference date") << 0 << "R-HOJE" << branchName(0) << QVariant() << "VENDAS A PRAZO" << blue;
    QTest::newRow("due the day before, unknown centre")
        << 0 << "R-ONTEM" << branchName(0) << QVariant() << "9.99" << red;
    QTest::newRow("second branch, its own CD") << 0 << "R-OUTRO" << "LOJA 2" << QVariant() << "CHEQUES PRÉ-DATADOS" << blue;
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
    QCOMPARE(data.recordCount(), 3);
    const int row = rowOf(data, QStringLiteral("DOCUMENTO"), documento);
    QVERIFY(row >= 0);
    auto value = [&](const char *field) { return data.valueAt(row, data.fieldByName(QString::fromLatin1(field)).index()); };
    QCOMPARE(value("CD").toString(), cd);
    QCOMPARE(value("DIAS").isNull(), dias.isNull());
    if (!dias.isNull())
        QCOMPARE(value("DIAS").toInt(), dias.toInt());
    QCOMPARE(value("CENTRO_CUSTO_STR").toString(), centro);
    QCOMPARE(value("CODIGO_CLIENTE").toInt(), ClientCode);
    QVERIFY(value("DB").toString() == branchDb(0) || value("DB").toString() == branchDb(1));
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
    QCOMPARE(!ui.LTotal2->isHidden(), overdueShown);
    QCOMPARE(!ui.LVencido->isHidden(), overdueShown);
    if (overdueShown)
        QCOMPARE(ui.LVencido->text(), overdue);

    // Back to the open half: both totals again.
    w.loadReceivables(0);
    QCOMPARE(ui.LTotal->text(), QStringLiteral("Total Vencer:"));
    QVERIFY(!ui.LVencido->isHidden());
}

void TestPages::costCentresAreReadOncePerLife()
{
    PagesWindow w;
    w.loadReceivables(0);
    Execute(Demo().supportDatabase, QStringLiteral("update centro_custos set descricao = 'OUTRO NOME' where codigo = '1.01.001'"));
    w.form->BtAtualizarReceberClick();
    Execute(Demo().supportDatabase, QStringLiteral("update centro_custos set descricao = 'VENDAS A PRAZO' where codigo = '1.01.001'"));
    ClientDataSet &data = w.receivables().CS_Receber;
    QVERIFY(data.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-HOJE")));
    QCOMPARE(data.fieldByName(QStringLiteral("CENTRO_CUSTO_STR")).asString(), QStringLiteral("VENDAS A PRAZO"));
}

void TestPages::inactiveBranchIsNotSearched()
{
    // The register's ANTIGA has no database at all; the second branch stays in the branch list.
    Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set ativo = 'NÃO' where nome = ?"), {branchName(1)});
    PagesWindow w;
    w.loadReceivables(0);
    Execute(Demo().supportDatabase, QStringLiteral("update filiais_pf set ativo = 'SIM' where nome = ?"), {branchName(1)});
    ClientDataSet &data = w.receivables().CS_Receber;
    QCOMPARE(data.recordCount(), 2);
    QVERIFY(!data.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-OUTRO")));
}

void TestPages::paymentsOfAReceivable()
{
    PagesWindow w;
    w.loadReceivables(0);
    ReceivablesPage &page = w.receivables();
    QVERIFY(page.CS_Receber.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("R-HOJE")));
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
    w.form->show();
    seen = HandlerSeen{};
    seen.waitPanel = w.form->ui().PAguarde1;
    const ApplicationExceptionHandler before = CurrentApplicationExceptionHandler();
    SetApplicationExceptionHandler(&recordError);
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
    w.form->ui().AdvOfficePager1->setCurrentIndex(TFormAnalise::PageDadosPessoais);
    w.form->ui().AdvOfficePager1->setCurrentIndex(TFormAnalise::PageContasReceber);
    QCOMPARE(w.receivables().CS_Receber.recordCount(), 3);
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
