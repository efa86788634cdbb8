// The order list over five branches of 40 000 orders each (bench/BenchOrderListData.h), in one
// process on the embedded engine: TFormPrincipal::LoadOrderList with every branch ("Motrar todos
// os CD's"), against a bare fetch of the same five statements through the same components
// (connect the branch, restart the transaction, open the query). The closing lines give the rows,
// the ratio and the peak memory of each run.

#include "bench/BenchOrderListData.h"
#include "bench/BenchReport.h"
#include "data/BranchList.h"
#include "data/Utils.h"
#include "orders/OrderListSql.h"
#include "orders/UCrivex.h"
#include "platform/ClientDataSet.h"
#include "platform/Errors.h"
#include "platform/FirebirdRoot.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLocale>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace crivex;
using namespace crivex::bench;

namespace {

OrderListData &data()
{
    static OrderListData d;
    return d;
}

std::map<std::string, double> peaks;
std::map<std::string, int> rowsOf;

void BM_LoadOrderList(benchmark::State &state)
{
    TFormPrincipal form(nullptr);
    form.AIBZEL.setDatabaseName(data().mainDatabase);
    form.AIBZEL.setParams(orderListCredentials());
    form.AIBZEL.setConnected(true);
    form.DBSuporte.setDatabaseName(data().supportDatabase);
    form.DBSuporte.setParams(orderListCredentials());
    form.DBSuporte.setConnected(true);
    form.resize(1366, 768);
    form.show();
    form.StartOrderList();
    form.CAgrupado->setChecked(true);
    form.CAgrupadoClick();
    resetPeakMemory();
    for (auto _ : state) {
        form.LoadOrderList();
        benchmark::DoNotOptimize(form.CS_Pedidos.recordCount());
    }
    peaks["BM_LoadOrderList"] = peakMemoryMiB();
    rowsOf["BM_LoadOrderList"] = form.CS_Pedidos.recordCount();
    state.counters["list rows"] = form.CS_Pedidos.recordCount();
    state.counters["list MiB"] = double(form.CS_Pedidos.memoryUsage()) / (1024.0 * 1024.0);
}

// The same five statements through the same kind of components, each result fetched whole and
// left alone.
void BM_BareFetch(benchmark::State &state)
{
    TKovaIBDatabase main;
    main.setDatabaseName(data().mainDatabase);
    main.setParams(orderListCredentials());
    TKovaIBDatabase branch;
    TKovaIBTransaction transaction;
    TKovaIBQuery query;
    const QStringList statement = OrderListStatement(OrderStatusFilter::Novos, std::nullopt);
    resetPeakMemory();
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const QString &db : data().branches) {
            ConnectBranch(branch, db, main);
            query.Close();
            transaction.setDefaultDatabase(&branch);
            query.setDatabase(&branch);
            query.setTransaction(&transaction);
            transaction.setActive(false);
            transaction.setActive(true);
            query.SQL().clear();
            for (const QString &line : statement)
                query.SQL().add(line);
            query.Open();
            query.last();
            query.first();
            rows += query.recordCount();
        }
        benchmark::DoNotOptimize(rows);
    }
    peaks["BM_BareFetch"] = peakMemoryMiB();
    rowsOf["BM_BareFetch"] = rows;
    state.counters["result rows"] = rows;
}

BENCHMARK(BM_BareFetch)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LoadOrderList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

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
        data() = prepareOrderListData(); // before timing anything
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    crivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_BareFetch", "BM_LoadOrderList"}) {
        if (reporter.has(name))
            std::printf("%-34s %d rows, peak memory %.0f MiB\n", name, rowsOf[name], peaks[name]);
    }
    reporter.printRatio("LoadOrderList / bare fetch", "BM_LoadOrderList", "BM_BareFetch", 1.3);
    benchmark::Shutdown();
    return 0;
}
