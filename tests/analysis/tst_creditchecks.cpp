// The credit checks and the payment behaviour of the first page on the demo's two branches, with
// clients of their own: every figure against sums made here from the same rows, each check on
// both sides of its threshold, a client without payments or limit, a client who got worse month
// by month, the thresholds of the ini, and a branch that does not answer.

#include "analysis/core/OrderItems.h"
#include "analysis/credit/BehaviourPanel.h"
#include "analysis/credit/ChecksPanel.h"
#include "analysis/credit/CreditPicture.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/UAnalisePedido.h"
#include "data/HostFiles.h"
#include "platform/system/IniFile.h"
#include "tests/analysis/support_analysis.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QtTest>

#include <map>
#include <optional>

using namespace crivex;
using namespace crivex::test;

namespace {

const QDate Reference(2026, 12, 23);
constexpr double Limit = 2000.00;
const QString ReturnedChequeCentre = QStringLiteral("1.01.003"); // "CHEQUES DEVOLVIDOS" in the demo

const QString &branchDb(int branch)
{
    return Demo().branches[size_t(branch)].database;
}

struct Client {
    int code;
    const char *document; // as branch 0 holds it; branch 1 holds its digits
    const char *digits;
    bool limit;
};

const Client Checked{882001, "12.345.678/0001-90", "12345678000190", true};
const Client NeverPaid{882002, "234.567.890-12", "23456789012", false};
const Client Worsening{882003, "34.567.890/0001-23", "34567890000123", false};

struct Receivable {
    const Client *client;
    int branch;
    QDate issued, due;
    double valor, valorBaixado;
    std::optional<QDate> paid; // settled when set
    const char *centre;
    const char *history;
};

std::vector<Receivable> &rows()
{
    static std::vector<Receivable> r;
    return r;
}

void add(const Client &c, int branch, int dueIn, double valor, double baixado = 0, std::optional<int> paidIn = {},
         const char *centre = "1.01.001", const char *history = "VENDA")
{
    const QDate due = Reference.addDays(dueIn);
    rows().push_back({&c, branch, due.addDays(-30), due, valor, baixado,
                      paidIn ? std::optional<QDate>(Reference.addDays(*paidIn)) : std::nullopt, centre, history});
}

// The first client: receivables on each side of the day thresholds of the checks below, in
// both branches; a returned cheque still open by its cost centre and one by its history; a
// settled returned cheque that no longer counts.
void checkedRows()
{
    add(Checked, 0, -31, 100.00);                        // the oldest open one: 31 days overdue
    add(Checked, 1, -30, 50.00, 10.00);                  // 30 days: not more than 30
    add(Checked, 0, 10, 300.00);                         // not yet due
    add(Checked, 1, 0, 25.00);                           // due today
    add(Checked, 1, -100, 80.00, 80.00, -61);            // the latest payment, 61 days ago, in branch 1
    add(Checked, 0, -70, 40.00, 40.00, -61);             // the same day in branch 0
    add(Checked, 0, -90, 35.00, 35.00, -75);             // an earlier one
    add(Checked, 1, -5, 20.00, 0, {}, "1.01.003", "VENDA");
    add(Checked, 0, -3, 15.00, 0, {}, "1.01.001", "CHEQUE DEVOLVIDO - ALÍNEA 11");
    add(Checked, 1, -200, 60.00, 60.00, -190, "1.01.003", "CHEQUE DEVOLVIDO - ALÍNEA 12");
    add(NeverPaid, 0, -12, 70.00);
    add(NeverPaid, 1, 5, 30.00);
}

// The third client paid a little later every month of the twelve, the last ones not at all; two
// months have a receivable in each branch, of different amounts and delays.
void worseningRows()
{
    const QDate start = PaymentBehaviour::windowStart(Reference);
    for (int i = 0; i < PaymentBehaviour::Months; ++i) {
        const QDate due = start.addMonths(i).addDays(9);
        const int branch = i % 2;
        const double valor = 100 + 10 * i;
        if (i < 10)
            rows().push_back({&Worsening, branch, due.addDays(-20), due, valor, valor, due.addDays(3 * i - 2), "1.01.001", "VENDA"});
        else
            rows().push_back({&Worsening, branch, due.addDays(-20), due, valor, 0, std::nullopt, "1.01.001", "VENDA"});
        if (i == 4 || i == 7)
            rows().push_back({&Worsening, 1 - branch, due.addDays(-20), due.addDays(1), 250, 250, due.addDays(1 + 2 * i), "1.01.001", "VENDA"});
    }
    // Outside the twelve months: counts for nothing in the behaviour.
    rows().push_back({&Worsening, 0, start.addDays(-60), start.addDays(-1), 999, 999, start.addDays(200), "1.01.001", "VENDA"});
}

// This order of the first client: 4 x 25,00 in branch 0 and 1 x 150,00 in branch 1.
const std::pair<int, int> ThisOrder[] = {{0, 882101}, {1, 882102}};
constexpr double ThisOrderTotal = 100.00 + 150.00;
constexpr double ApprovedOther = 2 * 45.00; // an approved, unsettled order of branch 1

void makeFixture()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    checkedRows();
    worseningRows();
    for (const Client *c : {&Checked, &NeverPaid, &Worsening})
        for (int branch : {0, 1})
            Execute(branchDb(branch), QStringLiteral("insert into clientes (codigo, nome_razao, cpf_cnpj) values (?, ?, ?)"),
                    {c->code, QStringLiteral("CLIENTE DAS VERIFICAÇÕES"),
                     QString::fromLatin1(branch == 0 ? c->document : c->digits)});
    int code = 882200;
    for (const Receivable &r : rows())
        Execute(branchDb(r.branch),
                QStringLiteral("insert into contas_receber (codigo, codigo_cliente, documento, data_emissao, vencimento, valor, "
                               "valor_baixado, data_baixa, baixado, centro_custo, historico) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {++code, r.client->code, QStringLiteral("V-%1").arg(code), r.issued, r.due, r.valor, r.valorBaixado,
                 r.paid ? QVariant(*r.paid) : QVariant(QMetaType(QMetaType::QDate)),
                 r.paid ? QStringLiteral("SIM") : QStringLiteral("NÃO"), QString::fromLatin1(r.centre),
                 QString::fromUtf8(r.history)});
    const struct { int branch, pedido; const char *status; double quantity, price; } orders[] = {
        {0, 882101, "ANALISE", 4, 25.00}, {1, 882102, "ANALISE", 1, 150.00}, {1, 882103, "APTO", 2, 45.00}};
    for (const auto &o : orders) {
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_mestre (pedido, data, cod_cliente, cod_vendedor, status, baixado) "
                               "values (?, ?, ?, 1, ?, 'NÃO')"),
                {o.pedido, Reference.addDays(-1), Checked.code, QString::fromLatin1(o.status)});
        Execute(branchDb(o.branch),
                QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, "
                               "valor_original, valor_unitario) values (?, 1, 1, '1', ?, ?, ?)"),
                {o.pedido, o.quantity, o.price, o.price});
    }
    Execute(Demo().supportDatabase, QStringLiteral("insert into supervisao_clientes (cpf_cnpj, vendas_limite) values (?, ?)"),
            {QString::fromLatin1(Checked.digits), Limit});
    // Not in use: counted, it would double the second branch.
    Execute(Demo().supportDatabase,
            QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (883, 'INATIVA', ?, 'NÃO')"), {branchDb(1)});
}

// The checks' figures of a client from the fixture's rows, summed here.
ReceivableFigures expectedFigures(const Client &c, int shareDays)
{
    ReceivableFigures f;
    for (const Receivable &r : rows()) {
        if (r.client != &c)
            continue;
        if (r.paid) {
            if (!f.lastPayment || *r.paid > *f.lastPayment)
                f.lastPayment = r.paid;
            continue;
        }
        f.openBalance += r.valor - r.valorBaixado;
        if (r.due < Reference.addDays(-shareDays))
            f.overdueBeyond += r.valor - r.valorBaixado;
        if (r.valor > r.valorBaixado && (!f.oldestOpenDue || r.due < *f.oldestOpenDue))
            f.oldestOpenDue = r.due;
        if (QByteArray(r.centre) == ReturnedChequeCentre.toLatin1() || QByteArray(r.history).contains("CHEQUE DEVOLVIDO"))
            ++f.returnedCheques;
    }
    return f;
}

qint64 cents(double value)
{
    return qRound64(value * 100);
}

Threshold at(double value)
{
    Threshold t;
    t.shown = true;
    t.value = value;
    return t;
}

// Thresholds that every figure of the first client passes exactly at its value.
CreditThresholds passingExactly()
{
    CreditThresholds t;
    t.checkLimit = at(1);
    t.maxDaysOverdue = at(31);
    t.overdueShareDays = at(30);
    t.maxOverdueShare = at(100.0 * 100 / (100 + 40 + 300 + 25 + 20 + 15));
    t.maxOrderValue = at(ThisOrderTotal);
    t.maxDaysSincePayment = at(61);
    t.maxReturnedCheques = at(2);
    t.checkSerasa = at(1);
    return t;
}


struct CreditWindow {
    Connections c;
    std::unique_ptr<TFormAnalise> form;

    explicit CreditWindow(const Client &client) : form(bareWindow(c))
    {
        form->ReferenceDate = QDateTime(Reference, QTime(0, 0), Qt::UTC);
        form->ui().dadosPessoais->ui().LCnpj->setText(QString::fromLatin1(client.document));
        if (&client == &Checked)
            for (const auto &[branch, pedido] : ThisOrder)
                form->OrderKeys << OrderKey(pedido, branchDb(branch));
    }
    CreditPicture load(const CreditThresholds &t = passingExactly()) { return LoadCreditPicture(form->context(), t); }
    ClientPage &page() { return *form->ui().dadosPessoais; }
};

const CreditCheck *find(const std::vector<CreditCheck> &checks, CheckKind kind)
{
    for (const CreditCheck &c : checks)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(crivex::CheckKind)
Q_DECLARE_METATYPE(crivex::CheckState)

class TestCreditChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { makeFixture(); }
    void figuresAgainstTheRows();
    void eachSideOfEveryThreshold_data();
    void eachSideOfEveryThreshold();
    void noPaymentsAndNoLimit();
    void behaviourOfAClientGettingWorse();
    void unreachableBranchIsNeverAPass();
    void panelShowsMarksAndFollowsSerasa();
    void thresholdsFromTheIni();
};

void TestCreditChecks::figuresAgainstTheRows()
{
    CreditWindow w(Checked);
    const CreditPicture p = w.load();
    const ReceivableFigures expected = expectedFigures(Checked, 30);
    const ReceivableFigures &got = p.figures.receivables;
    QVERIFY(p.exposure.unreachable.isEmpty());
    QVERIFY(p.figures.branchesKnown);
    QCOMPARE(cents(got.openBalance), cents(expected.openBalance));
    QCOMPARE(cents(got.overdueBeyond), cents(expected.overdueBeyond));
    QCOMPARE(got.oldestOpenDue, expected.oldestOpenDue);
    QCOMPARE(got.lastPayment, expected.lastPayment);
    QCOMPARE(got.returnedCheques, expected.returnedCheques);
    QCOMPARE(got.returnedCheques, 2);
    // The panel's own exposure and the checks' figures agree.
    QCOMPARE(cents(p.exposure.toFallDue + p.exposure.overdue), cents(got.openBalance));
    QCOMPARE(cents(p.figures.orderTotal), cents(ThisOrderTotal));
    QCOMPARE(cents(p.figures.approved), cents(ApprovedOther));
    QCOMPARE(cents(p.figures.exposure()), cents(expected.openBalance + ApprovedOther + ThisOrderTotal));
    QVERIFY(p.figures.limit);
    QCOMPARE(cents(*p.figures.limit), cents(Limit));
    // The latest payment day was settled in both branches.
    QCOMPARE(p.behaviour.lastPayment, expected.lastPayment);
    QCOMPARE(cents(p.behaviour.lastPaymentAmount), cents(80.00 + 40.00));
}

void TestCreditChecks::eachSideOfEveryThreshold_data()
{
    QTest::addColumn<CheckKind>("kind");
    QTest::addColumn<bool>("justOver"); // the threshold one step under the figure
    QTest::addColumn<CheckState>("state");
    QTest::addColumn<QString>("figure");

    const ReceivableFigures f = expectedFigures(Checked, 30);
    const QString share = QString::number(f.overdueBeyond / f.openBalance * 100, 'f', 1).replace(u'.', u',') + u'%';
    const struct { CheckKind kind; const char *name; QString figure; } cases[] = {
        {CheckKind::OldestOverdue, "atraso mais antigo", QStringLiteral("31 dias")},
        {CheckKind::OverdueShare, "vencido há mais de 30 dias", share},
        {CheckKind::OrderValue, "valor do pedido", QStringLiteral("250,00")},
        {CheckKind::LastPayment, "dias sem pagamento", QStringLiteral("61 dias")},
        {CheckKind::ReturnedCheques, "cheques devolvidos", QStringLiteral("2")},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s no limite", c.name) << c.kind << false << CheckState::Pass << c.figure;
        QTest::addRow("%s acima", c.name) << c.kind << true << CheckState::Fail << c.figure;
    }
}

void TestCreditChecks::eachSideOfEveryThreshold()
{
    QFETCH(CheckKind, kind);
    QFETCH(bool, justOver);
    QFETCH(CheckState, state);
    QFETCH(QString, figure);

    CreditThresholds t = passingExactly();
    if (justOver) {
        Threshold *lowered = kind == CheckKind::OldestOverdue     ? &t.maxDaysOverdue
                             : kind == CheckKind::OverdueShare    ? &t.maxOverdueShare
                             : kind == CheckKind::OrderValue      ? &t.maxOrderValue
                             : kind == CheckKind::LastPayment     ? &t.maxDaysSincePayment
                                                                  : &t.maxReturnedCheques;
        *lowered->value -= kind == CheckKind::OverdueShare || kind == CheckKind::OrderValue ? 0.01 : 1;
    }
    CreditWindow w(Checked);
    const CreditPicture p = w.load(t);
    const std::vector<CreditCheck> checks = p.checks(false);
    QCOMPARE(checks.size(), size_t(7));
    const CreditCheck *check = find(checks, kind);
    QVERIFY(check);
    QCOMPARE(check->state, state);
    QCOMPARE(check->figure, figure);
    // Every other check passes: the figures sit exactly on their thresholds, and the exposure
    // (open, approved and this order) is within the limit.
    QCOMPARE(FailingChecks(checks), justOver ? 1 : 0);
    // The order list counts the same verdicts without making the texts.
    QCOMPARE(FailingChecks(p.figures, p.thresholds, p.reference), justOver ? 1 : 0);
}

void TestCreditChecks::noPaymentsAndNoLimit()
{
    CreditWindow w(NeverPaid);
    const CreditPicture p = w.load();
    const std::vector<CreditCheck> checks = p.checks(true);
    const CreditCheck *limit = find(checks, CheckKind::Limit);
    QCOMPARE(limit->state, CheckState::NoVerdict);
    QCOMPARE(limit->threshold, QStringLiteral("sem limite cadastrado"));
    const CreditCheck *payment = find(checks, CheckKind::LastPayment);
    QCOMPARE(payment->state, CheckState::NoVerdict);
    QCOMPARE(payment->figure, QStringLiteral("nenhum pagamento"));
    QCOMPARE(find(checks, CheckKind::Serasa)->state, CheckState::Fail);
    QCOMPARE(find(checks, CheckKind::ReturnedCheques)->state, CheckState::Pass);
    QVERIFY(!p.behaviour.lastPayment);
    QCOMPARE(cents(p.figures.receivables.openBalance), cents(70.00 + 30.00));
}

void TestCreditChecks::behaviourOfAClientGettingWorse()
{
    CreditWindow w(Worsening);
    const PaymentBehaviour b = w.load().behaviour;
    QVERIFY(b.complete);

    // Per month of the due date: the amounts and their days in arrears, from the rows.
    std::map<int, std::pair<double, double>> months; // month place: amount, amount x days
    double due = 0, amountDays = 0, onTime = 0, issued = 0, open = 0;
    const QDate start = PaymentBehaviour::windowStart(Reference);
    for (const Receivable &r : rows()) {
        if (r.client != &Worsening)
            continue;
        if (!r.paid)
            open += r.valor - r.valorBaixado;
        if (r.issued >= start && r.issued <= Reference)
            issued += r.valor;
        if (r.due < start || r.due > Reference)
            continue;
        const int days = std::max(0, int(r.due.daysTo(r.paid ? *r.paid : Reference)));
        const int place = (r.due.year() - start.year()) * 12 + r.due.month() - start.month();
        months[place].first += r.valor;
        months[place].second += r.valor * days;
        due += r.valor;
        amountDays += r.valor * days;
        if (r.paid && *r.paid <= r.due)
            onTime += r.valor;
    }
    QCOMPARE(months.size(), size_t(PaymentBehaviour::Months));
    for (const auto &[place, sums] : months) {
        const BehaviourMonth &m = b.months[size_t(place)];
        QCOMPARE(m.month, start.addMonths(place));
        QCOMPARE(cents(m.amount), cents(sums.first));
        QVERIFY(m.weightedDays());
        QCOMPARE(qRound64(*m.weightedDays() * 1000), qRound64(sums.second / sums.first * 1000));
    }
    // Later every month up to the one still open longest; the last month is not yet as late.
    for (int i = 1; i < PaymentBehaviour::Months - 1; ++i)
        QVERIFY2(*b.months[size_t(i)].weightedDays() > *b.months[size_t(i - 1)].weightedDays(),
                 qPrintable(QStringLiteral("month %1").arg(i)));
    QCOMPARE(qRound64(*b.weightedDays() * 1000), qRound64(amountDays / due * 1000));
    QCOMPARE(qRound64(*b.onTimeShare() * 1000), qRound64(onTime / due * 100 * 1000));
    const double days = double(start.daysTo(Reference) + 1);
    QCOMPARE(qRound64(*b.daysSalesOutstanding() * 1000), qRound64(open / issued * days * 1000));

    // The line of the page, one point per month.
    w.page().loadExposure(w.form->context());
    const BehaviourPanel::Ui &panel = w.page().ui().PComportamento->ui();
    const QList<QPointF> points = panel.SerieComportamento->points();
    QCOMPARE(points.size(), qsizetype(PaymentBehaviour::Months));
    for (const QPointF &point : points)
        QCOMPARE(qRound64(point.y() * 1000), qRound64(*b.months[size_t(point.x())].weightedDays() * 1000));
    QVERIFY(!panel.GraficoComportamento->isHidden());
}

void TestCreditChecks::unreachableBranchIsNeverAPass()
{
    const UnreachableBranch down(884, QStringLiteral("DESLIGADO"));
    CreditWindow w(Checked);
    const CreditPicture p = w.load();
    QCOMPARE(p.exposure.unreachable, QStringList{QStringLiteral("DESLIGADO")});
    const std::vector<CreditCheck> checks = p.checks(false);
    for (const CreditCheck &c : checks) {
        if (c.kind == CheckKind::Serasa || c.kind == CheckKind::OrderValue)
            continue; // the window's flag, and the branches holding this order answered
        QCOMPARE(c.state, CheckState::Unknown);
        QCOMPARE(c.figure, QStringLiteral("—"));
    }
    QCOMPARE(find(checks, CheckKind::OrderValue)->state, CheckState::Pass);
    ClientCreditFigures failing = p.figures;
    failing.serasa = true;
    failing.orderTotal = 1e12; // the order's own check fails; the unknown ones never count
    QCOMPARE(FailingChecks(failing, p.thresholds, p.reference), FailingChecks(EvaluateChecks(failing, p.thresholds, p.reference)));
    QCOMPARE(FailingChecks(failing, p.thresholds, p.reference), 2);

    w.page().loadExposure(w.form->context());
    const ChecksPanel::Ui &panel = w.page().ui().PVerificacoes->ui();
    QVERIFY(!panel.LVerAviso->isHidden());
    QVERIFY(panel.LVerAviso->text().contains(QStringLiteral("DESLIGADO")));
    QCOMPARE(panel.lines.front().mark->text(), QStringLiteral("—"));
    const BehaviourPanel::Ui &behaviour = w.page().ui().PComportamento->ui();
    QCOMPARE(behaviour.LCompAtraso->text(), QStringLiteral("—"));
    QVERIFY(behaviour.LCompAviso->text().contains(QStringLiteral("DESLIGADO")));
}

void TestCreditChecks::panelShowsMarksAndFollowsSerasa()
{
    CreditWindow w(Checked);
    w.page().showSerasa(false);
    w.page().loadExposure(w.form->context());
    const ChecksPanel::Ui &panel = w.page().ui().PVerificacoes->ui();
    QVERIFY(panel.LVerAviso->isHidden());
    const std::vector<CreditCheck> checks = w.page().creditPicture()->checks(false);
    QCOMPARE(panel.lines.size(), checks.size());
    for (size_t i = 0; i < checks.size(); ++i) {
        QCOMPARE(panel.lines[i].title->text(), checks[i].title);
        QCOMPARE(panel.lines[i].figure->text(), checks[i].figure);
        QCOMPARE(panel.lines[i].mark->text(), ChecksPanel::markOf(checks[i].state));
    }
    const ChecksPanel::Line &serasa = panel.lines.back();
    QCOMPARE(serasa.title->text(), QStringLiteral("Serasa"));
    QCOMPARE(serasa.mark->text(), QStringLiteral("✔"));
    // Flagged by the analyst on the page: the check fails at once, in red and with its symbol.
    w.page().ui().CSerasa->setCurrentIndex(0);
    const ChecksPanel::Line &flagged = w.page().ui().PVerificacoes->ui().lines.back();
    QCOMPARE(flagged.mark->text(), QStringLiteral("✖"));
    QCOMPARE(flagged.figure->text(), QStringLiteral("SIM"));
    QVERIFY(flagged.mark->styleSheet().contains(QStringLiteral("255, 0, 0")));

    // The page with everything filled still lets the window fit the screen it is made for.
    const QSize least = w.form->minimumSizeHint().expandedTo(w.form->minimumSize());
    QVERIFY2(least.width() <= 1366 && least.height() <= 768, qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
}

void TestCreditChecks::thresholdsFromTheIni()
{
    const QString path = Demo().iniPath;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The demo's own keys only, then an empty threshold, one that is no number and a decimal one.
    WriteDemoIni(IniFile(path).readString(QStringLiteral("General"), QStringLiteral("StoreDefault")));
    WriteHostIniValues(path, {{QStringLiteral("CreditMaxOrderValue"), QString()},
                              {QStringLiteral("CreditMaxDaysOverdue"), QStringLiteral("trinta")},
                              {QStringLiteral("CreditMaxReturnedCheques"), QStringLiteral("1,5")}});

    const CreditThresholds t = LoadCreditThresholds();
    // The absent keys now hold their defaults in the file; the ones there stay as they were.
    const IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("CreditMaxDaysSinceLastPayment")), QStringLiteral("90"));
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("CreditMaxOrderValue"), QStringLiteral("?")), QString());
    QVERIFY(!ini.readString(QStringLiteral("General"), QStringLiteral("StoreDefault")).isEmpty());
    QVERIFY(!t.maxOrderValue.shown);
    QVERIFY(t.maxDaysOverdue.shown && !t.maxDaysOverdue.value);
    QCOMPARE(*t.maxReturnedCheques.value, 1.5);

    CreditWindow w(Checked);
    const std::vector<CreditCheck> checks = w.load(t).checks(false);
    QVERIFY(!find(checks, CheckKind::OrderValue));
    const CreditCheck *overdue = find(checks, CheckKind::OldestOverdue);
    QCOMPARE(overdue->state, CheckState::NoVerdict);
    QCOMPARE(overdue->threshold, QStringLiteral("inválido em CreditMaxDaysOverdue"));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(before);
}

QTEST_MAIN(TestCreditChecks)
#include "tst_creditchecks.moc"
