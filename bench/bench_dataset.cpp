// The data set against the plain standard containers doing the same work, in one run:
// sorting 1 000 000 rows, merging 100 000 rows by a three-field key, saving and loading a
// packet of 1 000 000 rows, and the memory a row takes.

#include "bench/BenchReport.h"
#include "platform/ClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>

using namespace crivex;

namespace {

constexpr int sortRows = 1000000;
constexpr int mergeRows = 100000;

const char *const firstNames[] = {"José", "Maria", "João", "Ana", "Antônio", "Francisca", "Carlos", "Paulo",
                                  "Lúcia", "Pedro", "Luiz", "Márcia", "Sebastião", "Raimunda", "Álvaro", "Édson"};
const char *const lastNames[] = {"Silva", "Santos", "Oliveira", "Souza", "Lima", "Pereira", "Ferreira", "Costa",
                                 "Rodrigues", "Almeida", "Nascimento", "Araújo", "Gonçalves", "Barbosa"};

QString randomName(std::mt19937 &rng) {
    return QString::fromUtf8(firstNames[rng() % std::size(firstNames)]) + u' ' +
           QString::fromUtf8(lastNames[rng() % std::size(lastNames)]) + u' ' + QString::number(rng() % 100000);
}

struct SortData {
    std::vector<QString> names;
    std::vector<int> codes;
    std::vector<QDate> dates;
    ClientDataSet ds;
    SortData() {
        std::mt19937 rng(42);
        ds.addField("NOME", FieldType::String, 60);
        ds.addField("CODIGO", FieldType::Integer);
        ds.addField("DATA", FieldType::Date);
        ds.addField("TOTAL", FieldType::Float);
        ds.createDataSet();
        const qint64 base = QDate(2020, 1, 1).toJulianDay();
        for (int i = 0; i < sortRows; ++i) {
            names.push_back(randomName(rng));
            codes.push_back(int(rng() % 1000000));
            dates.push_back(QDate::fromJulianDay(base + rng() % 2500));
            ds.bulkAddRow();
            ds.bulkSetText(0, names.back());
            ds.bulkSetInt(1, codes.back());
            ds.bulkSetDate(2, dates.back().toJulianDay());
            ds.bulkSetFloat(3, double(rng() % 100000) / 100.0);
        }
        ds.bulkFinish();
    }
};

SortData &sortData() {
    static SortData data;
    return data;
}

void BM_SortDataSet(benchmark::State &state, const char *field) {
    ClientDataSet &ds = sortData().ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds.setIndexFieldNames(QString());
        state.ResumeTiming();
        ds.setIndexFieldNames(QString::fromLatin1(field));
    }
    state.SetItemsProcessed(state.iterations() * sortRows);
}

template <typename T, typename Less> void BM_StableSort(benchmark::State &state, const std::vector<T> &source, Less less) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<T> keys = source;
        state.ResumeTiming();
        std::stable_sort(keys.begin(), keys.end(), less);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * sortRows);
}

// --- merge -----------------------------------------------------------------------------------

struct ResultRow {
    QString coddh, cpf, nome, cidade, pgto, db;
    int vendedor;
    double total;
    QDate data;
};

const std::vector<ResultRow> &mergeInput() {
    static const std::vector<ResultRow> rows = [] {
        std::mt19937 rng(7);
        std::vector<ResultRow> out;
        for (int i = 0; i < mergeRows; ++i) {
            // About one row in five repeats an earlier key, as orders split over branches do.
            const int key = (rng() % 5 == 0 && i > 0) ? int(rng() % unsigned(i)) : i;
            out.push_back(ResultRow{QString("%1").arg(1000000000000000LL + key, 18, 10, QChar('0')),
                                    QString("%1").arg(10000000000LL + key * 7919LL % 90000000000LL, 11, 10, QChar('0')),
                                    randomName(rng), "São Paulo", "30/60 dias", "/dados/filial.fdb", 100 + key % 50,
                                    double(rng() % 100000) / 100.0, QDate(2026, 1, 1).addDays(key % 300)});
        }
        return out;
    }();
    return rows;
}

void BM_MergeDataSet(benchmark::State &state) {
    const auto &input = mergeInput();
    for (auto _ : state) {
        ClientDataSet ds;
        ds.addField("DATA", FieldType::Date);
        ds.addField("CODDH", FieldType::String, 20);
        ds.addField("NOME_CLIENTE", FieldType::String, 50);
        ds.addField("CPF_CNPJ", FieldType::String, 14);
        ds.addField("COD_VENDEDOR", FieldType::Integer);
        ds.addField("TOTAL", FieldType::Float);
        ds.addField("PGTO", FieldType::String, 100);
        ds.addField("DB", FieldType::String, 100);
        ds.addField("CIDADE", FieldType::String, 30);
        ds.createDataSet();
        const QString key = QStringLiteral("CODDH;CPF_CNPJ;COD_VENDEDOR");
        // Fields resolved once, as a loader does before its loop.
        Field &data = ds.fieldByName(QStringLiteral("DATA")), &coddh = ds.fieldByName(QStringLiteral("CODDH")),
              &nome = ds.fieldByName(QStringLiteral("NOME_CLIENTE")), &cpf = ds.fieldByName(QStringLiteral("CPF_CNPJ")),
              &vendedor = ds.fieldByName(QStringLiteral("COD_VENDEDOR")), &total = ds.fieldByName(QStringLiteral("TOTAL")),
              &pgto = ds.fieldByName(QStringLiteral("PGTO")), &db = ds.fieldByName(QStringLiteral("DB")),
              &cidade = ds.fieldByName(QStringLiteral("CIDADE"));
        for (const ResultRow &r : input) {
            if (ds.locate(key, {r.coddh, r.cpf, r.vendedor})) {
                ds.edit();
            } else {
                ds.append();
                total.setAsFloat(0.0);
            }
            data.setAsDate(r.data);
            coddh.setAsString(r.coddh);
            nome.setAsString(r.nome);
            cpf.setAsString(r.cpf);
            vendedor.setAsInteger(r.vendedor);
            total.setAsFloat(total.asFloat() + r.total);
            pgto.setAsString(r.pgto);
            db.setAsString(r.db);
            cidade.setAsString(r.cidade);
            ds.post();
        }
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * mergeRows);
}

struct MergeKey {
    QString coddh, cpf;
    int vendedor;
    bool operator==(const MergeKey &o) const { return vendedor == o.vendedor && coddh == o.coddh && cpf == o.cpf; }
};
struct MergeKeyHash {
    size_t operator()(const MergeKey &k) const { return qHash(k.coddh) ^ (qHash(k.cpf) * 31) ^ size_t(k.vendedor); }
};

void BM_MergeUnorderedMap(benchmark::State &state) {
    const auto &input = mergeInput();
    for (auto _ : state) {
        std::unordered_map<MergeKey, ResultRow, MergeKeyHash> map;
        for (const ResultRow &r : input) {
            auto [it, fresh] = map.try_emplace(MergeKey{r.coddh, r.cpf, r.vendedor});
            const double before = fresh ? 0.0 : it->second.total;
            it->second = r;
            it->second.total = before + r.total;
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * mergeRows);
}

// --- packets ---------------------------------------------------------------------------------

QTemporaryDir &benchDir() {
    static QTemporaryDir dir;
    return dir;
}

qint64 packetBytes() {
    static const qint64 size = sortData().ds.saveToBytes().size();
    return size;
}

void BM_PacketSave(benchmark::State &state) {
    const QString path = benchDir().filePath("packet.data");
    for (auto _ : state)
        sortData().ds.saveToFile(path);
    state.SetBytesProcessed(state.iterations() * packetBytes());
}

void BM_PacketLoad(benchmark::State &state) {
    const QString path = benchDir().filePath("packet.data");
    sortData().ds.saveToFile(path);
    for (auto _ : state) {
        ClientDataSet ds;
        ds.loadFromFile(path);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetBytesProcessed(state.iterations() * packetBytes());
}

void BM_RawWrite(benchmark::State &state) {
    const QByteArray bytes(packetBytes(), 'x');
    const QString path = benchDir().filePath("raw.data");
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
    }
    state.SetBytesProcessed(state.iterations() * packetBytes());
}

void BM_RawRead(benchmark::State &state) {
    const QString path = benchDir().filePath("raw.data");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray(packetBytes(), 'x'));
    }
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * packetBytes());
}

} // namespace

int main(int argc, char **argv) {
    auto textLess = [](const QString &a, const QString &b) { return compareText(a, b) < 0; };
    benchmark::RegisterBenchmark("sort/text/dataset", BM_SortDataSet, "NOME")->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("sort/text/stable_sort", [&](benchmark::State &s) { BM_StableSort(s, sortData().names, textLess); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("sort/integer/dataset", BM_SortDataSet, "CODIGO")->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("sort/integer/stable_sort", [&](benchmark::State &s) { BM_StableSort(s, sortData().codes, std::less<int>()); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("sort/date/dataset", BM_SortDataSet, "DATA")->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("sort/date/stable_sort", [&](benchmark::State &s) { BM_StableSort(s, sortData().dates, std::less<QDate>()); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("merge/dataset", BM_MergeDataSet)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("merge/unordered_map", BM_MergeUnorderedMap)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("packet/save", BM_PacketSave)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("packet/raw_write", BM_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("packet/load", BM_PacketLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("packet/raw_read", BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::Initialize(&argc, argv);
    crivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    reporter.printRatio("sort text", "sort/text/dataset", "sort/text/stable_sort", 1.5);
    reporter.printRatio("sort integer", "sort/integer/dataset", "sort/integer/stable_sort", 1.5);
    reporter.printRatio("sort date", "sort/date/dataset", "sort/date/stable_sort", 1.5);
    reporter.printRatio("merge 100 000 rows", "merge/dataset", "merge/unordered_map", 2.0);
    // The benchmarks ran with a millisecond unit.
    for (const char *name : {"packet/save", "packet/raw_write", "packet/load", "packet/raw_read"})
        if (reporter.has(name))
            std::printf("%-34s %.0f MB/s\n", name, double(packetBytes()) / 1e3 / reporter.times.at(name));
    reporter.printRatio("packet save vs raw write", "packet/save", "packet/raw_write");
    reporter.printRatio("packet load vs raw read", "packet/load", "packet/raw_read");

    if (!reporter.has("packet/save"))
        return 0;
    const SortData &data = sortData();
    // Raw size of the values: 4-byte integer and date, 8-byte float, the text's UTF-8 bytes.
    double rawBytes = 0;
    for (const QString &n : data.names)
        rawBytes += double(n.toUtf8().size());
    rawBytes = rawBytes / sortRows + 4 + 4 + 8;
    const double perRow = double(data.ds.memoryUsage()) / sortRows;
    std::printf("%-34s %.1f bytes per row, raw values %.1f bytes: ratio %.2fx\n", "memory", perRow, rawBytes, perRow / rawBytes);
    return 0;
}
