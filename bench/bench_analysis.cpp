// The analysis window's set-up (ShowOrderAnalysis up to the modal show: TFormAnalise built and
// SetUp run) for an order group with orders in all five branches of a large demo (40 000 orders
// per branch), in one process on the embedded engine, against the floor: the same statements
// through fbclient's own API with nothing of ours, on the same kind of connections (the order's
// branch and the main database already attached, as the order list holds them; a new attachment
// for each scalar query, as its private connection makes, and for each branch the items are read
// from). Floor and subject alternate repetition by repetition; the medians and their ratio close
// the run, with the parts of the set-up timed on their own.
//
// The databases are made once and kept in a cache folder: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), in analysis-5x40000.

#include "analysis/AnalysisSql.h"
#include "bench/BenchCache.h"
#include "analysis/UAnalisePedido.h"
#include "data/BranchList.h"
#include "data/Utils.h"
#include "platform/ClientDataSet.h"
#include "platform/Errors.h"
#include "platform/Firebird.h"
#include "platform/FirebirdRoot.h"
#include "tools/DemoData.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace crivex;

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
    const QString marker = QDir(data.folder).filePath(readyMarker);
    const QString hostFolder = QDir(data.folder).filePath(QStringLiteral("host"));
    qputenv("ZEL_HOST_DIR", QFile::encodeName(hostFolder));
    qputenv("ZEL_INI", QFile::encodeName(QDir(hostFolder).filePath(QStringLiteral("ZEL.ini"))));
    if (!QFile::exists(marker)) {
        std::printf("making the benchmark databases in %s (once)...\n", qPrintable(data.folder));
        std::fflush(stdout);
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
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Não foi possível gravar %1").arg(marker));
        file.write(made.facts.splitGroup.toUtf8());
    }
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler %1").arg(marker));
    data.group = QString::fromUtf8(file.readAll()).trimmed();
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

namespace raw {

using namespace Firebird;

IMaster *master() { return fb_get_master_interface(); }

struct Status {
    IStatus *status = master()->getStatus();
    ThrowStatusWrapper wrapper{status};
    ~Status() { status->dispose(); }
};

IAttachment *attach(const QString &database)
{
    Status holder;
    ThrowStatusWrapper *status = &holder.wrapper;
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(status, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(status, isc_dpb_sql_dialect, SQL_DIALECT_V6);
    dpb->insertString(status, isc_dpb_config, "Providers=Engine12");
    IProvider *provider = master()->getDispatcher();
    const QByteArray path = database.toUtf8();
    IAttachment *attachment = provider->attachDatabase(status, path.constData(), dpb->getBufferLength(status),
                                                       dpb->getBuffer(status));
    provider->release();
    dpb->dispose();
    return attachment;
}

void detach(IAttachment *attachment)
{
    Status holder;
    ThrowStatusWrapper *status = &holder.wrapper;
    attachment->detach(status);
}

ITransaction *start(IAttachment *attachment)
{
    Status holder;
    ThrowStatusWrapper *status = &holder.wrapper;
    IXpbBuilder *tpb = master()->getUtilInterface()->getXpbBuilder(status, IXpbBuilder::TPB, nullptr, 0);
    for (int tag : {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_write})
        tpb->insertTag(status, tag);
    ITransaction *transaction = attachment->startTransaction(status, tpb->getBufferLength(status), tpb->getBuffer(status));
    tpb->dispose();
    return transaction;
}

// Fetches every row of the statement into one buffer, in a transaction of its own; a text
// parameter is bound when given. Returns the rows.
int fetch(IAttachment *attachment, const QString &sql, const QByteArray *text = nullptr)
{
    Status holder;
    ThrowStatusWrapper *status = &holder.wrapper;
    ITransaction *transaction = start(attachment);
    const QByteArray statementText = sql.toUtf8();
    IStatement *statement = attachment->prepare(status, transaction, 0, statementText.constData(), SQL_DIALECT_V6,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *input = statement->getInputMetadata(status);
    std::vector<unsigned char> inputBuffer(input->getMessageLength(status));
    if (text) {
        // A VARCHAR parameter: its length, then its bytes.
        unsigned char *at = inputBuffer.data() + input->getOffset(status, 0);
        const ISC_USHORT length = ISC_USHORT(std::min<qsizetype>(text->size(), input->getLength(status, 0)));
        std::memcpy(at, &length, sizeof length);
        std::memcpy(at + sizeof length, text->constData(), length);
        *reinterpret_cast<ISC_SHORT *>(inputBuffer.data() + input->getNullOffset(status, 0)) = 0;
    }
    IMessageMetadata *output = statement->getOutputMetadata(status);
    std::vector<unsigned char> buffer(output->getMessageLength(status));
    IResultSet *cursor = statement->openCursor(status, transaction, input, inputBuffer.data(), output, 0);
    int count = 0;
    while (cursor->fetchNext(status, buffer.data()) == IStatus::RESULT_OK)
        ++count;
    cursor->close(status);
    output->release();
    input->release();
    statement->free(status);
    transaction->commit(status);
    return count;
}

// A scalar query on a private connection: attach, fetch, detach.
int fetchOnItsOwn(const QString &database, const QString &sql)
{
    IAttachment *attachment = attach(database);
    const int count = fetch(attachment, sql);
    detach(attachment);
    return count;
}

QString positional(QString sql)
{
    for (const char *name : {":xcoddh", ":xCODDH"})
        sql.replace(QLatin1String(name), QStringLiteral("?"));
    return sql;
}

} // namespace raw

// The statements of the set-up with the same values, on the order's branch and the main database
// already attached.
int floorSetUp(raw::IAttachment *order, raw::IAttachment *main, int clientCode)
{
    const QByteArray pattern = (data.group + u'%').toUtf8();
    int count = raw::fetch(order, raw::positional(HandheldHeaderSql()), &pattern);
    count += raw::fetchOnItsOwn(data.branches[0], BalanceSql(clientCode));
    count += raw::fetch(order, LotByGroupSql(data.group));
    count += raw::fetchOnItsOwn(data.branches[0], LostDocumentsSql(clientCode));
    for (const QString &branch : data.branches) {
        raw::IAttachment *attachment = raw::attach(branch);
        count += raw::fetch(attachment, raw::positional(OrderItemsSql()), &pattern);
        raw::detach(attachment);
    }
    count += raw::fetch(main, raw::positional(ExchangesSql()), &pattern);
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *what, const std::vector<double> &times)
{
    std::printf("%-44s median %8.2f ms  (min %.2f, max %.2f)\n", what, median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    UsePrivateFirebirdRoot();
    benchmark::Initialize(&argc, argv);
    try {
        prepareData(); // before timing anything
        Connections c;
        raw::IAttachment *order = raw::attach(data.branches[0]);
        raw::IAttachment *main = raw::attach(data.mainDatabase);
        const int clientCode = rows(data.branches[0], QStringLiteral(
            "select first 1 cod_cliente from pedidos_mestre where coddh like ?"), {data.group + u'%'})->fields(0).asInteger();

        int keys = 0;
        int floorRows = 0;
        std::vector<double> floor, subject;
        // One pair to warm the caches, then floor and subject in turn.
        for (int rep = -1; rep < repetitions; ++rep) {
            const double f = milliseconds([&] { floorRows = floorSetUp(order, main, clientCode); });
            const double s = milliseconds([&] { keys = subjectSetUp(c); });
            if (rep >= 0) {
                floor.push_back(f);
                subject.push_back(s);
            }
        }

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
            attachOnly.push_back(milliseconds([] { raw::detach(raw::attach(data.branches[1])); }));
        }
        raw::detach(main);
        raw::detach(order);

        std::printf("\norder group %s: %d order keys, %d rows fetched by the floor, %d branches\n",
                    qPrintable(data.group), keys, floorRows, branchCount);
        report("floor: fbclient, same statements", floor);
        report("subject: TFormAnalise + SetUp", subject);
        report("  the window's widgets alone", window);
        report("  LoadOrderItems alone (5 branch connects)", items);
        report("  one raw attach and detach", attachOnly);
        const double ratio = median(subject) / median(floor);
        std::printf("%-44s ratio %.2fx (goal at most 1.50x) %s\n", "set-up / floor", ratio,
                    ratio <= 1.5 ? "ok" : "MISSED");
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
