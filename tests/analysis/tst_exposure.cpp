// The exposure panel of the first page on a demo with two branches and a client of its own in
// both: the sums against the same rows added up here, the ageing bands at their boundaries, an
// inactive register row that must not count, an unreachable branch that must be named.

#include "analysis/ClientPage.h"
#include "analysis/Exposure.h"
#include "analysis/ExposurePanel.h"
#include "analysis/OrderItems.h"
#include "analysis/UAnalisePedido.h"
#include "platform/Formats.h"
#include "tests/analysis/support_analysis.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QDir>
#include <QLabel>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

const QString ClientDocument = QStringLiteral("44.555.666/0001-02");
const QString ClientDigits = QStringLiteral("44555666000102");
constexpr int ClientCode = 881001;
const QDate Reference(2026, 12, 23);
constexpr double Limit = 1500.00;

const QString &branchDb(int branch)
{
    return Demo().branches[size_t(branch)].database;
}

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

void makeClient()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int branch : {0, 1})
        Execute(branchDb(branch), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, ?, ?)"),
                {ClientCode, QStringLiteral("CLIENTE DA EXPOSIÇÃO LTDA"), branch == 0 ? ClientDocument : ClientDigits});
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
    Execute(Demo().supportDatabase,
            QStringLiteral("insert into supervisao_clientes (cpf_cnpj, vendas_limite) values (?, ?)"), {ClientDigits, Limit});
    // A register row of the second branch that is not in use: counted, it would double that branch.
    Execute(Demo().supportDatabase,
            QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (881, 'INATIVA', ?, 'NÃO')"), {branchDb(1)});
}

qint64 cents(double value)
{
    return qRound64(value * 100);
}

// The window of the test client with this order's keys, as set-up leaves it.
struct ExposureWindow {
    Connections c;
    std::unique_ptr<TFormAnalise> form;

    explicit ExposureWindow(const QString &document = ClientDocument) : form(bareWindow(c))
    {
        form->ReferenceDate = QDateTime(Reference, QTime(0, 0), Qt::UTC);
        form->ui().dadosPessoais->ui().LCnpj->setText(document);
        for (const Order &o : orders)
            if (o.thisOrder)
                form->OrderKeys << OrderKey(o.pedido, branchDb(o.branch));
    }
    const ExposurePanel::Ui &panel() const { return form->ui().dadosPessoais->ui().PExposicao->ui(); }
};

} // namespace

class TestExposure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { makeClient(); }
    void figuresAgainstTheRows();
    void unreachableBranchIsNamedNotSummed();
};

void TestExposure::figuresAgainstTheRows()
{
    double toFallDue = 0, overdue = 0;
    std::array<double, AgeingBandCount> bands{};
    for (const Receivable &r : receivables) {
        if (r.baixado)
            continue;
        const double open = r.valor - r.valorBaixado;
        (r.daysOverdue <= 0 ? toFallDue : overdue) += open;
        const int band = r.daysOverdue <= 0 ? 0 : r.daysOverdue <= 30 ? 1 : r.daysOverdue <= 60 ? 2 : r.daysOverdue <= 90 ? 3 : 4;
        bands[size_t(band)] += open;
    }
    double approved = 0, thisOrder = 0;
    for (const Order &o : orders) {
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
    QVERIFY(e.limit);
    QCOMPARE(cents(*e.limit), cents(Limit));
    const double total = toFallDue + overdue + approved + thisOrder;
    QCOMPARE(cents(*e.remaining()), cents(Limit - total));
    QVERIFY2(Limit - total < 0, "the fixture's client is over its limit");

    // The panel as the first page shows it: the remainder in red.
    w.form->ui().dadosPessoais->ui().PExposicao->load(w.form->context());
    const QString money = QStringLiteral("#,###,###,##0.00");
    QCOMPARE(w.panel().LExpTotal->text(), formatFloat(money, total));
    QCOMPARE(w.panel().LExpLimite->text(), formatFloat(money, Limit));
    QCOMPARE(w.panel().LExpDisponivel->text(), formatFloat(money, Limit - total));
    QVERIFY(w.panel().LExpDisponivel->styleSheet().contains(QStringLiteral("255, 0, 0")));
    QVERIFY(w.panel().LExpFalhas->isHidden());
}

void TestExposure::unreachableBranchIsNamedNotSummed()
{
    Execute(Demo().supportDatabase,
            QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (882, 'FORA', ?, 'SIM')"),
            {QDir::temp().filePath(QStringLiteral("nao-existe-exposicao.fdb"))});
    ExposureWindow w;
    const Exposure e = LoadExposure(w.form->context());
    w.form->ui().dadosPessoais->ui().PExposicao->load(w.form->context());
    ExposureWindow other(QStringLiteral("000.000.000-00"));
    other.form->ui().dadosPessoais->ui().PExposicao->load(other.form->context());
    Execute(Demo().supportDatabase, QStringLiteral("delete from filiais_pf where codigo = 882"));

    QCOMPARE(e.unreachable, QStringList{QStringLiteral("FORA")});
    // The branches that answered still did.
    QVERIFY(e.overdue > 0);
    QCOMPARE(w.panel().LExpTotal->text(), QStringLiteral("—"));
    QCOMPARE(w.panel().LExpDisponivel->text(), QStringLiteral("—"));
    QVERIFY(!w.panel().LExpFalhas->isHidden());
    QVERIFY(w.panel().LExpFalhas->text().contains(QStringLiteral("FORA")));
    // A client without a supervision record has no limit to compare with.
    QCOMPARE(other.panel().LExpLimite->text(), QStringLiteral("sem limite cadastrado"));
}

QTEST_MAIN(TestExposure)
#include "tst_exposure.moc"
