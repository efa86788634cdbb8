// The three pages of the analysis window that load on first display, for one client with 2 000
// receivables and 1 000 orders (with their cancellations and returns) spread over 5 branches, in
// one process on the embedded engine. Each page's load (the window's own loader, every branch
// asked at once) against the floor: the raw fbclient loop over the same statements, every branch
// at once, every column of every row read. Floor and subject alternate after a warm-up of each;
// the medians, their ratios and the cost of CLotes and CPgto per history row close the output.
//
// The databases are made once and kept in a cache folder: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), in pages-5x400.

#include "analysis/core/AnalysisSql.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/HistoryPage.h"
#include "analysis/pages/PageSql.h"
#include "analysis/pages/ReceivablesPage.h"
#include "analysis/pages/ReturnsPage.h"
#include "analysis/UAnalisePedido.h"
#include "bench/BenchApplication.h"
#include "bench/BenchCache.h"
#include "bench/BenchReport.h"
#include "bench/RawFirebird.h"
#include "data/BranchList.h"
#include "data/ZELConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/SqlScript.h"
#include "platform/system/Errors.h"
#include "tools/DemoSchema.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

// This count and receivablesPerBranch form the cache folder's name, as in pages-5x400, so changing
// either points the run at another folder. The number also goes into the branch names, CD1 to CD5.
constexpr int branchCount = 5;
constexpr int receivablesPerBranch = 400;
constexpr int ordersPerBranch = 200;
constexpr int clientCode = 1;
// It must stay equal to the cpf_cnpj that branchFill gives client 1: the floor looks the client up
// by it and the window gets it in its label.
const QString document = QStringLiteral("11.222.333/0001-81");
const QString user = QStringLiteral("SYSDBA");
constexpr int repetitions = 7;

// Holds only paths, filled by prepareData and read by both the floor and the window. Element b of
// branches is the file CD(b+1).fdb, and the first one also serves as the window's main database.
struct BenchData {
    QString folder;
    QString support;
    std::vector<QString> branches;
};

BenchData &data()
{
    static BenchData d;
    return d;
}

QString cacheFolder()
{
    return BenchCacheFolder(QStringLiteral("pages-%1x%2").arg(branchCount).arg(receivablesPerBranch));
}

// One branch: the client, a representative, a product, 400 receivables (half settled, some
// with payments), 200 orders of two items each over the last year (every other one settled, in
// a lot, with a handheld order and its payment text), 100 handheld orders marked for exclusion
// in 25 groups and 100 returned lines.
QString branchFill(int branch)
{
    // %1 and %2 bound the two loops and %3 puts the branch digit into coddh, so order 42 of branch
    // 3 gets 000042, then 3, then 00000000000X, the same in pedidos_mestre and pedidos_palm. The
    // two items make 3 x 10 + 1 x 25 = 55, the handheld order's total. Receivable 7 is issued 37
    // days back, worth 107 and open; receivable 8 is worth 108 with 100 paid. Handheld order 27 of
    // the last loop starts with CAN and 2 padded to 15 digits, a prefix it shares with 2, 52 and
    // 77.
    return QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0;
begin
  insert into clientes (codigo, nome_razao, cpf_cnpj) values (1, 'CLIENTE DO BENCHMARK', '11.222.333/0001-81');
  insert into clientes (codigo, nome_razao, cpf_cnpj) values (2, 'OUTRO CLIENTE', '99.888.777/0001-66');
  insert into vendedores (codigo, nome) values (7, 'REPRESENTANTE');
  insert into produtos (codigo, nome, fabricante, tipo, cor) values (10101, 'PRODUTO DE NOME BEM COMPRIDO PARA CORTAR', 'FABRICA', 'TIPO', 'AZU');
  while (i < %1) do
  begin
    insert into contas_receber (codigo, codigo_cliente, nome_cliente, documento, historico, data_emissao, vencimento,
      valor, valor_baixado, data_baixa, baixado, centro_custo, cd, tipo_documento, prest, pedido, vendedor, nome)
    values (:i, 1, 'CLIENTE DO BENCHMARK', 'DOC' || :i, 'VENDA NF ' || :i, dateadd(-mod(:i, 300) - 30 day to current_date),
      dateadd(mod(:i, 120) - 60 day to current_date), 100 + mod(:i, 50), iif(mod(:i, 2) = 0, 100, 0),
      iif(mod(:i, 2) = 0, dateadd(-mod(:i, 90) day to current_date), null), iif(mod(:i, 2) = 0, 'SIM', 'NÃO'),
      '1.01.00' || mod(:i, 4), '', 'DP', mod(:i, 50), :i, 7, 'REPRESENTANTE');
    i = i + 1;
  end
  i = 0;
  while (i < %2) do
  begin
    insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status, baixado)
    values (:i, lpad(:i, 6, '0') || '%3' || '00000000000X', dateadd(-mod(:i, 350) day to current_date), 1, 7, 'APTO',
      iif(mod(:i, 2) = 0, 'SIM', 'NÃO'));
    insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, valor_original, valor_unitario)
    values (:i, 10101, 1, '2', 3, 10, 10);
    insert into pedidos_produtos (cod_pedido, codigo, sequencia, tipo_pagamento, quantidade, valor_original, valor_unitario)
    values (:i, 10101, 2, '3', 1, 25, 25);
    insert into lotes_mestre (numero, carregamento) values (:i, mod(:i, 10));
    insert into lotes_pedidos (num_lote, pedido) values (:i, :i);
    insert into pedidos_palm (pedido, coddh, data, codigo_cliente, codigo_vendedor, status, pgto, total)
    values (:i, lpad(:i, 6, '0') || '%3' || '00000000000X', current_date, 1, 7, 'APTO', '30/60 DD - BOLETO', 55);
    i = i + 1;
  end
  i = 0;
  while (i < 100) do
  begin
    insert into pedidos_palm (pedido, coddh, data, codigo_cliente, codigo_vendedor, status, total)
    values (100000 + :i, 'CAN' || lpad(mod(:i, 25), 15, '0') || :i, dateadd(-:i day to current_date), 1, 7, 'EXCLUIR', 10);
    insert into lotes_devolucoes (num_lote, pedido, codigo, quantidade, valor_unitario, voltar_estoque)
    values (:i, 100000 + :i, 10101, 2, 12.5, 'SIM');
    i = i + 1;
  end
end^
set term ; ^
)").arg(receivablesPerBranch).arg(ordersPerBranch).arg(branch);
}

// Has to run before anything reads data(), and once per process, because it appends to the branch
// list and a second call would double it.
void prepareData()
{
    BenchData &d = data();
    d.folder = cacheFolder();
    d.support = QDir(d.folder).filePath(QStringLiteral("support.fdb"));
    for (int b = 0; b < branchCount; ++b)
        d.branches.push_back(QDir(d.folder).filePath(QStringLiteral("CD%1.fdb").arg(b + 1)));
    // The paths are set outside this callback since they are needed on each run, while the
    // callback does the slow work of building the files.
    MakeOnce(d.folder, QStringLiteral("pages-bench.ready"), [&d] {
        QDir().mkpath(d.folder);
        // Files left by an unfinished build go first, so each database starts from its schema
        // alone and the fixed codes in the script meet no earlier rows.
        for (const QString &path : d.branches)
            QFile::remove(path);
        QFile::remove(d.support);
        // One branch at a time: the schema creates the file, then an attachment that lives for
        // this pass of the loop runs the fill script with the branch's own digit.
        for (int b = 0; b < branchCount; ++b) {
            demo::createDatabaseFromSchema(d.branches[size_t(b)], demo::Schema::Branch);
            FbAttachment db(d.branches[size_t(b)], user, QString());
            RunSqlScript(db, branchFill(b));
        }
        demo::createDatabaseFromSchema(d.support, demo::Schema::Support);
        FbAttachment support(d.support, user, QString());
        // The receivables use the centres 1.01.000 to 1.01.003, all under the root set here, but
        // only 001 and 002 get a description.
        QString fill = QStringLiteral("insert into configuracoes (codigo, raiz_centro_custo_receber) values (1, '1.01');\n"
                                      "insert into centro_custos (codigo, descricao) values ('1.01.001', 'VENDAS A PRAZO');\n"
                                      "insert into centro_custos (codigo, descricao) values ('1.01.002', 'CHEQUES');\n");
        // Each path is stored as text in the support database, so a cache folder moved elsewhere
        // would still list the old places. %1 stands twice and one arg call fills both, giving
        // code 1 the name CD1.
        for (int b = 0; b < branchCount; ++b)
            fill += QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (%1, 'CD%1', '%2', 'SIM');\n")
                        .arg(b + 1)
                        .arg(d.branches[size_t(b)]);
        // An inactive branch whose path is not one of the files made here: a reader of this table
        // that ignored ativo would get a sixth branch to open.
        fill += QStringLiteral("insert into filiais_pf (codigo, nome, db, ativo) values (9, 'FECHADO', '/nao/existe.fdb', 'NÃO');\n");
        RunSqlScript(support, fill);
        return QByteArray();
    });
}

// ---- the floor --------------------------------------------------------------------------------

std::vector<std::string> branchPaths()
{
    std::vector<std::string> paths;
    for (const QString &path : data().branches)
        paths.push_back(path.toStdString());
    return paths;
}

// Every branch at once: attach, find the client, fetch the page's statements for its code.
long long rawBranches(const std::function<std::vector<QString>(int clientCode)> &statements)
{
    // Built once before the fan-out, so the branches share one read-only string and only the
    // page's own statements are made per branch.
    const std::string find = FindClientSql(document).toStdString();
    return raw::AtOnce(branchPaths(), [&](const std::string &path) {
        // Attaching and starting the transaction happen inside the branch's work, so the floor's
        // time includes the connection cost and not just the fetches.
        raw::Attachment attachment(path);
        raw::Transaction transaction(attachment);
        // Each branch is asked for its own code for the document, and the statements are then
        // built for that code. Where the code is not above zero the branch runs no page statement
        // and counts 0 rows.
        const int code = int(raw::FirstInteger(attachment, transaction, find));
        long long rows = 0;
        if (code > 0)
            for (const QString &sql : statements(code))
                rows += raw::FetchAll(attachment, transaction, sql.toStdString()).rows;
        transaction.commit();
        return rows;
    });
}

// The active branches are read from the support database on an attachment of their own, beside the
// fan-out. Their rows are added to the total, so the floor's count is not the number of
// receivables alone.
long long floorReceivables()
{
    return raw::FetchFrom(data().support.toStdString(), {ActiveBranchesSql().toStdString()}).rows +
           rawBranches([](int code) { return std::vector<QString>{ReceivablesSql(QStringLiteral("NÃO"), code)}; });
}

long long floorHistory()
{
    // Atomic because the branches run at once and each stores the code it found. Whichever stores
    // last wins, which does no harm here as the fill gives the client code 1 in every branch. With
    // no client found it stays 0.
    std::atomic<int> lastCode = 0;
    // This sum gets a statement of its own because the query below needs lastCode already set, and
    // the operands of a single addition have no fixed order in C++.
    long long rows = rawBranches([&lastCode](int code) {
        lastCode = code;
        return std::vector<QString>{HistorySql(HistoryFilterSql(360, code)).join(u'\n')};
    });
    // The payment form totals are asked of the first branch only, over a fresh attachment, after
    // the fan-out has ended.
    return rows + raw::FetchFrom(data().branches.front().toStdString(),
                                 {PaymentFormTotalsSql(HistoryFilterSql(360, lastCode)).toStdString()}).rows;
}

// Two separate fan-outs, one finished before the other starts, so each branch is attached to and
// searched for the client twice per run.
long long floorReturns()
{
    return rawBranches([](int code) { return std::vector<QString>{CancellationsSql(code).join(u'\n')}; }) +
           rawBranches([](int code) { return std::vector<QString>{ReturnsSql(code)}; });
}

// ---- the subject ------------------------------------------------------------------------------

struct Window {
    // The databases are declared before the form so that they are destroyed after it: the form
    // keeps plain pointers to them.
    TKovaIBDatabase support;
    TKovaIBDatabase main;
    std::unique_ptr<TFormAnalise> form;

    Window()
    {
        const QStringList params{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=")};
        for (TKovaIBDatabase *db : {&support, &main}) {
            // A benchmark has nobody to answer a login box, so the credentials come from the
            // parameters alone.
            db->setLoginPrompt(false);
            db->setParams(params);
        }
        support.setDatabaseName(data().support);
        main.setDatabaseName(data().branches.front());
        support.setConnected(true);
        main.setConnected(true);
        // An in-memory table stands for the application's branch list. Its fields are added before
        // createDataSet, and their order is what fields(0) for the name and fields(1) for the path
        // rely on below.
        auto branches = std::make_unique<ClientDataSet>();
        branches->addField(ZELConsts::BranchNameField, FieldType::String, 20);
        branches->addField(ZELConsts::BranchDbField, FieldType::String, 255);
        branches->createDataSet();
        for (int b = 0; b < branchCount; ++b) {
            branches->append();
            branches->fields(0).setAsString(QStringLiteral("CD%1").arg(b + 1));
            branches->fields(1).setAsString(data().branches[size_t(b)]);
            branches->post();
        }
        // Ownership moves to the shared branch list here, so the local pointer is empty
        // afterwards. The list is in place before the form is made.
        ReplaceBranchList(std::move(branches));
        form = std::make_unique<TFormAnalise>();
        form->SupportDb = &support;
        // MainDb and OrderDb point to the same connection, the one to the first branch.
        form->MainDb = &main;
        form->OrderDb = &main;
        form->ui().dadosPessoais->ui().LCnpj->setText(document);
    }
};

// Returns the wall time in milliseconds, 2 500 000 ns giving 2.5, and hands back the callback's
// row count through rows, overwriting the earlier one.
double timeMs(const std::function<int()> &run, int &rows)
{
    QElapsedTimer timer;
    timer.start();
    rows = run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Wraps the times in a Side to use the same median as the page table. The vector is taken by
// value, so the caller's list stays whole for the next use.
double median(std::vector<double> values)
{
    return Side{{}, std::move(values), 0}.median();
}

} // namespace

int main(int argc, char **argv)
{
    // Declared outside the try block so that it outlives the window and its widgets, which need a
    // living application object.
    const WindowBenchmarkApp app(argc, argv);
    try {
        prepareData();
        // No ini of the host: direct connections, the fan-out's default cap.
        qputenv("ZEL_HOST_DIR", QFile::encodeName(data().folder));
        qputenv("ZEL_INI", QFile::encodeName(QDir(data().folder).filePath(QStringLiteral("ZEL.ini"))));
        Window w;
        ReceivablesPage &receivables = *w.form->ui().contasReceber;
        HistoryPage &history = *w.form->ui().historico;
        ReturnsPage &returns = *w.form->ui().cancelamentos;
        // Sets both boxes before each load, so a run never inherits the options of the one before
        // it.
        auto loadHistory = [&](bool lots, bool payments) {
            history.ui().CLotes->setChecked(lots);
            history.ui().CPgto->setChecked(payments);
            history.load(w.form->context());
            return history.CS_Pedidos.recordCount();
        };
        // The cost centres are read once per library life: not in the timed loads.
        receivables.load(w.form->context());

        std::vector<Comparison> pages;
        pages.push_back(AlternateAndPrint("receivables", repetitions, {"raw fbclient loop", floorReceivables},
                                          {"ReceivablesPage::load", [&] {
                                               receivables.load(w.form->context());
                                               return (long long)receivables.CS_Receber.recordCount();
                                           }}, 1.5));
        pages.push_back(AlternateAndPrint("history", repetitions, {"raw fbclient loop", floorHistory},
                                          {"HistoryPage::load", [&] { return (long long)loadHistory(false, false); }}, 1.5));
        // One load fills both datasets, so their record counts are added to match the floor's sum
        // of two fan-outs.
        pages.push_back(AlternateAndPrint("cancellations+returns", repetitions, {"raw fbclient loop", floorReturns},
                                          {"ReturnsPage::load", [&] {
                                               returns.load(w.form->context());
                                               return (long long)(returns.CS_Cancelados.recordCount() +
                                                                  returns.CS_Devolucoes.recordCount());
                                           }}, 1.5));
        // A page over its goal is only marked MISSED: the exit status stays 0 and turns to 1 for
        // exceptions alone.
        std::printf("\n%-24s %10s %10s %8s %8s  %s\n", "page", "floor ms", "load ms", "floor n", "rows", "ratio (goal at most 1.50x)");
        for (const Comparison &p : pages)
            std::printf("%-24s %10.1f %10.1f %8lld %8lld  %.2fx %s\n", p.name.c_str(), p.floor.median(), p.subject.median(),
                        p.floor.count, p.subject.count, p.ratio(), p.ratio() <= p.goal ? "ok" : "MISSED");

        // The options: each history row costs its one-shot queries on private connections.
        std::vector<double> off, lots, payments;
        int rows = 0;
        // The three settings take turns within each round, so a slow drift of the machine falls on
        // all of them and not on one.
        for (int rep = 0; rep < 3; ++rep) {
            off.push_back(timeMs([&] { return loadHistory(false, false); }, rows));
            lots.push_back(timeMs([&] { return loadHistory(true, false); }, rows));
            payments.push_back(timeMs([&] { return loadHistory(false, true); }, rows));
        }
        // The cost per row is the extra time over the plain load divided by the rows of the last
        // load: 40 ms off and 240 ms with CLotes over 1 000 rows would print 0.200 ms per row.
        std::printf("history options over %d rows: off %.1f ms, CLotes %.1f ms (%.3f ms per row), CPgto %.1f ms (%.3f ms per row)\n",
                    rows, median(off), median(lots), (median(lots) - median(off)) / rows, median(payments),
                    (median(payments) - median(off)) / rows);
    } catch (const raw::FbException &e) {
        std::fprintf(stderr, "%s\n", raw::Describe(e).c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
