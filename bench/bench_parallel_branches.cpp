// The order list across branches in other cities, as they are reached: a real Firebird server
// holding the branch databases, and latency-relay standing for the links (20 ms each way, the TCP
// handshake's round trip, 10 Mbit/s each way). The direct way gives each branch a link of its
// own (each city its own line); the web way has one link between the analyst and zel-webserver,
// which reaches the databases itself, so all branches' answers share it.
//
// 5 and 20 branches of about 5 000 listed orders each (copies of the five 40 000-order branches
// of bench/BenchOrderListData.h). For each way and count, TFormPrincipal::LoadOrderList over every
// branch with the grid's first paint, against the plain way with nothing of ours: the raw
// fbclient loop (attach, start, prepare, fetch every row and column, commit, detach) or the same
// POST through libcurl, for the slowest branch alone (the goal: at most 1.1x) and for every
// branch at once (for reference). Floor and subject alternate after a warm-up of each.
//
// Needs firebird3.0-server (scripts/install-deps.sh) and root or the firebird user.

#include "bench/BenchApplication.h"
#include "bench/BenchLinks.h"
#include "bench/BenchOrderListData.h"
#include "bench/BenchReport.h"
#include "bench/PlainHttp.h"
#include "bench/RawFirebird.h"
#include "data/BranchList.h"
#include "data/KovaIBClasses.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "orders/OrderListSql.h"
#include "orders/UCrivex.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace crivex;

namespace {

// The most branches a run asks ("5" after the way: five only, for a machine short of disk room:
// each branch is a copy of a database of about 85 MB).
int maxBranches = 20;
constexpr int repetitions = 5;

struct Setup {
    std::unique_ptr<bench::LinkedBranches> branches; // each behind its own link, for the direct way
    std::unique_ptr<test::ServerProcess> web;
    std::unique_ptr<bench::Relays> webLink;          // the analyst's one link to zel-webserver
    QTemporaryDir dir;
    QString iniPath;
    QString password;
    std::string statement;
};

Setup &setup()
{
    static Setup s;
    return s;
}

void prepare()
{
    Setup &s = setup();
    const bench::OrderListData data = bench::prepareOrderListData();
    s.branches = std::make_unique<bench::LinkedBranches>(data.branches, maxBranches);
    s.password = s.branches->password();

    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--threads"),
                          QString::number(maxBranches + 4), QStringLiteral("--pool-size"), QStringLiteral("2")};
    for (int i = 0; i < maxBranches; ++i)
        arguments << QStringLiteral("--allow") << s.branches->direct(i);
    s.web = std::make_unique<test::ServerProcess>(test::programPath(QStringLiteral("zel-webserver")), arguments);
    s.webLink = std::make_unique<bench::Relays>(s.web->port(), 1);

    s.iniPath = s.dir.filePath(QStringLiteral("ZEL.ini"));
    qputenv("ZEL_INI", QFile::encodeName(s.iniPath));
    qputenv("ZEL_HOST_DIR", QFile::encodeName(s.dir.path()));
    s.statement = OrderListStatement(OrderStatusFilter::Novos, std::nullopt).join(u'\n').toStdString();
}

// The web way with plain answers, or packed ones (what the window asks a server on another machine
// for; the link's far end is 127.0.0.1 here, so the ini says so).
enum class Way { Direct, Web, WebPacked };

// A branch's connection string: through its own link (direct) or as the web server reaches it.
QString branchDatabase(Way way, int i)
{
    return way == Way::Direct ? setup().branches->linked(i) : setup().branches->direct(i);
}

// The branch list and the ini of a way, the first count branches.
void useWay(Way way, int count)
{
    auto list = std::make_unique<ClientDataSet>();
    list->addField(ZELConsts::BranchNameField, FieldType::String, 40);
    list->addField(ZELConsts::BranchDbField, FieldType::String, 255);
    list->createDataSet();
    for (int i = 0; i < count; ++i) {
        list->append();
        list->fields(0).setValue(QStringLiteral("CD%1").arg(i, 2, 10, QLatin1Char('0')));
        list->fields(1).setValue(branchDatabase(way, i));
        list->post();
    }
    ReplaceBranchList(std::move(list));

    QByteArray ini = "[General]\r\n";
    if (way != Way::Direct)
        ini += QByteArray(TierKeys::WebServerActive) + "=1\r\n" + TierKeys::URLBase + "=http://127.0.0.1:" +
               QByteArray::number(setup().webLink->port(0)) + "\r\n" + TierKeys::WebServerCompressed + "=" +
               (way == Way::WebPacked ? "1" : "0") + "\r\n";
    // No ParallelBranches: every branch at once, as the window asks them by default.
    QFile file(setup().iniPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini) != ini.size())
        throw std::runtime_error("cannot write the benchmark's ini");
}

// ---- the plain ways --------------------------------------------------------------------------

// The order list's request for a branch, as a plain libcurl POST on a connection of its own, plain
// or packed as the window asks; the bytes of the answer (not unpacked).
long long plainPost(int i, bool packed)
{
    Setup &s = setup();
    const std::string url = "http://127.0.0.1:" + std::to_string(s.webLink->port(0)) + "/vidaveradudar.dll/sql";
    return (long long)bench::PlainPost(url, {{"z", packed ? "true" : "false"},
                                             {"db", branchDatabase(Way::Web, i).toStdString()},
                                             {"u", "SYSDBA"},
                                             {"p", s.password.toStdString()},
                                             {"q", s.statement}})
        .size();
}

long long rawFetch(int i)
{
    return bench::raw::FetchFrom(branchDatabase(Way::Direct, i).toStdString(), {setup().statement},
                                 setup().password.toStdString())
        .rows;
}

long long plainOne(Way way, int i)
{
    return way == Way::Direct ? rawFetch(i) : plainPost(i, way == Way::WebPacked);
}

const char *plainName(Way way)
{
    return way == Way::Direct ? "raw fbclient" : way == Way::Web ? "libcurl POST" : "libcurl POST, packed";
}

// Each branch alone, one after another; a run takes as long as the slowest of them.
bench::Way slowestAlone(Way way, int count)
{
    return {std::string(plainName(way)) + ", the slowest branch alone", {}, {}, [way, count](long long &counted) {
                double slowest = 0;
                counted = 0;
                for (int i = 0; i < count; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    counted += plainOne(way, i);
                    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - start).count());
                }
                return slowest;
            }};
}

// Every branch at once, a thread each, as the window asks them.
bench::Way everyBranchAtOnce(Way way, int count)
{
    return {std::string(plainName(way)) + ", every branch at once", [way, count] {
                std::vector<long long> counted(static_cast<size_t>(count));
                std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
                std::vector<std::thread> threads;
                for (int i = 0; i < count; ++i)
                    threads.emplace_back([&, way, i] {
                        try {
                            counted[size_t(i)] = plainOne(way, i);
                        } catch (...) {
                            failures[size_t(i)] = std::current_exception();
                        }
                    });
                long long total = 0;
                for (int i = 0; i < count; ++i) {
                    threads[size_t(i)].join();
                    total += counted[size_t(i)];
                }
                for (const std::exception_ptr &failure : failures)
                    if (failure)
                        std::rethrow_exception(failure);
                return total;
            }};
}

// ---- ours ------------------------------------------------------------------------------------

struct Window {
    // The window's boxes are kept, not shown: a box would wait for a click that never comes. The
    // list's credit column asks the support database, which this window has none of.
    ScriptedDialogs boxes;
    TFormPrincipal form{nullptr};

    Window()
    {
        form.AIBZEL.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + setup().password});
        form.resize(1366, 768);
        form.show();
        form.CAgrupado->setChecked(true);
    }

    // "Consultar" over every branch, until the grid has painted the list.
    bench::Way load(Way way, int count)
    {
        return {"LoadOrderList and the grid's first paint",
                [this] {
                    form.LoadOrderList();
                    form.Grade->viewport()->repaint();
                    return (long long)form.CS_Pedidos.recordCount();
                },
                [way, count] { useWay(way, count); }};
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bench::WindowBenchmarkApp app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    try {
        if (argc > 2 && std::string(argv[2]) == "5")
            maxBranches = 5;
        prepare();
        Window window;
        std::printf("%d ms each way, %.0f Mbit/s each way; about 5 000 listed orders per branch\n", bench::LinkDelayMs,
                    bench::LinkMbit);
        const std::string only = argc > 1 ? argv[1] : "";
        // "direct", "web" or "web-packed" runs only that way.
        for (const Way way : {Way::Direct, Way::Web, Way::WebPacked}) {
            if ((only == "direct" && way != Way::Direct) || (only == "web" && way != Way::Web) ||
                (only == "web-packed" && way != Way::WebPacked))
                continue;
            const char *name = way == Way::Direct ? "direct, a link per branch"
                               : way == Way::Web  ? "web, one link to zel-webserver, plain answers"
                                                  : "web, one link to zel-webserver, packed answers";
            for (const int count : {5, 20}) {
                if (count > maxBranches)
                    continue;
                const std::string title = std::string(name) + ", " + std::to_string(count) + " branches";
                bench::AlternateAndPrint(title + ": against the slowest branch alone", repetitions,
                                         slowestAlone(way, count), window.load(way, count), 1.1);
                bench::AlternateAndPrint(title + ": against every branch at once", repetitions,
                                         everyBranchAtOnce(way, count), window.load(way, count));
                if (!window.boxes.shown().empty())
                    std::printf("  (the window's boxes so far: %zu, the last \"%s\")\n", window.boxes.shown().size(),
                                qPrintable(window.boxes.lastText().left(120).replace(u'\n', u' ')));
            }
        }
    } catch (const bench::raw::FbException &e) {
        std::fprintf(stderr, "bench_parallel_branches: %s\n", bench::raw::Describe(e).c_str());
        return 1;
    } catch (const Error &e) {
        std::fprintf(stderr, "bench_parallel_branches: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_parallel_branches: %s\n", error.what());
        return 1;
    }
    curl_global_cleanup();
    return 0;
}
