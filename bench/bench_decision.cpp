// One decision of an order group in three branches, as the analyst's office reaches them: a
// real Firebird server holds the three branches, each behind a link of its own (a TcpRelay in
// this process: 20 ms each way, the TCP handshake too, 10 Mbit/s each way); on the web way the
// real zel-webserver sits beside the server and the analyst reaches it through one such link.
//
// - Direct: "Apto" on the window (Decide: each key one write block on a new branch connection)
//   against the floor, raw fbclient running the same block for each key in turn (attach, start,
//   prepare, open, fetch, commit, detach).
// - Web: the same decision the web way against plain libcurl POSTs of the same block texts, one
//   connection each (HTTP/1.0, as the web server's protocol is spoken).
// Each side reports its time and the round trips its links carried, per key; the orders are
// put back to "ANALISE" untimed before every run.
//
// Needs firebird3.0-server (scripts/install-deps.sh) and root or the firebird user.

#include "analysis/decision/Decision.h"
#include "analysis/UAnalisePedido.h"
#include "bench/BenchApplication.h"
#include "bench/BenchReport.h"
#include "bench/PlainHttp.h"
#include "bench/RawFirebird.h"
#include "data/BranchList.h"
#include "data/HostFiles.h"
#include "data/KovaIBClasses.h"
#include "data/ZELConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"
#include "tools/DemoData.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int branchCount = 3;
constexpr int repetitions = 7;
constexpr qint32 benchOrder = 990001;
const test::RelayLink link{std::chrono::milliseconds(20), 10};
const QString observation = QStringLiteral("Cliente antigo, limite revisto.\r\nEntregar pela manhã.");

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<test::FirebirdServer> server;
    std::vector<QString> names;
    std::vector<QString> serverSide; // as a program beside the server reaches the branch
    std::vector<std::unique_ptr<test::TcpRelay>> links;
    std::vector<QString> linked; // through the branch's link
    std::unique_ptr<test::ServerProcess> web;
    std::unique_ptr<test::TcpRelay> webLink;
    QString iniPath;
    QString password;
};

Setup s;

enum class Mode { Direct, Web };

int linkRoundTrips(Mode way)
{
    if (way == Mode::Web)
        return s.webLink->roundTrips();
    int trips = 0;
    for (const auto &l : s.links)
        trips += l->roundTrips();
    return trips;
}

QString branchOf(Mode way, int i)
{
    return way == Mode::Direct ? s.linked[size_t(i)] : s.serverSide[size_t(i)];
}

// The branch list and the ini of a way; keep: KeepBranchAttachments, in minutes.
void useWay(Mode way, int keep = 0)
{
    auto list = std::make_unique<ClientDataSet>();
    list->addField(ZELConsts::BranchNameField, FieldType::String, 40);
    list->addField(ZELConsts::BranchDbField, FieldType::String, 255);
    list->createDataSet();
    for (int i = 0; i < branchCount; ++i) {
        list->append();
        list->fields(0).setValue(s.names[size_t(i)]);
        list->fields(1).setValue(branchOf(way, i));
        list->post();
    }
    ReplaceBranchList(std::move(list));
    QFile::remove(s.iniPath);
    WriteHostIniValues(s.iniPath, {{QStringLiteral("WebServerActive"), way == Mode::Web ? QStringLiteral("1") : QStringLiteral("0")},
                                   {QStringLiteral("URLBase"), QStringLiteral("http://127.0.0.1:%1").arg(s.webLink->port())},
                                   {ZELConsts::KeepBranchAttachmentsKey, QString::number(keep)}});
}

void prepare()
{
    demo::DemoOptions options;
    options.outDir = s.dir.filePath(QStringLiteral("demo"));
    options.branches = branchCount;
    options.ordersPerBranch = 60;
    options.today = QDate(2026, 12, 23);
    const demo::DemoResult demo = demo::makeDemo(options);

    s.server = std::make_unique<test::FirebirdServer>();
    s.password = s.server->sysdbaPassword();
    for (int i = 0; i < branchCount; ++i) {
        const QString file = QStringLiteral("cd%1.fdb").arg(i);
        s.names.push_back(demo.branches[size_t(i)].name);
        s.serverSide.push_back(s.server->adoptDatabase(demo.branches[size_t(i)].database, file));
        s.links.push_back(std::make_unique<test::TcpRelay>("127.0.0.1", s.server->port(), link));
        s.linked.push_back(s.server->connectionString(file, s.links.back()->port()));
        // The order of the group in this branch, both headers waiting for analysis.
        FbAttachment attachment(s.serverSide.back(), QStringLiteral("SYSDBA"), s.password);
        FbTransaction tr(attachment);
        const QString coddh = QStringLiteral("88%1").arg(benchOrder, 16, 10, QChar(u'0'));
        executeSql(tr, QStringLiteral("insert into pedidos_palm (pedido, coddh, data, codigo_cliente, codigo_vendedor, "
                                      "status, lancado) select ?, ?, date '2026-12-20', (select first 1 codigo from "
                                      "clientes order by codigo), (select first 1 codigo from vendedores order by "
                                      "codigo), 'ANALISE', 'SIM' from rdb$database"),
                   {benchOrder, coddh});
        executeSql(tr, QStringLiteral("insert into pedidos_mestre (pedido, coddh, data, cod_cliente, cod_vendedor, status) "
                                      "select pedido, coddh, data, codigo_cliente, codigo_vendedor, status from "
                                      "pedidos_palm where pedido = ?"),
                   {benchOrder});
        tr.commit();
    }
    s.web = std::make_unique<test::ServerProcess>(
        test::programPath(QStringLiteral("zel-webserver")),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), s.serverSide[0],
                    QStringLiteral("--allow"), s.serverSide[1], QStringLiteral("--allow"), s.serverSide[2]});
    s.webLink = std::make_unique<test::TcpRelay>("127.0.0.1", s.web->port(), link);

    qputenv("ZEL_HOST_DIR", QFile::encodeName(s.dir.path()));
    s.iniPath = s.dir.filePath(QStringLiteral("ZEL.ini"));
    qputenv("ZEL_INI", QFile::encodeName(s.iniPath));
}

// Untimed, before every run: the group waits for analysis again.
void reopenOrders()
{
    for (const QString &branch : s.serverSide) {
        FbAttachment attachment(branch, QStringLiteral("SYSDBA"), s.password);
        FbTransaction tr(attachment);
        executeSql(tr, QStringLiteral("update pedidos_mestre set status = 'ANALISE', autorizacao = null where pedido = ?"),
                   {benchOrder});
        executeSql(tr, QStringLiteral("update pedidos_palm set status = 'ANALISE' where pedido = ?"), {benchOrder});
        tr.commit();
    }
}

// Every order of the group approved; a check after each run, so that no side is timed for less.
void checkApproved()
{
    for (const QString &branch : s.serverSide) {
        FbAttachment attachment(branch, QStringLiteral("SYSDBA"), s.password);
        FbTransaction tr(attachment);
        ClientDataSet row;
        fetchAll(tr, QStringLiteral("select status from pedidos_mestre where pedido = ?"), row, {benchOrder});
        if (row.isEmpty() || row.fields(0).asString() != QLatin1String("APTO"))
            throw std::runtime_error("a run left an order of the group unapproved");
    }
}

// ---- the subject ----------------------------------------------------------------------------------

struct Subject {
    TKovaIBDatabase main;
    std::unique_ptr<TFormAnalise> form;

    Subject()
    {
        main.setLoginPrompt(false);
        main.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + s.password});
    }
    // A window that holds the group's keys as they joined it.
    void prepareWindow(Mode way)
    {
        form = std::make_unique<TFormAnalise>();
        form->MainDb = &main;
        for (int i = 0; i < branchCount; ++i) {
            const QString key = QString::number(benchOrder) + u'|' + branchOf(way, i);
            form->OrderKeys << key;
            form->KeyStatus[key] = QStringLiteral("ANALISE");
        }
    }
    long long decide()
    {
        ScriptedDialogs dialogs;
        if (!form->Decide(Decision::Apto, observation, false) || !dialogs.texts().isEmpty())
            throw std::runtime_error("the decision did not simply write every key: " +
                                     dialogs.texts().join(u'\n').toStdString());
        return branchCount;
    }
};

// ---- the floors -----------------------------------------------------------------------------------

DecisionBlock floorBlock()
{
    return DecisionWriteBlock(benchOrder, Decision::Apto, QStringLiteral("ANALISE"), QStringLiteral("SYSDBA"), observation,
                              false);
}

// The floor's attachments when they are made before (as kept ones are): made at the first use.
std::vector<std::unique_ptr<raw::Attachment>> madeBefore;

long long rawDecision(bool attached)
{
    const DecisionBlock block = floorBlock();
    const WriteBlockText text = BuildWriteBlock(false, block.inputs, block.returns, block.body);
    std::vector<raw::Parameter> parameters;
    for (const QVariant &value : text.boundValues) {
        if (value.typeId() == QMetaType::Int)
            parameters.emplace_back(std::int64_t(value.toInt()));
        else
            parameters.emplace_back(value.toString().toStdString());
    }
    long long rows = 0;
    for (int i = 0; i < branchCount; ++i) {
        std::unique_ptr<raw::Attachment> own;
        if (attached && madeBefore.size() < size_t(branchCount))
            madeBefore.push_back(std::make_unique<raw::Attachment>(s.linked[size_t(i)].toStdString(), s.password.toStdString()));
        if (!attached)
            own = std::make_unique<raw::Attachment>(s.linked[size_t(i)].toStdString(), s.password.toStdString());
        const raw::Attachment &attachment = attached ? *madeBefore[size_t(i)] : *own;
        raw::Transaction transaction(attachment);
        rows += raw::FetchAll(attachment, transaction, text.sql.toStdString(), parameters).rows;
        transaction.commit();
    }
    return rows;
}

long long plainPosts()
{
    const DecisionBlock block = floorBlock();
    const std::string sql = BuildWriteBlock(true, block.inputs, block.returns, block.body).sql.toStdString();
    const std::string url = "http://127.0.0.1:" + std::to_string(s.webLink->port()) + "/vidaveradudar.dll/sql";
    long long bytes = 0;
    for (int i = 0; i < branchCount; ++i)
        bytes += (long long)PlainPost(url, {{"z", "false"},
                                            {"db", s.serverSide[size_t(i)].toStdString()},
                                            {"u", "SYSDBA"},
                                            {"p", s.password.toStdString()},
                                            {"q", sql}})
                     .size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    const WindowBenchmarkApp app(argc, argv);
    try {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        prepare();
        std::printf("one \"Apto\" of a group of %d orders in %d branches, each branch behind a link of 20 ms each "
                    "way and 10 Mbit/s\n",
                    branchCount, branchCount);
        Subject subject;
        // Direct, then direct with the branches' attachments kept open (KeepBranchAttachments: the
        // window's loads leave them, here the previous run), then web.
        for (const int pass : {0, 1, 2}) {
            const Mode way = pass == 2 ? Mode::Web : Mode::Direct;
            const bool kept = pass == 1;
            useWay(way, kept ? 5 : 0);
            const bool direct = way == Mode::Direct;
            const bench::Way floor{direct ? (kept ? "raw fbclient, attached before, the same block" : "raw fbclient, the same block per key")
                                          : "plain libcurl POSTs of the blocks",
                                   direct ? std::function<long long()>([kept] { return rawDecision(kept); })
                                          : std::function<long long()>(plainPosts),
                                   reopenOrders};
            const bench::Way ours{"Decide (Apto)", [&] { return subject.decide(); }, [&] {
                                      reopenOrders();
                                      subject.prepareWindow(way);
                                  }};
            const Comparison c = AlternateAndPrint(
                direct ? (kept ? "the decision, direct, attachments kept" : "the decision, direct") : "the decision, web",
                repetitions, floor, ours);
            std::printf("  per key: floor %.1f ms, subject %.1f ms\n", c.floor.median() / branchCount,
                        c.subject.median() / branchCount);
            for (const bench::Way *side : {&floor, &ours}) {
                side->prepare();
                const int before = linkRoundTrips(way);
                side->run();
                checkApproved();
                std::printf("  %-7s round trips per key on the link: %.1f\n", side == &floor ? "floor" : "subject",
                            double(linkRoundTrips(way) - before) / branchCount);
            }
        }
        curl_global_cleanup();
    } catch (const Error &error) {
        std::fprintf(stderr, "bench_decision: %s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_decision: %s\n", error.what());
        return 1;
    } catch (const Firebird::FbException &error) {
        std::fprintf(stderr, "bench_decision: %s\n", raw::Describe(error).c_str());
        return 1;
    }
    return 0;
}
