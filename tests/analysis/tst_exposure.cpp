// The exposure panel of the first page on a demo with two branches and a client of its own in
// both: the sums against the same rows added up here, the ageing bands at their boundaries and
// their chart, an inactive register row that must not count, an unreachable branch that must be
// named.

#include "analysis/core/OrderItems.h"
#include "analysis/credit/AgeingChart.h"
#include "analysis/credit/Exposure.h"
#include "analysis/credit/ExposurePanel.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/UAnalisePedido.h"
#include "platform/system/Formats.h"
#include "tests/analysis/support_analysis.h"
#include "tests/support/EmbeddedDatabase.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QBarSet>
#include <QChartView>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QStackedBarSeries>
#include <QtTest>

#include <optional>

using namespace crivex;
using namespace crivex::test;

namespace {

// The same document in its two spellings: the first branch stores the formatted one, the second
// only the digits. The sums come out right only if the client is matched in both branches whatever
// the spelling.
const QString ClientDocument = QStringLiteral("44.555.666/0001-02");
const QString ClientDigits = QStringLiteral("44555666000102");
constexpr int ClientCode = 881001;
// A client whose only receivable is settled: it owes nothing.
const QString PaidDocument = QStringLiteral("55.666.777/0001-03");
constexpr int PaidClientCode = 881002;
// Ages are counted from this fixed day, not from today, so a row stays in its band whenever the
// test runs.
const QDate Reference(2026, 12, 23);
// Kept below the 1760.00 that the rows of this fixture add up to, so that the remainder is
// negative and the panel has to mark it.
constexpr double Limit = 1500.00;

const QString &branchDb(int branch)
{
    return Demo().branches[size_t(branch)].database;
}

// One row of contas_receber. The amount still open is valor less valorBaixado, so a part payment
// lowers what counts: 100.00 with 25.50 paid leaves 74.50.
struct Receivable {
    int branch;
    int daysOverdue; // against the reference date; 0 and below not yet due
    double valor;
    double valorBaixado;
    bool baixado;
};

// Each side of every band boundary, in both branches, plus a settled one that must not count.
const Receivable receivables[] = {
    {0, -5, 1000.00, 0, false},   {0, 0, 100.00, 25.50, false}, {1, 1, 1.00, 0, false},
    {0, 30, 2.00, 0, false},      {1, 31, 4.00, 0, false},      {0, 60, 8.00, 1.00, false},
    {1, 61, 16.00, 0, false},     {0, 90, 32.00, 0, false},     {1, 91, 64.00, 0, false},
    {0, 400, 128.00, 0, false},   {1, 10, 999.00, 999.00, true},
};

// One order with a single item, worth quantity times price. Orders marked thisOrder become the
// window's own keys and are summed apart from the approved ones.
struct Order {
    int branch;
    int pedido;
    const char *status;
    bool baixado;
    double quantity, price; // one item
    bool thisOrder;
};

const Order orders[] = {
    {0, 881101, "APTO", false, 3, 10.50, false},    // counts
    {1, 881102, "APTO", false, 2, 100.00, false},   // counts
    {0, 881103, "APTO", true, 1, 7000.00, false},   // settled
    {1, 881104, "CANCELADO", false, 1, 800.00, false},
    {0, 881105, "ANALISE", false, 4, 25.00, true},  // this order, first branch
    {1, 881106, "APTO", false, 5, 20.00, true},     // this order's part in the second, already approved
};

// Writes the client, its receivables and orders, the settled client and the supervision limit into
// the demo databases. The rows stay there for all the tests, which compare against the arrays
// above; a row added here and not there would break those sums.
void makeClient()
{
    // The codes are fixed, so a second run would insert the same rows again and double the sums;
    // the flag lets only the first call write.
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int branch : {0, 1})
        Execute(branchDb(branch), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, ?, ?)"),
                {ClientCode, QStringLiteral("CLIENTE DA EXPOSIÇÃO LTDA"), branch == 0 ? ClientDocument : ClientDigits});
    // Raised before each insert, so the receivables get 881201 and up. The braced list is
    // evaluated left to right, which makes the number in the E- document the same as the row's
    // code.
    int code = 881200;
    for (const Receivable &r : receivables)
        Execute(branchDb(r.branch),
                QStringLiteral("insert into contas_receber (codigo, codigo_cliente, documento, vencimento, valor, "
                               "valor_baixado, baixado) values (?, ?, ?, ?, ?, ?, ?)"),
                {++code, ClientCode, QStringLiteral("E-%1").arg(code), Reference.addDays(-r.daysOverdue), r.valor,
                 r.valorBaixado, r.baixado ? QStringLiteral("SIM") : QStringLiteral("NÃO")});
    for (const Order &o : orders) {
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_mestre (pedido, data, cod_cliente, cod_vendedor, status, baixado) "
                               "values (?, ?, ?, 1, ?, ?)"),
                {o.pedido, Reference.addDays(-3), ClientCode, QString::fromLatin1(o.status),
                 o.baixado ? QStringLiteral("SIM") : QStringLiteral("NÃO")});
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, "
                               "valor_original, valor_unitario) values (?, 1, 1, '1', ?, ?, ?)"),
                {o.pedido, o.quantity, o.price, o.price});
    }
    // This client exists in the first branch only; the second has no row for it.
    Execute(branchDb(0), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, ?, ?)"),
            {PaidClientCode, QStringLiteral("CLIENTE EM DIA LTDA"), PaidDocument});
    Execute(branchDb(0),
            QStringLiteral("insert into contas_receber (codigo, codigo_cliente, documento, vencimento, valor, "
                           "valor_baixado, baixado) values (?, ?, 'E-PAGO', ?, 50, 50, 'SIM')"),
            {++code, PaidClientCode, Reference.addDays(-45)});
    // The limit is filed under the digits alone, while the window shows the formatted document, so
    // finding it also depends on the two spellings being matched.
    Execute(Demo().supportDatabase,
            QStringLiteral("insert into supervisao_clientes (cpf_cnpj, vendas_limite) values (?, ?)"), {ClientDigits, Limit});
    // A register row of the second branch that is not in use: counted, it would double that branch.
    Execute(Demo().supportDatabase,
            QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (881, 'INATIVA', ?, 'NÃO')"), {branchDb(1)});
}

// Sums of doubles can differ in their last bits with the order of adding; rounded to whole cents
// they compare exactly. -260.00 becomes -26000.
qint64 cents(double value)
{
    return qRound64(value * 100);
}

// The open amount of the fixture's receivables per band, from their days overdue.
std::array<double, AgeingBandCount> expectedBands()
{
    std::array<double, AgeingBandCount> bands{};
    for (const Receivable &r : receivables) {
        if (r.baixado)
            continue;
        // The upper bound belongs to the band: 30 days is still band 1 and 31 is band 2, 90 is
        // band 3 and 91 is band 4. Day 0 is not yet due. The fixture gives 1074.50, 3.00, 11.00,
        // 48.00 and 192.00.
        const int band = r.daysOverdue <= 0 ? 0 : r.daysOverdue <= 30 ? 1 : r.daysOverdue <= 60 ? 2 : r.daysOverdue <= 90 ? 3 : 4;
        bands[size_t(band)] += r.valor - r.valorBaixado;
    }
    return bands;
}


// An active register row whose database holds the client and a receivable to fall due but no
// orders: its receivables statement answers, then its orders statement fails.
struct BranchFailingPartWay {
    // There is no pedidos_mestre or pedidos_produtos here, which is what makes the orders
    // statement fail. As a member it is created before the constructor's body fills and registers
    // it.
    SchemaDatabase database{QStringLiteral("CREATE TABLE clientes (codigo INTEGER NOT NULL, nome_razao VARCHAR(50), "
                                           "cpf_cnpj VARCHAR(18));\n"
                                           "CREATE TABLE contas_receber (codigo INTEGER NOT NULL, codigo_cliente INTEGER, "
                                           "vencimento DATE, valor NUMERIC(15,2), valor_baixado NUMERIC(15,2), "
                                           "baixado VARCHAR(3));\n"),
                            demoUser, demoPassword, QStringLiteral("parcial.fdb")};
    BranchFailingPartWay()
    {
        database.execute(QStringLiteral("insert into clientes values (1, 'CLIENTE DA EXPOSIÇÃO LTDA', '%1')").arg(ClientDigits));
        // Due five days after the reference date: if the sums of a half-read branch leaked
        // through, the amount to fall due and the first band would both be 500.00 too high.
        database.execute(QStringLiteral("insert into contas_receber values (1, 1, '%1', 500, 0, 'NÃO')")
                             .arg(Reference.addDays(5).toString(Qt::ISODate)));
        Execute(Demo().supportDatabase,
                QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (883, 'PARCIAL', ?, 'SIM')"),
                {database.path()});
    }
    // Takes the branch off the register so that later loads do not meet it. The body runs before
    // the member database is destroyed, so the register never points to a database already gone.
    ~BranchFailingPartWay() { Execute(Demo().supportDatabase, QStringLiteral("delete from filiais_pf where codigo = 883")); }
    // A copy would delete the register row at its own end, while the first object still relies on
    // it.
    BranchFailingPartWay(const BranchFailingPartWay &) = delete;
    BranchFailingPartWay &operator=(const BranchFailingPartWay &) = delete;
};

// The window of the test client with this order's keys, as set-up leaves it.
struct ExposureWindow {
    // Declared before the form because the form is built on it; members are destroyed in reverse
    // order, so the connections outlive the window.
    Connections c;
    std::unique_ptr<TFormAnalise> form;

    explicit ExposureWindow(const QString &document = ClientDocument) : form(bareWindow(c))
    {
        form->ReferenceDate = QDateTime(Reference, QTime(0, 0), Qt::UTC);
        // The document is all that differs between the windows of these tests; it decides whose
        // exposure is loaded.
        form->ui().dadosPessoais->ui().LCnpj->setText(document);
        for (const Order &o : orders)
            if (o.thisOrder)
                form->OrderKeys << OrderKey(o.pedido, branchDb(o.branch));
    }
    // The exposure panel's widgets, valid as long as this window lives.
    const ExposurePanel::Ui &panel() const { return form->ui().dadosPessoais->ui().PExposicao->ui(); }
};

} // namespace

// Qt Test runs the slots in the order declared, after initTestCase has written the shared rows.
// Tests that need a failing branch set it up for their own scope, so the others see just the two
// good ones.
class TestExposure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { makeClient(); }
    void figuresAgainstTheRows();
    void unreachableBranchIsNamedNotSummed();
    void branchFailingPartWayIsNamedNotSummed();
    void chartShowsTheBands_data();
    void chartShowsTheBands();
};

void TestExposure::figuresAgainstTheRows()
{
    // Worked out from the arrays: 1074.50 to fall due and 254.00 overdue.
    double toFallDue = 0, overdue = 0;
    for (const Receivable &r : receivables)
        if (!r.baixado)
            (r.daysOverdue <= 0 ? toFallDue : overdue) += r.valor - r.valorBaixado;
    const std::array<double, AgeingBandCount> bands = expectedBands();
    double approved = 0, thisOrder = 0;
    for (const Order &o : orders) {
        // Asked first because the part in the second branch is already APTO and not settled:
        // tested the other way round, its 100.00 would land in the approved sum.
        if (o.thisOrder)
            thisOrder += o.quantity * o.price;
        else if (QByteArray(o.status) == "APTO" && !o.baixado)
            approved += o.quantity * o.price;
    }

    ExposureWindow w;
    const Exposure e = LoadExposure(w.form->context());
    QVERIFY(e.unreachable.isEmpty());
    QCOMPARE(cents(e.toFallDue), cents(toFallDue));
    QCOMPARE(cents(e.overdue), cents(overdue));
    QCOMPARE(cents(e.approved), cents(approved));
    QCOMPARE(cents(e.thisOrder), cents(thisOrder));
    for (int band = 0; band < AgeingBandCount; ++band)
        QCOMPARE(cents(e.ageing[size_t(band)]), cents(bands[size_t(band)]));
    // Must come before the limit is dereferenced: a failed check leaves the test function.
    QVERIFY(e.limit);
    QCOMPARE(cents(*e.limit), cents(Limit));
    // 1074.50 + 254.00 + 231.50 + 200.00 = 1760.00, which leaves 1500.00 - 1760.00 = -260.00.
    const double total = toFallDue + overdue + approved + thisOrder;
    QCOMPARE(cents(*e.remaining()), cents(Limit - total));
    // Guards the fixture itself: with a limit raised above the total, the check for red below
    // would no longer test an exceeded limit.
    QVERIFY2(Limit - total < 0, "the fixture's client is over its limit");

    // The panel as the first page shows it: the remainder in red.
    w.form->ui().dadosPessoais->loadExposure(w.form->context());
    const QString money = QStringLiteral("#,###,###,##0.00");
    QCOMPARE(w.panel().LExpTotal->text(), formatFloat(money, total));
    QCOMPARE(w.panel().LExpLimite->text(), formatFloat(money, Limit));
    QCOMPARE(w.panel().LExpDisponivel->text(), formatFloat(money, Limit - total));
    QVERIFY(w.panel().LExpDisponivel->styleSheet().contains(QStringLiteral("255, 0, 0")));
    // isHidden reads the widget's own state, so the answer does not depend on the window being on
    // screen.
    QVERIFY(w.panel().LExpFalhas->isHidden());
}

void TestExposure::unreachableBranchIsNamedNotSummed()
{
    // Has to exist before the loads below and lives to the end of the test.
    const UnreachableBranch fora(882, QStringLiteral("FORA"));
    ExposureWindow w;
    const Exposure e = LoadExposure(w.form->context());
    w.form->ui().dadosPessoais->loadExposure(w.form->context());
    ExposureWindow other(QStringLiteral("000.000.000-00"));
    other.form->ui().dadosPessoais->loadExposure(other.form->context());

    // Compares the whole list, so a good branch reported as failing would be caught too.
    QCOMPARE(e.unreachable, QStringList{QStringLiteral("FORA")});
    // The branches that answered still did.
    QVERIFY(e.overdue > 0);
    // With a branch missing the total would be too low and the remainder too high, so the panel
    // shows a dash instead of a partial figure.
    QCOMPARE(w.panel().LExpTotal->text(), QStringLiteral("—"));
    QCOMPARE(w.panel().LExpDisponivel->text(), QStringLiteral("—"));
    QVERIFY(!w.panel().LExpFalhas->isHidden());
    QVERIFY(w.panel().LExpFalhas->text().contains(QStringLiteral("FORA")));
    // A client without a supervision record has no limit to compare with.
    QCOMPARE(other.panel().LExpLimite->text(), QStringLiteral("sem limite cadastrado"));
}

void TestExposure::branchFailingPartWayIsNamedNotSummed()
{
    ExposureWindow w;
    // The baseline, loaded before the failing branch is registered; the second load must give the
    // same sums.
    const Exposure whole = LoadExposure(w.form->context());
    const BranchFailingPartWay parcial;
    const Exposure e = LoadExposure(w.form->context());
    QCOMPARE(e.unreachable, QStringList{QStringLiteral("PARCIAL")});
    // Its receivables came before its orders failed; none of its sums may count.
    QCOMPARE(cents(e.toFallDue), cents(whole.toFallDue));
    QCOMPARE(cents(e.overdue), cents(whole.overdue));
    QCOMPARE(cents(e.approved), cents(whole.approved));
    QCOMPARE(cents(e.thisOrder), cents(whole.thisOrder));
    for (int band = 0; band < AgeingBandCount; ++band)
        QCOMPARE(cents(e.ageing[size_t(band)]), cents(whole.ageing[size_t(band)]));
}

void TestExposure::chartShowsTheBands_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("branchDown");
    // Decides which half of the test applies: an empty note expects the chart, any other expects
    // the chart hidden and exactly this text.
    QTest::addColumn<QString>("note"); // empty when the bars are shown

    QTest::newRow("deve em todas as faixas") << ClientDocument << false << QString();
    QTest::newRow("nada em aberto") << PaidDocument << false << QStringLiteral("O cliente não tem contas a receber em aberto.");
    QTest::newRow("filial sem resposta") << ClientDocument << true << QStringLiteral("Sem resposta de: FORA. Gráfico não mostrado.");
}

void TestExposure::chartShowsTheBands()
{
    QFETCH(QString, document);
    QFETCH(bool, branchDown);
    QFETCH(QString, note);

    // Optional so that the branch exists only in the row that asks for it, yet outlives the if and
    // is still there when the exposure is loaded.
    std::optional<UnreachableBranch> down;
    if (branchDown)
        down.emplace(882, QStringLiteral("FORA"));
    ExposureWindow w(document);
    w.form->ui().dadosPessoais->loadExposure(w.form->context());
    const AgeingChart::Ui &chart = w.form->ui().dadosPessoais->ui().PAtraso->ui();
    const QList<QBarSet *> sets = chart.SerieAtraso->barSets();
    // Stops the test before the loop below indexes a set that is not there.
    QCOMPARE(sets.size(), qsizetype(AgeingBandCount));

    const bool shown = note.isEmpty();
    QCOMPARE(chart.GraficoAtraso->isHidden(), !shown);
    QCOMPARE(chart.LAtrasoAviso->isHidden(), shown);
    if (!shown)
        QCOMPARE(chart.LAtrasoAviso->text(), note);
    // Stays all zero when the chart is hidden, so the loop also proves that the sets hold no
    // amounts behind the notice.
    std::array<double, AgeingBandCount> bands{};
    if (shown)
        bands = expectedBands();
    // Each band's set holds its amount at its own bar and nothing at the others.
    for (int b = 0; b < AgeingBandCount; ++b) {
        // One set per band lets each bar have its own colour in a stacked series. The set of band
        // 2, for example, holds 0, 0, 11.00, 0, 0.
        for (int c = 0; c < AgeingBandCount; ++c)
            QCOMPARE(cents(sets[b]->at(c)), c == b ? cents(bands[size_t(b)]) : 0);
        QCOMPARE(chart.valores[size_t(b)]->text(), shown ? formatFloat(QStringLiteral("#,###,###,##0.00"), bands[size_t(b)]) : QString());
        if (b != NotYetDue)
            QVERIFY2(sets[b]->color().red() > sets[b]->color().blue(), "an overdue band is drawn in a warm colour");
    }
}

// Supplies main with the application object that the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestExposure)
#include "tst_exposure.moc"
