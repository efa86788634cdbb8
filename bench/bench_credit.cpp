// The credit checks on the order list's large demo (5 branches of 40 000 orders, the cache of the
// order-list benchmarks), in one process on the embedded engine:
// - the checks and payment behaviour of one client across the five branches (LoadCreditPicture:
//   the support database's limit, returned-cheque centres and active branches, then every branch
//   at once: the client, the exposure's statements, the checks' figures, the last payment and the
//   months) against the floor: the same statements through fbclient's own API, every branch at
//   once on attachments of their own, every column of every row read;
// - the order list's column "Verificações" (FillOrderChecks on the listed orders of all five
//   branches) against the floor of its statements: the support database's branches, limits and
//   centres, and each branch's set-based statement at once.
// The dates the statements bind are written into the floor's texts (its binder takes integers and
// texts only). Floor and subject alternate after a warm-up of each. The list's own load is timed
// too, to show what the column adds after the list is on screen.

#include "analysis/core/AnalysisSql.h"
#include "analysis/credit/CreditPicture.h"
#include "analysis/credit/CreditSql.h"
#include "analysis/credit/ExposureSql.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/UAnalisePedido.h"
#include "bench/BenchApplication.h"
#include "bench/BenchCreditSql.h"
#include "bench/BenchOrderListData.h"
#include "bench/BenchReport.h"
#include "bench/RawFirebird.h"
#include "data/BranchList.h"
#include "orders/OrderListChecks.h"
#include "platform/firebird/Firebird.h"

#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int repetitions = 9;
const QDate reference(2026, 12, 23);

// The client with the most receivables of the first branch, by its document's digits.
QString busiestClient(const OrderListData &d)
{
    FbAttachment attachment(d.branches.front(), QStringLiteral("SYSDBA"), QString());
    FbTransaction transaction(attachment);
    ClientDataSet found;
    fetchAll(transaction, QStringLiteral("select first 1 c.cpf_cnpj from contas_receber r join clientes c on c.codigo = r.codigo_cliente "
                                         "where c.cpf_cnpj <> '' group by c.cpf_cnpj order by count(*) desc"), found);
    transaction.commit();
    found.first();
    return found.fields(0).asString().remove(QRegularExpression(QStringLiteral("\\D")));
}

std::vector<std::string> paths(const OrderListData &d)
{
    std::vector<std::string> p;
    for (const QString &b : d.branches)
        p.push_back(b.toStdString());
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    WindowBenchmarkApp app(argc, argv);
    const OrderListData d = prepareOrderListData();
    const QString document = busiestClient(d);
    const CreditThresholds thresholds = LoadCreditThresholds();
    const QStringList centres = [&] {
        TKovaIBDatabase support;
        support.setDatabaseName(d.supportDatabase);
        support.setParams(orderListCredentials());
        TKovaIBTransaction transaction;
        transaction.setDefaultDatabase(&support);
        transaction.setActive(true);
        TKovaIBQuery query;
        query.setDatabase(&support);
        query.setTransaction(&transaction);
        query.SQL().add(ReturnedChequeCentresSql());
        query.Open();
        return ReturnedChequeCentres(query);
    }();
    const CreditDates dates{reference, OverdueSince(reference, thresholds), PaymentBehaviour::windowStart(reference)};
    const std::string support = d.supportDatabase.toStdString();

    // ---- one client's checks and behaviour ----------------------------------------------------
    TKovaIBDatabase supportDb, mainDb, orderDb;
    for (auto [db, path] : {std::pair{&supportDb, d.supportDatabase}, {&mainDb, d.mainDatabase}, {&orderDb, d.branches.front()}}) {
        db->setDatabaseName(path);
        db->setParams(orderListCredentials());
        db->setConnected(true);
    }
    TFormAnalise form;
    ReplaceBranchList(LoadCacheFile(QStringLiteral("seg07.data")));
    form.SupportDb = &supportDb;
    form.MainDb = &mainDb;
    form.OrderDb = &orderDb;
    form.ReferenceDate = QDateTime(reference, QTime(0, 0), Qt::UTC);
    form.ui().dadosPessoais->ui().LCnpj->setText(document);

    const CreditStatement figures = ClientReceivableFiguresSql(int(centres.size()));
    const CreditStatement months = BehaviourMonthsSql();
    std::map<QString, QDate> exposureDates{{QStringLiteral("xreferencia"), reference}, {QStringLiteral("xreferencia2"), reference},
                                           {QStringLiteral("xreferencia3"), reference}, {QStringLiteral("xreferencia4"), reference}};
    const std::array<QDate, 3> bands = AgeingBandStarts(reference);
    for (int i = 0; i < 3; ++i)
        exposureDates[QStringLiteral("xfaixa%1").arg(i + 1)] = exposureDates[QStringLiteral("xfaixa%1b").arg(i + 1)] = bands[size_t(i)];
    const std::string exposureSql = withDates(ExposureReceivablesSql(), exposureDates);
    const std::string approvedSql = withDates(ApprovedOrdersSql(0), {});
    const std::string figuresSql = withCentres(withDates(figures.sql, datesOf(figures, dates)), figures, centres);
    const std::string lastPaymentSql = withDates(LastPaymentSql(), {});
    const std::string monthsSql = withDates(months.sql, datesOf(months, dates));
    const std::string find = FindClientSql(document).toStdString();

    const Way pictureFloor{"raw fbclient, the same statements", [&] {
        long long rows = raw::FetchFrom(support, {SalesLimitSql().replace(QStringLiteral(":xcpf_cnpj"), u'\'' + document + u'\'').toStdString(),
                                                  ReturnedChequeCentresSql().toStdString(), ActiveBranchesSql().toStdString()}).rows;
        rows += raw::AtOnce(paths(d), [&](const std::string &path) {
            raw::Attachment attachment(path);
            raw::Transaction transaction(attachment);
            const std::int64_t code = raw::FirstInteger(attachment, transaction, find);
            long long n = 0;
            if (code > 0) {
                n += raw::FetchAll(attachment, transaction, exposureSql, {code}).rows;
                n += raw::FetchAll(attachment, transaction, approvedSql, {code}).rows;
                n += raw::FetchAll(attachment, transaction, figuresSql, {code}).rows;
                n += raw::FetchAll(attachment, transaction, lastPaymentSql, {code, code}).rows;
                n += raw::FetchAll(attachment, transaction, monthsSql, {code}).rows;
            }
            transaction.commit();
            return n;
        });
        return rows;
    }};
    const Way pictureSubject{"LoadCreditPicture", [&] {
        const CreditPicture p = LoadCreditPicture(form.context(), thresholds);
        long long filled = 0;
        for (const BehaviourMonth &m : p.behaviour.months)
            filled += m.amount > 0;
        return filled;
    }};
    AlternateAndPrint("checks and behaviour of one client, 5 branches", repetitions, pictureFloor, pictureSubject, 1.3);

    // ---- the order list's column --------------------------------------------------------------
    OrderListWindow list(d);
    list.load();
    const CreditStatement clients = ClientsFiguresSql(int(centres.size()));
    const std::string clientsSql = withCentres(withDates(clients.sql, datesOf(clients, dates)), clients, centres);
    const Way columnFloor{"raw fbclient, the same statements", [&] {
        long long rows = raw::FetchFrom(support, {ReturnedChequeCentresSql().toStdString(), ActiveBranchesSql().toStdString(),
                                                  "select cpf_cnpj, vendas_limite from supervisao_clientes where vendas_limite is not null"}).rows;
        rows += raw::AtOnce(paths(d), [&](const std::string &path) { return raw::FetchFrom(path, {clientsSql}).rows; });
        return rows;
    }};
    const Way columnSubject{"FillOrderChecks", [&] {
        FillOrderChecks(list.form);
        return (long long)list.form.CS_Pedidos.recordCount();
    }};
    AlternateAndPrint("column Verificações of 5 x 40 000 orders", repetitions, columnFloor, columnSubject, 1.3);
    if (!list.form.LVerificacoes->isHidden())
        std::printf("  note: %s\n", qPrintable(list.form.LVerificacoes->text()));

    // The list's own load, now followed by the column, for the share the column adds.
    const Way columnAlone{"FillOrderChecks alone", [&] {
        FillOrderChecks(list.form);
        return (long long)list.form.CS_Pedidos.recordCount();
    }};
    const Way wholeLoad{"LoadOrderList (list, then the column)", [&] { return list.load(); }};
    AlternateAndPrint("the column against the whole Consultar", 5, wholeLoad, columnAlone);
    return 0;
}
