// The order list over five branches of 40 000 orders each (the demo tool's large size), in one
// process on the embedded engine: TFormPrincipal::LoadOrderList with every branch ("Motrar todos
// os CD's"), against a bare fetch of the same five statements through the same components
// (connect the branch, restart the transaction, open the query). The closing lines give the rows,
// the ratio and the peak memory of each run.
//
// The databases are made once and kept in a cache folder: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), in orderlist-5x40000.

#include "bench/BenchReport.h"
#include "data/BranchList.h"
#include "data/Utils.h"
#include "orders/OrderListSql.h"
#include "orders/UCrivex.h"
#include "platform/ClientDataSet.h"
#include "platform/Errors.h"
#include "platform/FirebirdRoot.h"
#include "tools/DemoData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace crivex;

namespace {

constexpr int branchCount = 5;
constexpr int ordersPerBranch = 40000;
const QString readyMarker = QStringLiteral("orderlist-bench.ready");

struct BenchData {
    QString folder;
    QString mainDatabase;
    QString supportDatabase;
    QString hostFolder;
    QString iniPath;
    std::vector<QString> branches;
};

BenchData &data()
{
    static BenchData d;
    return d;
}

QString cacheFolder()
{
    QString base = qEnvironmentVariable("CRIVEX_BENCH_CACHE");
    if (base.isEmpty()) {
        base = qEnvironmentVariable("XDG_CACHE_HOME");
        if (base.isEmpty())
            base = QDir::home().filePath(QStringLiteral(".cache"));
        base = QDir(base).filePath(QStringLiteral("crivex"));
    }
    return QDir(base).filePath(QStringLiteral("orderlist-%1x%2").arg(branchCount).arg(ordersPerBranch));
}

// Makes the databases unless a complete earlier run left them; a run cut short is made again.
void prepareData()
{
    BenchData &d = data();
    d.folder = cacheFolder();
    demo::DemoOptions options;
    options.outDir = d.folder;
    options.branches = branchCount;
    options.ordersPerBranch = ordersPerBranch;
    options.today = QDate(2026, 12, 23);
    options.replace = true;
    const QString marker = QDir(d.folder).filePath(readyMarker);
    if (!QFile::exists(marker)) {
        std::printf("making the benchmark databases in %s (once)...\n", qPrintable(d.folder));
        std::fflush(stdout);
        const demo::DemoResult made = demo::makeDemo(options);
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Não foi possível gravar %1").arg(marker));
        file.write(QStringLiteral("%1 orders, %2 rows, %3 s\n")
                       .arg(made.orders)
                       .arg(made.totalRows)
                       .arg(made.seconds)
                       .toUtf8());
    }
    // The layout makeDemo gives: DIR/support.fdb, DIR/host, the branches listed in seg07.data.
    d.supportDatabase = QDir(d.folder).filePath(QStringLiteral("support.fdb"));
    d.hostFolder = QDir(d.folder).filePath(QStringLiteral("host"));
    d.iniPath = QDir(d.hostFolder).filePath(QStringLiteral("ZEL.ini"));
    qputenv("ZEL_HOST_DIR", QFile::encodeName(d.hostFolder));
    qputenv("ZEL_INI", QFile::encodeName(d.iniPath));
    const std::unique_ptr<ClientDataSet> branches = LoadCacheFile(QStringLiteral("seg07.data"));
    for (branches->first(); !branches->eof(); branches->next())
        d.branches.push_back(branches->fieldByName(QStringLiteral("DB")).asString());
    if (int(d.branches.size()) != branchCount)
        throw Error(QStringLiteral("A pasta %1 não tem %2 CDs").arg(d.folder).arg(branchCount));
    d.mainDatabase = d.branches.front();
}

// Peak resident memory since the last reset, in MiB; the kernel's high-water mark is reset at
// the start of each run so that each run reports its own.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

std::map<std::string, double> peaks;
std::map<std::string, int> rowsOf;

QStringList credentials()
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=")};
}

void BM_LoadOrderList(benchmark::State &state)
{
    TFormPrincipal form(nullptr);
    form.AIBZEL.setDatabaseName(data().mainDatabase);
    form.AIBZEL.setParams(credentials());
    form.AIBZEL.setConnected(true);
    form.DBSuporte.setDatabaseName(data().supportDatabase);
    form.DBSuporte.setParams(credentials());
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
    main.setParams(credentials());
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
        prepareData(); // before timing anything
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
