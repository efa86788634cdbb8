// The multi-tier servers under load, against the real programs: TKovaIBQuery::Open of 10 000 and
// 200 000 rows through zel-webserver (plain and packed) against the direct way in the same run,
// the two alternating after a warm-up of each; the same Open over a limited link (latency-relay:
// 20 ms each way, 10 Mbit/s) against the same POST through plain libcurl, and packed against
// plain there; and memo saves and loads per second with 16 clients at once on zel-memo (each
// benchmark making what it needs).

#include "bench/BenchOrders.h"
#include "bench/BenchReport.h"
#include "bench/PlainHttp.h"
#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/FirebirdRoot.h"
#include "platform/http/HttpClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace crivex;
using namespace crivex::bench;

namespace {

// OpenWay::open binds xMAX to the number of rows it expects, so the ids below it must be exactly
// that many, as 0 to 9999 are for 10000.
const std::string query = bench::orderSelect + " where id < :xMAX";

QString program(const char *name)
{
    // The benchmarks live in build/bench, the programs in build/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/../bin/") + QLatin1String(name);
}

// One of our services (or the benchmarks' relay), running while the benchmarks do.
class Service {
public:
    Service(const char *name, const QStringList &arguments) : Service(program(name), arguments, name) {}
    Service(const QString &path, const QStringList &arguments, const char *name)
    {
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(path, arguments);
        QByteArray out;
        static const QRegularExpression line(QStringLiteral("^listening on (\\S+)\\n"));
        for (int i = 0; i < 300 && process_.state() != QProcess::NotRunning; ++i) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                url_ = match.captured(1);
                return;
            }
        }
        throw std::runtime_error(std::string(name) + " did not start");
    }
    ~Service()
    {
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(30000);
    }
    const QString &url() const { return url_; }

private:
    QProcess process_;
    QString url_;
};

constexpr int linkDelayMs = 20;
constexpr int linkMbit = 10;

struct Fixture {
    OrderDatabase database;
    QTemporaryDir memoStorage;
    std::unique_ptr<Service> webServer;
    std::unique_ptr<Service> link; // latency-relay in front of the web server
    QString linkUrl;
    std::unique_ptr<Service> memo;

    Fixture()
    {
        // What is measured is the statements' way, not the login: no users file.
        webServer = std::make_unique<Service>("zel-webserver", QStringList{"--port", "0", "--no-auth", "--allow", database.path});
        const QString port = webServer->url().section(u':', -1);
        link = std::make_unique<Service>(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/latency-relay"),
                                         QStringList{"--to", "127.0.0.1:" + port, "--delay-ms", QString::number(linkDelayMs),
                                                     "--rate-mbit", QString::number(linkMbit)},
                                         "latency-relay");
        linkUrl = QString(link->url()).replace(QStringLiteral("tcp://"), QStringLiteral("http://"));
        memo = std::make_unique<Service>("zel-memo", QStringList{"--port", "0", "--threads", "16", "--storage",
                                                                 memoStorage.path()});
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// The components as a window holds them, direct or through the web server.
struct OpenWay {
    // Declared first and so destroyed last, after the transaction and the query that point to it.
    TKovaIBDatabase connection;
    TKovaIBTransaction transaction;
    TKovaIBQuery q;

    OpenWay(bool web, bool compressed, bool overTheLink = false)
    {
        connection.setDatabaseName(fixture().database.path);
        connection.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=");
        connection.setUseRegProps(false);
        connection.KovaMultiTierProps().Active = web;
        connection.KovaMultiTierProps().URL = overTheLink ? fixture().linkUrl : fixture().webServer->url();
        connection.KovaMultiTierProps().Compressed = compressed;
        transaction.setDefaultDatabase(&connection);
        q.setDatabase(&connection);
        q.setTransaction(&transaction);
        q.SQL().setText(QString::fromStdString(query));
        connection.setConnected(true);
    }
    long long open(int rows)
    {
        transaction.setActive(false);
        transaction.setActive(true);
        q.ParamByName(QStringLiteral("xMAX")).setAsInteger(rows);
        q.Open();
        if (q.recordCount() != rows)
            throw std::runtime_error("wrong row count");
        return q.recordCount();
    }
};

// The same request through plain libcurl over the link: the bytes of the answer.
long long plainOverTheLink(int rows)
{
    std::string sql = query;
    sql.replace(sql.find(":xMAX"), 5, std::to_string(rows));
    return (long long)PlainPost(fixture().linkUrl.toStdString() + "/vidaveradudar.dll/sql",
                                {{"z", "false"}, {"db", fixture().database.path.toStdString()}, {"u", "SYSDBA"}, {"p", ""},
                                 {"q", sql}})
        .size();
}

QByteArray memoDocument(int client, int version)
{
    // The client and version in the first line make each save differ from the one before it.
    QByteArray memo = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\f0 cliente %1 versão %2\\par\r\n")
                          .arg(client).arg(version).toUtf8();
    // The size is counted in UTF-8 bytes, where "ç" takes two. Whole lines are added, so the memo
    // ends a little above 8 KiB.
    while (memo.size() < 8192)
        memo += "Observação do analista: pagamento em dia, limite revisto às 14h.\\par\r\n";
    return memo + "}\r\n";
}

// Each of the 16 threads is one client with a memo of its own (8 KiB of RTF).
QString memoDocumentNumber(int thread)
{
    // Thread 3 gives 11.222.333/0001-03. BM_MemoLoad asks for the same memo by its digits alone,
    // 11222333000103, so the two patterns must change together.
    return QStringLiteral("11.222.333/0001-%1").arg(thread, 2, 10, QLatin1Char('0'));
}

void saveMemo(HttpClient &http, int thread, int version)
{
    http.postForm(fixture().memo->url() + QStringLiteral("/rizividizaravire.exe/setmemo"),
                  {{"path", QStringLiteral("C:\\ZEL\\Memos")}, {"cnpj", memoDocumentNumber(thread)},
                   {"memo", QString::fromUtf8(memoDocument(thread, version))}});
}

void BM_MemoSave(benchmark::State &state)
{
    HttpClient http;
    // Counts from 1, separately in each thread.
    int version = 0;
    for (auto _ : state)
        saveMemo(http, state.thread_index(), ++version);
    // Turns the iterations of all threads into a rate of saves per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_MemoLoad(benchmark::State &state)
{
    HttpClient http;
    // The memo this client loads, stored before the timing starts.
    saveMemo(http, state.thread_index(), 0);
    const QString url = fixture().memo->url() + QStringLiteral("/rizividizaravire.exe/getmemo");
    const QString document = QStringLiteral("112223330001%1").arg(state.thread_index(), 2, 10, QLatin1Char('0'));
    // An empty answer marks the benchmark as failed, so a missing memo does not pass for a quick
    // load.
    for (auto _ : state)
        if (http.postForm(url, {{"path", QStringLiteral("C:\\ZEL\\Memos")}, {"cnpj", document}}).isEmpty())
            state.SkipWithError("no memo stored");
    state.SetItemsProcessed(state.iterations());
}

// Each thread does 200 iterations, 3200 saves in all. Real time is used because the clients mostly
// wait for the server, which their CPU time would not show.
BENCHMARK(BM_MemoSave)->Threads(16)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoLoad)->Threads(16)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UsePrivateFirebirdRoot();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    try {
        fixture(); // build the data and start the services before timing anything
        OpenWay direct(false, false), web(true, false), packed(true, true);
        for (const int rows : {10000, 200000}) {
            AlternateAndPrint(QStringLiteral("TKovaIBQuery::Open of %1 rows").arg(rows).toStdString(), 7,
                              {"direct", [&] { return direct.open(rows); }},
                              {"through zel-webserver", [&] { return web.open(rows); }}, rows == 200000 ? 2.0 : 0);
        }
        AlternateAndPrint("TKovaIBQuery::Open of 200000 rows, packed", 7, {"direct", [&] { return direct.open(200000); }},
                          {"through zel-webserver, packed", [&] { return packed.open(200000); }}, 2.0);
        // Over a link of 20 ms each way and 10 Mbit/s: the bytes weigh, so packing pays.
        OpenWay linked(true, false, true), linkedPacked(true, true, true);
        constexpr int linkRows = 10000;
        std::printf("over a link of %d ms each way and %d Mbit/s:\n", linkDelayMs, linkMbit);
        AlternateAndPrint("Open of 10000 rows through zel-webserver", 5, {"plain libcurl POST", [] { return plainOverTheLink(linkRows); }},
                          {"TKovaIBQuery::Open", [&] { return linked.open(linkRows); }});
        AlternateAndPrint("Open of 10000 rows, packed against plain", 5, {"TKovaIBQuery::Open, plain", [&] { return linked.open(linkRows); }},
                          {"TKovaIBQuery::Open, packed", [&] { return linkedPacked.open(linkRows); }}, 1.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
