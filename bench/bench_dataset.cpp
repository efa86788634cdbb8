// The data set against the plain standard containers doing the same work, in one run:
// sorting 1 000 000 rows by a text, an integer, a date and a float field against std::stable_sort
// of a contiguous vector of the same values with their row numbers, merging 100 000 rows by a
// three-field key against an unordered_map, saving and loading a packet of 1 000 000 rows
// against writing and reading as many bytes raw, and the memory a row takes. Floor and subject
// alternate after a warm-up of each.

#include "bench/BenchReport.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>

using namespace crivex;
using namespace crivex::bench;

namespace {

// The sort, packet and memory parts all work on this one set of rows, and the labels in main spell
// the count out, so a change here must be carried into those texts.
constexpr int sortRows = 1000000;
constexpr int mergeRows = 100000;
constexpr int repetitions = 7;

// The accented letters take two bytes each in UTF-8, so the raw text size counted at the end of
// main is more than one byte per character.
const char *const firstNames[] = {"José", "Maria", "João", "Ana", "Antônio", "Francisca", "Carlos", "Paulo",
                                  "Lúcia", "Pedro", "Luiz", "Márcia", "Sebastião", "Raimunda", "Álvaro", "Édson"};
const char *const lastNames[] = {"Silva", "Santos", "Oliveira", "Souza", "Lima", "Pereira", "Ferreira", "Costa",
                                 "Rodrigues", "Almeida", "Nascimento", "Araújo", "Gonçalves", "Barbosa"};

// The longest result is 26 characters (9 + 1 + 10 + 1 + 5), well inside the 60 of the sort row and
// the 50 of the merge field. C++ leaves the order of the three draws in this expression open, so
// one seed may give other names under another compiler.
QString randomName(std::mt19937 &rng) {
    return QString::fromUtf8(firstNames[rng() % std::size(firstNames)]) + u' ' +
           QString::fromUtf8(lastNames[rng() % std::size(lastNames)]) + u' ' + QString::number(rng() % 100000);
}

// The sort floor's rows: the value where the row is, and the row's number.
struct TextRow {
    // Held inside the row, so the floor's comparisons follow no pointer to reach the text.
    char16_t text[60];
    // Counted in UTF-16 units; the buffer is not reliably terminated, so readers must go by this
    // length.
    int length;
    int row;
};
template <typename T> struct ValueRow {
    T value;
    int row;
};

// Holds the same values twice, row for row: in the vectors that the floor sorts and in the data
// set. The fixed seed repeats the same draws on each run of the program.
struct SortData {
    std::vector<QString> names;
    std::vector<TextRow> texts;
    std::vector<ValueRow<int>> codes;
    std::vector<ValueRow<qint64>> days;
    std::vector<ValueRow<double>> totals;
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
            // The length is cut to the buffer's 60 units, which keeps the copy below within bounds
            // should names grow longer.
            TextRow text{{}, int(std::min<qsizetype>(names.back().size(), 60)), i};
            std::memcpy(text.text, names.back().utf16(), size_t(text.length) * sizeof(char16_t));
            texts.push_back(text);
            codes.push_back({int(rng() % 1000000), i});
            // Dates are Julian day numbers on both sides. Only 2500 different days occur over 1
            // 000 000 rows, about 400 rows to a day, so this sort meets long runs of equal keys.
            days.push_back({base + qint64(rng() % 2500), i});
            totals.push_back({double(rng() % 100000) / 100.0, i});
            // The row is added before its cells are set, and the numbers 0 to 3 follow the order
            // of the addField calls above. Reordering the fields means renumbering these.
            ds.bulkAddRow();
            ds.bulkSetText(0, names.back());
            ds.bulkSetInt(1, codes.back().value);
            ds.bulkSetDate(2, days.back().value);
            ds.bulkSetFloat(3, totals.back().value);
        }
        ds.bulkFinish();
    }
};

// Built on the first call and shared from then on, so whoever calls first pays for the million
// rows.
SortData &sortData() {
    static SortData data;
    return data;
}

// Each side gets a third function that undoes the previous run, untimed: the floor copies the
// unsorted source back over its keys, the subject clears the index. Without it, later runs would
// start from rows already in order.
Comparison compareSort(const char *name, const char *field, auto &source, auto less) {
    auto keys = source;
    ClientDataSet &ds = sortData().ds;
    return AlternateAndPrint(name, repetitions,
                             {"std::stable_sort of (value, row)",
                              [&] {
                                  std::stable_sort(keys.begin(), keys.end(), less);
                                  return (long long)keys.size();
                              },
                              [&] { keys = source; }},
                             {std::string("setIndexFieldNames ") + field,
                              [&] {
                                  ds.setIndexFieldNames(QString::fromLatin1(field));
                                  return (long long)ds.recordCount();
                              },
                              [&] { ds.setIndexFieldNames(QString()); }},
                             1.5);
}

// --- merge -----------------------------------------------------------------------------------

struct ResultRow {
    QString coddh, cpf, nome, cidade, pgto, db;
    int vendedor;
    double total;
    QDate data;
};

// Built once from its own seed, so both merges read identical rows in identical order.
const std::vector<ResultRow> &mergeInput() {
    static const std::vector<ResultRow> rows = [] {
        std::mt19937 rng(7);
        std::vector<ResultRow> out;
        for (int i = 0; i < mergeRows; ++i) {
            // About one row in five repeats an earlier key, as orders split over branches do.
            const int key = (rng() % 5 == 0 && i > 0) ? int(rng() % unsigned(i)) : i;
            // All three key fields derive from key, so a repeated key matches in each of them,
            // while name and total are drawn anew. Key 5 gives coddh 001000000000000005, cpf
            // 10000039595 (5 x 7919 added), vendedor 105 and 6 January 2026.
            out.push_back(ResultRow{QString("%1").arg(1000000000000000LL + key, 18, 10, QChar('0')),
                                    QString("%1").arg(10000000000LL + key * 7919LL % 90000000000LL, 11, 10, QChar('0')),
                                    randomName(rng), "São Paulo", "30/60 dias", "/dados/filial.fdb", 100 + key % 50,
                                    double(rng() % 100000) / 100.0, QDate(2026, 1, 1).addDays(key % 300)});
        }
        return out;
    }();
    return rows;
}

// Rows of one key collapse into one: the totals add up and the other fields keep the values of the
// last row. The result is the number of distinct keys, as in mergeUnorderedMap.
long long mergeDataSet() {
    const auto &input = mergeInput();
    {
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
            // The values must stand in the order of the names in key.
            if (ds.locate(key, {r.coddh, r.cpf, r.vendedor})) {
                ds.edit();
            } else {
                ds.append();
                // Gives the addition below a number to start from. A key seen with 10.50 and then
                // 4.25 is appended at 0.0, posted as 10.50, then edited to 14.75.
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
        return ds.recordCount();
    }
}

struct MergeKey {
    QString coddh, cpf;
    int vendedor;
    bool operator==(const MergeKey &o) const { return vendedor == o.vendedor && coddh == o.coddh && cpf == o.cpf; }
};
struct MergeKeyHash {
    // Covers the same three fields as operator==, so equal keys hash alike; a field added to one
    // must not be missing from the other's notion of equality.
    size_t operator()(const MergeKey &k) const { return qHash(k.coddh) ^ (qHash(k.cpf) * 31) ^ size_t(k.vendedor); }
};

long long mergeUnorderedMap() {
    const auto &input = mergeInput();
    {
        std::unordered_map<MergeKey, ResultRow, MergeKeyHash> map;
        for (const ResultRow &r : input) {
            auto [it, fresh] = map.try_emplace(MergeKey{r.coddh, r.cpf, r.vendedor});
            // Read before the whole row is overwritten, since the assignment below replaces the
            // running total too.
            const double before = fresh ? 0.0 : it->second.total;
            it->second = r;
            it->second.total = before + r.total;
        }
        return (long long)map.size();
    }
}

// --- packets ---------------------------------------------------------------------------------

QTemporaryDir &benchDir() {
    // Shared by the packet and raw files, and removed with its contents when the program ends
    // normally.
    static QTemporaryDir dir;
    return dir;
}

// Serialises the set in memory once, only to learn its size; later calls return the stored number,
// so the cost falls on the first run that asks.
qint64 packetBytes() {
    static const qint64 size = sortData().ds.saveToBytes().size();
    return size;
}

long long packetSave() {
    sortData().ds.saveToFile(benchDir().filePath("packet.data"));
    return packetBytes();
}

// Reads the file that packetSave left, so the save comparison has to run first. The new data set
// is also destroyed within the call.
long long packetLoad() {
    ClientDataSet ds;
    ds.loadFromFile(benchDir().filePath("packet.data"));
    return ds.recordCount();
}

long long rawWrite() {
    // Static, so that filling the buffer is not repeated in each run.
    static const QByteArray bytes(packetBytes(), 'x');
    QFile f(benchDir().filePath("raw.data"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("raw write failed");
    return bytes.size();
}

long long rawRead() {
    QFile f(benchDir().filePath("raw.data"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("raw read failed");
    return f.readAll().size();
}

// The median is in milliseconds, so bytes / 1000 / ms gives MB/s: 50 000 000 bytes in 100 ms are
// 500 MB/s. Both sides use the packet's size because the raw file is made just as long.
void printRate(const Comparison &c) {
    for (const Side *side : {&c.floor, &c.subject})
        std::printf("  %-52s %8.0f MB/s\n", side->label.c_str(), double(packetBytes()) / 1e3 / side->median());
}

} // namespace

int main() {
    // Equal texts yield false both ways, so std::stable_sort leaves them in row order.
    auto textLess = [](const TextRow &a, const TextRow &b) {
        return compareText(QStringView(a.text, a.length), QStringView(b.text, b.length)) < 0;
    };
    auto valueLess = [](const auto &a, const auto &b) { return a.value < b.value; };
    SortData &data = sortData(); // made before timing anything
    try {
        compareSort("sort 1 000 000 rows by text", "NOME", data.texts, textLess);
        compareSort("sort 1 000 000 rows by integer", "CODIGO", data.codes, valueLess);
        compareSort("sort 1 000 000 rows by date", "DATA", data.days, valueLess);
        compareSort("sort 1 000 000 rows by float", "TOTAL", data.totals, valueLess);
        // Builds the rows now, so that their making is not timed as part of the first merge.
        mergeInput();
        AlternateAndPrint("merge 100 000 rows by a three-field key", repetitions, {"std::unordered_map", mergeUnorderedMap},
                          {"ClientDataSet locate, edit or append, post", mergeDataSet}, 2.0);
        // The raw file is written before the first read.
        printRate(AlternateAndPrint("save a packet of 1 000 000 rows", repetitions, {"QFile::write of as many bytes", rawWrite},
                                    {"ClientDataSet::saveToFile", packetSave}));
        printRate(AlternateAndPrint("load a packet of 1 000 000 rows", repetitions, {"QFile::readAll of as many bytes", rawRead},
                                    {"ClientDataSet::loadFromFile", packetLoad}));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Raw size of the values: 4-byte integer and date, 8-byte float, the text's UTF-8 bytes.
    double rawBytes = 0;
    for (const QString &n : data.names)
        rawBytes += double(n.toUtf8().size());
    // The sum becomes an average per row before the 16 fixed bytes are added: texts averaging 20
    // bytes make 36.
    rawBytes = rawBytes / sortRows + 4 + 4 + 8;
    const double perRow = double(data.ds.memoryUsage()) / sortRows;
    std::printf("%-34s %.1f bytes per row, raw values %.1f bytes: ratio %.2fx\n", "memory", perRow, rawBytes, perRow / rawBytes);
    return 0;
}
