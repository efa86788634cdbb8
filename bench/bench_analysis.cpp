// The analysis window's set-up (ShowOrderAnalysis up to the modal show: TFormAnalise built and
// SetUp run) for an order group with orders in all five branches of a large demo (40 000 orders
// per branch), in one process on the embedded engine, against the floor: the same statements
// through fbclient's own API with nothing of ours, on the same kind of connections (the order's
// branch and the main database already attached, as the order list holds them; a new attachment
// for each scalar query, as its private connection makes, and for each branch the items are read
// from, every branch at once as the window asks them). Floor and subject alternate after a warm-up
// of each; the medians and their ratio close the run, with the parts of the set-up timed on their
// own.
//
// The databases are made once and kept in a cache folder: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), in analysis-5x40000.

#include "analysis/core/AnalysisSql.h"
#include "analysis/UAnalisePedido.h"
#include "bench/BenchApplication.h"
#include "bench/BenchCache.h"
#include "bench/BenchReport.h"
#include "bench/RawFirebird.h"
#include "data/BranchList.h"
#include "data/Utils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Errors.h"
#include "tools/DemoData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int branchCount = 5;
constexpr int ordersPerBranch = 40000;
constexpr int repetitions = 9;
const QString readyMarker = QStringLiteral("analysis-bench.ready");
const QString user = QStringLiteral("SYSDBA");

struct BenchData {
    QString folder;
    QString supportDatabase;
    QString mainDatabase;
    std::vector<QString> branches;
    QString group;    // the order group with an order in every branch
    QString document; // its client's document as the order list holds it
};

BenchData data;

std::unique_ptr<ClientDataSet> rows(const QString &database, const QString &sql, const QVariantList &params = {})
{
    FbAttachment attachment(database, user, QString());
    FbTransaction transaction(attachment);
    auto result = std::make_unique<ClientDataSet>();
    fetchAll(transaction, sql, *result, params);
    transaction.commit();
    result->first();
    return result;
}

// The demo splits one handheld order over the first two branches; the other branches get an
// order of the same group with the items of the first branch's, so the group spans all five.
void spreadGroupOverEveryBranch(const QString &group)
{
    auto order = rows(data.branches[0], QStringLiteral("select first 1 pedido, data, cod_cliente, cod_vendedor "
                                                       "from pedidos_mestre where coddh like ? order by pedido"),
                      {group + u'%'});
    auto items = rows(data.branches[0], QStringLiteral(
        "select codigo, sequencia, tipo_pagamento, codigo_referencia, nome, quantidade, valor_original, "
        "valor_unitario, cor, tipo, peso, cat, comissao, comissao_adicional, pgto from pedidos_produtos "
        "where cod_pedido = ?"), {order->fields(0).asInteger()});
    for (int b = 2; b < branchCount; ++b) {
        FbAttachment attachment(data.branches[size_t(b)], user, QString());
        FbTransaction transaction(attachment);
        ClientDataSet next;
        fetchAll(transaction, QStringLiteral("select max(pedido) + 1, min(cod_cliente), min(cod_vendedor) from pedidos_mestre"), next);
        next.first();
        const int pedido = next.fields(0).asInteger();
        executeSql(transaction, QStringLiteral("insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status) "
                                               "values (?, ?, ?, ?, ?, 'ANALISE')"),
                   {pedido, group + QStringLiteral("%1").arg(b + 1, 2, 10, QLatin1Char('0')), order->fields(1).value(),
                    next.fields(1).value(), next.fields(2).value()});
        for (items->first(); !items->eof(); items->next()) {
            QVariantList values{pedido};
            for (int f = 0; f < items->fieldCount(); ++f)
                values << items->fields(f).value();
            executeSql(transaction, QStringLiteral("insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, "
                                                   "codigo_referencia, nome, quantidade, valor_original, valor_unitario, cor, "
                                                   "tipo, peso, cat, comissao, comissao_adicional, pgto) "
                                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       values);
        }
        transaction.commit();
    }
}

// Makes the databases unless a complete earlier run left them; a run cut short is made again.
void prepareData()
{
    data.folder = bench::BenchCacheFolder(QStringLiteral("analysis-%1x%2").arg(branchCount).arg(ordersPerBranch));
    const QString hostFolder = QDir(data.folder).filePath(QStringLiteral("host"));
    qputenv("ZEL_HOST_DIR", QFile::encodeName(hostFolder));
    qputenv("ZEL_INI", QFile::encodeName(QDir(hostFolder).filePath(QStringLiteral("ZEL.ini"))));
    data.group = QString::fromUtf8(bench::MakeOnce(data.folder, readyMarker, [] {
        demo::DemoOptions options;
        options.outDir = data.folder;
        options.branches = branchCount;
        options.ordersPerBranch = ordersPerBranch;
        options.today = QDate(2026, 12, 23);
        options.replace = true;
        const demo::DemoResult made = demo::makeDemo(options);
        for (const demo::DemoBranchResult &b : made.branches)
            data.branches.push_back(b.database);
        spreadGroupOverEveryBranch(made.facts.splitGroup);
        return made.facts.splitGroup.toUtf8();
    })).trimmed();
    data.supportDatabase = QDir(data.folder).filePath(QStringLiteral("support.fdb"));
    data.branches.clear();
    const std::unique_ptr<ClientDataSet> branches = LoadCacheFile(QStringLiteral("seg07.data"));
    for (branches->first(); !branches->eof(); branches->next())
        data.branches.push_back(branches->fieldByName(QStringLiteral("DB")).asString());
    if (int(data.branches.size()) != branchCount)
        throw Error(QStringLiteral("A pasta %1 não tem %2 CDs").arg(data.folder).arg(branchCount));
    data.mainDatabase = data.branches.front();
    data.document = rows(data.mainDatabase, QStringLiteral(
        "select first 1 c.cpf_cnpj from pedidos_mestre m join clientes c on c.codigo = m.cod_cliente "
        "where m.coddh like ?"), {data.group + u'%'})->fields(0).asString();
}

// ---- the floor: fbclient's API and nothing else --------------------------------------------------

// A statement in a transaction of its own, as each of the window's loads runs; a text parameter
// when given.
long long fetch(const raw::Attachment &attachment, const QString &sql, const QByteArray *text = nullptr)
{
    raw::Transaction transaction(attachment);
    std::vector<raw::Parameter> parameters;
    if (text)
        parameters.push_back(text->toStdString());
    const long long rows = raw::FetchAll(attachment, transaction, sql.toStdString(), parameters).rows;
    transaction.commit();
    return rows;
}

// A scalar query on a private connection: attach, fetch, detach.
long long fetchOnItsOwn(const QString &database, const QString &sql)
{
    return fetch(raw::Attachment(database.toStdString()), sql);
}

QString positional(QString sql)
{
    for (const char *name : {":xcoddh", ":xCODDH"})
        sql.replace(QLatin1String(name), QStringLiteral("?"));
    return sql;
}

// The statements of the set-up with the same values, on the order's branch and the main database
// already attached.
long long floorSetUp(const raw::Attachment &order, const raw::Attachment &main, int clientCode)
{
    const PatternMatch group = MatchPattern(data.group + u'%');
    const QByteArray pattern = group.operand.toUtf8();
    long long count = fetch(order, positional(HandheldHeaderSql(group)), &pattern);
    count += fetchOnItsOwn(data.branches[0], BalanceSql(clientCode));
    count += fetch(order, LotByGroupSql(data.group));
    count += fetchOnItsOwn(data.branches[0], LostDocumentsSql(clientCode));
    std::vector<std::string> branches;
    for (const QString &branch : data.branches)
        branches.push_back(branch.toStdString());
    const QString items = positional(OrderItemsSql(group));
    count += raw::AtOnce(branches, [&](const std::string &branch) {
        return fetch(raw::Attachment(branch), items, &pattern);
    });
    count += fetch(main, positional(ExchangesSql(group)), &pattern);
    return count;
}

// ---- the subject -------------------------------------------------------------------------------

struct Connections {
    TKovaIBDatabase support, main, order;
    Connections()
    {
        const QStringList params{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=")};
        for (TKovaIBDatabase *db : {&support, &main, &order}) {
            db->setLoginPrompt(false);
            db->setParams(params);
        }
        support.setDatabaseName(data.supportDatabase);
        main.setDatabaseName(data.mainDatabase);
        order.setDatabaseName(data.branches[0]);
        for (TKovaIBDatabase *db : {&support, &main, &order})
            db->setConnected(true);
    }
};

int subjectSetUp(Connections &c)
{
    TFormAnalise form;
    form.SetUp(&c.support, &c.main, &c.order, data.group, data.document, 0, true);
    return form.OrderKeys.size();
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char *what, const std::vector<double> &times)
{
    const Side side{what, times, 0};
    std::printf("%-44s median %8.2f ms  (min %.2f, max %.2f)\n", what, side.median(), side.min(),
                *std::max_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char **argv)
{
    const WindowBenchmarkApp app(argc, argv);
    try {
        prepareData(); // before timing anything
        Connections c;
        const raw::Attachment order(data.branches[0].toStdString());
        const raw::Attachment main(data.mainDatabase.toStdString());
        const int clientCode = rows(data.branches[0], QStringLiteral(
            "select first 1 cod_cliente from pedidos_mestre where coddh like ?"), {data.group + u'%'})->fields(0).asInteger();
        std::printf("order group %s, %d branches\n", qPrintable(data.group), branchCount);
        AlternateAndPrint("the analysis window's set-up", repetitions,
                          {"raw fbclient, same statements", [&] { return floorSetUp(order, main, clientCode); }},
                          {"TFormAnalise + SetUp (order keys)", [&] { return (long long)subjectSetUp(c); }}, 1.5);

        // Where the subject's time goes: its parts on their own, in the same process.
        std::vector<double> window, items, attachOnly;
        for (int rep = 0; rep < repetitions; ++rep) {
            window.push_back(milliseconds([] { TFormAnalise form; }));
            TFormAnalise form;
            form.SupportDb = &c.support;
            form.MainDb = &c.main;
            form.OrderDb = &c.order;
            ReplaceBranchList(LoadCacheFile(QStringLiteral("seg07.data")));
            items.push_back(milliseconds([&] { form.LoadOrderItems(c.main, data.group); }));
            attachOnly.push_back(milliseconds([] { const raw::Attachment attached(data.branches[1].toStdString()); }));
        }
        std::printf("\nwhere the subject's time goes:\n");
        report("  the window's widgets alone", window);
        report("  LoadOrderItems alone (5 branch connects)", items);
        report("  one raw attach and detach", attachOnly);
    } catch (const raw::FbException &e) {
        std::fprintf(stderr, "%s\n", raw::Describe(e).c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
