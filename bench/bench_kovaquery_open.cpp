// Open of a large select through TKovaIBQuery in direct mode against the floor: a bare fetchNext
// loop over the same statement with fbclient's own API, in the same process on the embedded
// engine. The closing lines give rows per second of each and their ratio.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/FirebirdRoot.h"
#include "platform/SqlScript.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace crivex;

namespace {

// Must equal the literal 200000 in the schema's loop, which fills ids 0 to 199999. Both benchmarks
// check their row count against it, and each rate is computed from it.
constexpr int rowCount = 200000;
// Keep the column list and the filter equal to those of rawQuery. The two differ only in how the
// parameter is written, so both benchmarks move the same data.
const char *const namedQuery =
    "select id, codigo, nome, cidade, uf, valor, desconto, peso, data_pedido, criado, hora,"
    " ativo, quantidade, observacao, status from pedidos where id >= :xMIN";
// The parameter is positional because fbclient's prepare does not take named ones.
const char *const rawQuery =
    "select id, codigo, nome, cidade, uf, valor, desconto, peso, data_pedido, criado, hora,"
    " ativo, quantidade, observacao, status from pedidos where id >= ?";

// 15 columns of the kinds an order list has, filled on the server side.
const char *const schema = R"(
create table pedidos (
  id integer not null primary key,
  codigo bigint,
  nome varchar(40),
  cidade varchar(30),
  uf char(2),
  valor numeric(15,2),
  desconto numeric(9,4),
  peso double precision,
  data_pedido date,
  criado timestamp,
  hora time,
  ativo boolean,
  quantidade smallint,
  observacao varchar(100),
  status char(10)
);
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < 200000) do
  begin
    insert into pedidos values (:i, :i * 1000003, 'Cliente número ' || :i, 'São José dos Campos',
      'SP', :i * 1.37, mod(:i, 97) / 100.0, :i / 7.0, dateadd(mod(:i, 3650) day to date '2015-01-01'),
      dateadd(:i second to timestamp '2024-01-01 08:00:00'), time '08:30:00',
      mod(:i, 2) = 0, mod(:i, 300), iif(mod(:i, 5) = 0, null, 'Entregar após as 14h, portão ' || mod(:i, 40)),
      iif(mod(:i, 3) = 0, 'ANALISE', 'APTO'));
    i = i + 1;
  end
end^
set term ; ^
)";

// Owns the temporary folder together with the database in it. QTemporaryDir removes the folder on
// destruction, so the object has to outlive each attachment to the path.
struct Database {
    QTemporaryDir dir;
    QString path;

    Database() {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        // No ini file: every connect reads the defaults, that is direct mode.
        qputenv("ZEL_INI", dir.filePath(QStringLiteral("absent.ini")).toUtf8());
        // The file has to exist before the attachment below can open it, and the script then needs
        // that attachment.
        FbAttachment::createDatabase(path, QStringLiteral("SYSDBA"), {}, 16384);
        FbAttachment attachment(path, QStringLiteral("SYSDBA"), QString());
        // The script holds accented text such as 'número', so it is decoded as UTF-8. Latin-1,
        // which is enough for the query, would garble it.
        RunSqlScript(attachment, QString::fromUtf8(schema));
    }
};

// The first call builds and fills the database, and later calls return the same object. main makes
// that first call, so neither benchmark pays for it.
Database &database() {
    static Database db;
    return db;
}

// The components as a window holds them: one connection, its transaction, the query.
void BM_KovaQueryOpen(benchmark::State &state) {
    // Destroyed in reverse order: the query goes first, then the transaction, then the connection
    // they both point to.
    TKovaIBDatabase connection;
    connection.setDatabaseName(database().path);
    connection.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=");
    TKovaIBTransaction transaction;
    transaction.setDefaultDatabase(&connection);
    TKovaIBQuery query;
    query.setDatabase(&connection);
    query.setTransaction(&transaction);
    query.SQL().setText(QString::fromLatin1(namedQuery));
    connection.setConnected(true);
    for (auto _ : state) {
        // Switching the transaction off and on gives each iteration a new one. Its cost is
        // counted, as it is in the raw loop, which constructs an FbTransaction per iteration.
        transaction.setActive(false);
        transaction.setActive(true);
        // The lowest id is 0, so this bound selects the whole table.
        query.ParamByName(QStringLiteral("xMIN")).setAsInteger(0);
        query.Open();
        // Read straight after Open, without moving through the rows, so the check passes only if
        // the count is already complete at that point.
        if (query.recordCount() != rowCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(query.memoryUsage());
    }
    // kIsRate makes the library divide the total by the measured time. Three iterations give a
    // total of 600000 rows.
    state.counters["rows/s"] = benchmark::Counter(double(rowCount) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The floor: the same statement fetched into one message buffer, values left where they are.
void BM_RawFetchNextLoop(benchmark::State &state) {
    using namespace Firebird;
    // Attached outside the timed loop, just as the component benchmark connects before its own.
    FbAttachment db(database().path, QStringLiteral("SYSDBA"), QString());
    IMaster *master = fb_get_master_interface();
    for (auto _ : state) {
        FbTransaction tr(db);
        // The wrapper turns an error status into an exception, so the calls below need no checks
        // of their own. It only borrows the status object, which is therefore disposed last.
        IStatus *raw = master->getStatus();
        ThrowStatusWrapper status(raw);
        IStatement *statement = db.handle()->prepare(&status, tr.handle(), 0, rawQuery, SQL_DIALECT_V6,
                                                      IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *input = statement->getInputMetadata(&status);
        // The input message has one parameter: its value lies at getOffset and its null indicator
        // at getNullOffset. An indicator of 0 means not null, so the statement runs with id >= 0.
        std::vector<unsigned char> inputBuffer(input->getMessageLength(&status));
        *reinterpret_cast<ISC_LONG *>(inputBuffer.data() + input->getOffset(&status, 0)) = 0;
        *reinterpret_cast<ISC_SHORT *>(inputBuffer.data() + input->getNullOffset(&status, 0)) = 0;
        IMessageMetadata *meta = statement->getOutputMetadata(&status);
        // One buffer serves the whole cursor, and each fetch overwrites the previous row.
        std::vector<unsigned char> buffer(meta->getMessageLength(&status));
        IResultSet *cursor = statement->openCursor(&status, tr.handle(), input, inputBuffer.data(), meta, 0);
        int rows = 0;
        // Any result other than RESULT_OK ends the loop, which is how the end of the cursor is
        // seen. Errors leave through the wrapper as exceptions.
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

// Repetitions are needed for more than steadier figures: only repeated runs make the library emit
// the median aggregate that RatioReporter collects.
BENCHMARK(BM_KovaQueryOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_RawFetchNextLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// Keeps the median wall time of each benchmark to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Picks the median out of the aggregates and files it under the bare function name, without
    // the suffixes for iterations and repeats, so main can look it up. The base call still prints
    // the usual table.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // milliseconds per iteration
};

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto open = reporter.medians.find("BM_KovaQueryOpen");
    const auto floor = reporter.medians.find("BM_RawFetchNextLoop");
    // A benchmark filter on the command line can leave one of the two out, and then there is no
    // ratio to print.
    if (open != reporter.medians.end() && floor != reporter.medians.end()) {
        // The medians are in milliseconds because both benchmarks are registered with that unit. A
        // median of 500 gives 200000 / 0.5 = 400000 rows/s.
        std::printf("TKovaIBQuery::Open (direct): %.0f rows/s\n", rowCount / (open->second / 1000.0));
        std::printf("raw fetchNext loop:          %.0f rows/s\n", rowCount / (floor->second / 1000.0));
        std::printf("ratio Open / raw:            %.2fx (goal at most 1.30x)\n", open->second / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
