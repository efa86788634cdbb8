// The order list across 20 branches in other cities: a real Firebird server reached through
// latency-relay (20 ms each way), the direct way and through zel-webserver (the relay then
// stands between the client and the web server). For each way: TFormPrincipal::LoadOrderList
// over every branch one after another (ParallelBranches=1), all at once (ParallelBranches=20 and
// the default 8), each against the slowest branch loaded alone, the two alternating after a
// warm-up of each.
//
// The branches are copies of the 8 branch databases of a small demo, on the server's own data
// folder. Needs firebird3.0-server (scripts/install-deps.sh) and root or the firebird user.

#include "bench/BenchApplication.h"
#include "bench/BenchReport.h"
#include "data/BranchList.h"
#include "data/KovaIBClasses.h"
#include "data/ZELConsts.h"
#include "orders/UCrivex.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Errors.h"
#include "tests/servers/support_servers.h"
#include "tools/DemoData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace crivex;

namespace {

constexpr int branchCount = 20;
constexpr int demoBranches = 8;
constexpr int ordersPerBranch = 150;
constexpr int delayMs = 20;

// latency-relay in front of a port, running while the benchmarks do.
class Relay {
public:
    explicit Relay(int targetPort)
    {
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/latency-relay");
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, {QStringLiteral("--to"), QStringLiteral("127.0.0.1:%1").arg(targetPort),
                                 QStringLiteral("--delay-ms"), QString::number(delayMs)});
        static const QRegularExpression line(QStringLiteral("^listening on tcp://127\\.0\\.0\\.1:(\\d+)\\n"));
        QByteArray out;
        for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
                return;
            }
        }
        throw std::runtime_error("latency-relay did not start");
    }
    ~Relay()
    {
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

struct Setup {
    std::unique_ptr<test::FirebirdServer> server;
    std::unique_ptr<Relay> databaseRelay;
    std::unique_ptr<test::ServerProcess> web;
    std::unique_ptr<Relay> webRelay;
    QTemporaryDir dir;
    QString iniPath;
    QStringList files;      // the branch files in the server's data folder
    QString password;
};

Setup &setup()
{
    static Setup s;
    return s;
}

// "127.0.0.1/PORT:/path" of a branch file, through the relay or straight to the server.
QString branchConnection(const QString &file, int port)
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(file);
}

void prepare()
{
    Setup &s = setup();
    s.server = std::make_unique<test::FirebirdServer>();
    s.password = s.server->sysdbaPassword();
    const QString dataFolder = QFileInfo(s.server->connectionString(QStringLiteral("x.fdb")).section(u':', 1)).path();

    demo::DemoOptions options;
    options.outDir = s.dir.filePath(QStringLiteral("demo"));
    options.branches = demoBranches;
    options.ordersPerBranch = ordersPerBranch;
    options.today = QDate(2026, 12, 23);
    const demo::DemoResult demo = demo::makeDemo(options);
    const passwd *firebird = getpwnam("firebird");
    for (int i = 0; i < branchCount; ++i) {
        const QString file = QDir(dataFolder).filePath(QStringLiteral("cd%1.fdb").arg(i, 2, 10, QLatin1Char('0')));
        if (!QFile::copy(demo.branches[size_t(i % demoBranches)].database, file))
            throw std::runtime_error("cannot copy a branch database to the server's folder");
        if (firebird && ::chown(QFile::encodeName(file).constData(), firebird->pw_uid, firebird->pw_gid) != 0)
            throw std::runtime_error("cannot hand a branch database to the firebird user");
        s.files << file;
    }
    s.databaseRelay = std::make_unique<Relay>(s.server->port());

    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--threads"),
                          QString::number(branchCount + 4), QStringLiteral("--pool-size"), QStringLiteral("2")};
    for (const QString &file : s.files)
        arguments << QStringLiteral("--allow") << branchConnection(file, s.server->port());
    s.web = std::make_unique<test::ServerProcess>(test::programPath(QStringLiteral("zel-webserver")), arguments);
    s.webRelay = std::make_unique<Relay>(s.web->port());

    s.iniPath = s.dir.filePath(QStringLiteral("ZEL.ini"));
    qputenv("ZEL_INI", QFile::encodeName(s.iniPath));
    qputenv("ZEL_HOST_DIR", QFile::encodeName(s.dir.path()));
}

enum class Way { Direct, Web };

// The branch list of a way, and the ini that makes the components go that way with a cap.
void useWay(Way way, int parallel)
{
    Setup &s = setup();
    auto list = std::make_unique<ClientDataSet>();
    list->addField(ZELConsts::BranchNameField, FieldType::String, 40);
    list->addField(ZELConsts::BranchDbField, FieldType::String, 255);
    list->createDataSet();
    for (int i = 0; i < branchCount; ++i) {
        list->append();
        list->fields(0).setValue(QStringLiteral("CD%1").arg(i, 2, 10, QLatin1Char('0')));
        // The web server reaches the server itself; the slow link is the analyst's.
        list->fields(1).setValue(branchConnection(s.files[i], way == Way::Direct ? s.databaseRelay->port() : s.server->port()));
        list->post();
    }
    ReplaceBranchList(std::move(list));

    QByteArray ini = "[General]\r\n";
    if (way == Way::Web)
        ini += QByteArray(TierKeys::WebServerActive) + "=1\r\n" + TierKeys::URLBase + "=http://127.0.0.1:" +
               QByteArray::number(s.webRelay->port()) + "\r\n";
    ini += ZELConsts::ParallelBranchesKey.toUtf8() + '=' + QByteArray::number(parallel) + "\r\n";
    QFile file(s.iniPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini) != ini.size())
        throw std::runtime_error("cannot write the benchmark's ini");
}

constexpr int repetitions = 3;

// One window for every way: the cap and the branch list are read at each load.
struct Window {
    TFormPrincipal form{nullptr};

    Window()
    {
        form.AIBZEL.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + setup().password});
        form.resize(1366, 768);
        form.show();
        for (int i = 0; i < branchCount; ++i)
            form.CCDs->addItem(QStringLiteral("CD%1").arg(i, 2, 10, QLatin1Char('0')));
    }

    // Every branch, one after another or at once, by the cap.
    bench::Way allBranches(Way way, int cap, const char *label)
    {
        return {label,
                [this] {
                    form.LoadOrderList();
                    return (long long)form.CS_Pedidos.recordCount();
                },
                [this, way, cap] {
                    useWay(way, cap);
                    form.CAgrupado->setChecked(true);
                }};
    }

    // Each branch alone; a run takes as long as the slowest of them.
    bench::Way slowestAlone(Way way)
    {
        return {"the slowest branch alone", {}, [way, this] {
                    useWay(way, 1);
                    form.CAgrupado->setChecked(false);
                },
                [this](long long &count) {
                    double slowest = 0;
                    count = 0;
                    for (int i = 0; i < branchCount; ++i) {
                        form.CCDs->setCurrentIndex(i);
                        const auto start = std::chrono::steady_clock::now();
                        form.LoadOrderList();
                        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(
                                                        std::chrono::steady_clock::now() - start).count());
                        count += form.CS_Pedidos.recordCount();
                    }
                    return slowest;
                }};
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bench::WindowBenchmarkApp app(argc, argv);
    try {
        prepare();
        Window window;
        std::printf("%d branches, %d ms each way, %d orders per branch\n", branchCount, delayMs, ordersPerBranch);
        for (const Way way : {Way::Direct, Way::Web}) {
            const char *name = way == Way::Direct ? "direct" : "web";
            const bench::Way floor = window.slowestAlone(way);
            bench::AlternateAndPrint(std::string(name) + ": all at once (cap 20)", repetitions, floor,
                                     window.allBranches(way, branchCount, "every branch, cap 20"), 1.2);
            bench::AlternateAndPrint(std::string(name) + ": the default cap 8", repetitions, floor,
                                     window.allBranches(way, 8, "every branch, cap 8"));
            bench::AlternateAndPrint(std::string(name) + ": one after another", repetitions, floor,
                                     window.allBranches(way, 1, "every branch, cap 1"));
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_parallel_branches: %s\n", error.what());
        return 1;
    }
    return 0;
}
