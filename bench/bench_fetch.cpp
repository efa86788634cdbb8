// Fetching a large select, in one process on the embedded engine: the floor (a bare fetchNext loop
// over the statement with fbclient's own API), the Firebird layer's fetchAll into a ClientDataSet,
// and TKovaIBQuery::Open in direct mode. The closing lines give rows per second and the ratios.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "bench/BenchOrders.h"
#include "bench/BenchReport.h"
#include "platform/Firebird.h"
#include "platform/FirebirdRoot.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace crivex;

namespace {

constexpr int rowCount = bench::orderRowCount;
const std::string namedQuery = bench::orderSelect + " where id >= :xMIN";
const std::string rawQuery = bench::orderSelect + " where id >= ?";

bench::OrderDatabase &database() {
    static bench::OrderDatabase db;
    return db;
}

void BM_FetchAllIntoClientDataSet(benchmark::State &state) {
    FbAttachment db(database().path, QStringLiteral("SYSDBA"), QString());
    for (auto _ : state) {
        FbTransaction tr(db);
        ClientDataSet ds;
        fetchAll(tr, QString::fromStdString(rawQuery), ds, {0});
        if (ds.recordCount() != rowCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(ds.memoryUsage());
        tr.commit();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rowCount) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The components as a window holds them: one connection, its transaction, the query.
void BM_KovaQueryOpen(benchmark::State &state) {
    TKovaIBDatabase connection;
    connection.setDatabaseName(database().path);
    connection.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=");
    TKovaIBTransaction transaction;
    transaction.setDefaultDatabase(&connection);
    TKovaIBQuery query;
    query.setDatabase(&connection);
    query.setTransaction(&transaction);
    query.SQL().setText(QString::fromStdString(namedQuery));
    connection.setConnected(true);
    for (auto _ : state) {
        transaction.setActive(false);
        transaction.setActive(true);
        query.ParamByName(QStringLiteral("xMIN")).setAsInteger(0);
        query.Open();
        if (query.recordCount() != rowCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(query.memoryUsage());
    }
    state.counters["rows/s"] = benchmark::Counter(double(rowCount) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The floor: the same statement fetched into one message buffer, values left where they are.
void BM_RawFetchNextLoop(benchmark::State &state) {
    using namespace Firebird;
    FbAttachment db(database().path, QStringLiteral("SYSDBA"), QString());
    IMaster *master = fb_get_master_interface();
    for (auto _ : state) {
        FbTransaction tr(db);
        IStatus *raw = master->getStatus();
        ThrowStatusWrapper status(raw);
        IStatement *statement = db.handle()->prepare(&status, tr.handle(), 0, rawQuery.c_str(), SQL_DIALECT_V6,
                                                      IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *input = statement->getInputMetadata(&status);
        std::vector<unsigned char> inputBuffer(input->getMessageLength(&status));
        *reinterpret_cast<ISC_LONG *>(inputBuffer.data() + input->getOffset(&status, 0)) = 0;
        *reinterpret_cast<ISC_SHORT *>(inputBuffer.data() + input->getNullOffset(&status, 0)) = 0;
        IMessageMetadata *meta = statement->getOutputMetadata(&status);
        std::vector<unsigned char> buffer(meta->getMessageLength(&status));
        IResultSet *cursor = statement->openCursor(&status, tr.handle(), input, inputBuffer.data(), meta, 0);
        int rows = 0;
        while (cursor->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK)
            ++rows;
        cursor->close(&status);
        meta->release();
        input->release();
        statement->free(&status);
        raw->dispose();
        if (rows != rowCount)
            state.SkipWithError("wrong row count");
        tr.commit();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rowCount) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FetchAllIntoClientDataSet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_KovaQueryOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_RawFetchNextLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
    UsePrivateFirebirdRoot();
    benchmark::Initialize(&argc, argv);
    try {
        database(); // build the data before timing anything
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    crivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_RawFetchNextLoop", "BM_FetchAllIntoClientDataSet", "BM_KovaQueryOpen"})
        if (reporter.has(name))
            std::printf("%-34s %.0f rows/s\n", name, rowCount / (reporter.times.at(name) / 1000.0));
    reporter.printRatio("fetchAll / raw fetch", "BM_FetchAllIntoClientDataSet", "BM_RawFetchNextLoop", 1.3);
    reporter.printRatio("TKovaIBQuery::Open / raw fetch", "BM_KovaQueryOpen", "BM_RawFetchNextLoop", 1.3);
    benchmark::Shutdown();
    return 0;
}
