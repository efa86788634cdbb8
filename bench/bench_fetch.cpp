// Fetching a large select, in one process on the embedded engine: the floor (a bare fetchNext loop
// over the statement with fbclient's own API), the Firebird layer's fetchAll into a ClientDataSet,
// and TKovaIBQuery::Open in direct mode. The closing lines give rows per second and the ratios.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "bench/BenchReport.h"
#include "platform/Firebird.h"
#include "platform/FirebirdRoot.h"
#include "platform/SqlScript.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace crivex;

namespace {

constexpr int rowCount = 200000;
const char *const namedQuery =
    "select id, codigo, nome, cidade, uf, valor, desconto, peso, data_pedido, criado, hora,"
    " ativo, quantidade, observacao, status from pedidos where id >= :xMIN";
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

struct Database {
    QTemporaryDir dir;
    QString path;

    Database() {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        // No ini file: every connect reads the defaults, that is direct mode.
        qputenv("ZEL_INI", dir.filePath(QStringLiteral("absent.ini")).toUtf8());
        FbAttachment::createDatabase(path, QStringLiteral("SYSDBA"), {}, 16384);
        FbAttachment attachment(path, QStringLiteral("SYSDBA"), QString());
        RunSqlScript(attachment, QString::fromUtf8(schema));
    }
};

Database &database() {
    static Database db;
    return db;
}

void BM_FetchAllIntoClientDataSet(benchmark::State &state) {
    FbAttachment db(database().path, QStringLiteral("SYSDBA"), QString());
    for (auto _ : state) {
        FbTransaction tr(db);
        ClientDataSet ds;
        fetchAll(tr, QString::fromLatin1(rawQuery), ds, {0});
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
    query.SQL().setText(QString::fromLatin1(namedQuery));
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
        IStatement *statement = db.handle()->prepare(&status, tr.handle(), 0, rawQuery, SQL_DIALECT_V6,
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
