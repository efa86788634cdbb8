// The analysis window over links, the way branches in other cities are reached: a real Firebird
// server holds the five 40 000-order branches of bench/BenchOrderListData.h and the support
// database, zel-memo holds the memos, and each of them is reached through a link of its own (a
// TcpRelay in this process: 20 ms each way, the TCP handshake too, 10 Mbit/s each way).
//
// - The window ready: TFormAnalise built, SetUp run (header, client, balance, lot, memo, lost
//   documents, items, exchanges, exposure, checks), shown, and every page's background load
//   ended, against the floor: every branch at once, each on one raw fbclient attachment running
//   the statements the window sends that branch one after another (the order's branch also the
//   header, balance, lot, lost documents and items), the time until the slowest has ended.
// - The history page with both options ticked ("Consultar"), against every branch at once on one
//   raw attachment each (the client's code, the history with its lots and payment texts), then
//   the four payment-form totals on one raw attachment of the main database.
// - What keeping branch attachments open (KeepBranchAttachments) and a database that lingers on
//   the server (LINGER) each save on the window's ready time.
//
// Needs firebird3.0-server (scripts/install-deps.sh) and root or the firebird user.

#include "analysis/core/AnalysisSql.h"
#include "analysis/pages/HistoryPage.h"
#include "analysis/pages/PageSql.h"
#include "analysis/pages/ReceivablesPage.h"
#include "analysis/UAnalisePedido.h"
#include "bench/BenchApplication.h"
#include "bench/BenchOrderListData.h"
#include "bench/BenchReport.h"
#include "bench/RawFirebird.h"
#include "data/HostFiles.h"
#include "data/KeptAttachments.h"
#include "data/ZELConsts.h"
#include "grid/TextUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Errors.h"
#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"
#include "tools/DemoPlan.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int repetitions = 5;
const test::RelayLink link{std::chrono::milliseconds(20), 10};

struct Setup {
    std::unique_ptr<test::FirebirdServer> server;
    std::vector<std::unique_ptr<test::TcpRelay>> links; // the branches', then the support database's
    QTemporaryDir memoStorage;
    std::unique_ptr<test::ServerProcess> memo;
    std::unique_ptr<test::TcpRelay> memoLink;
    QTemporaryDir host;
    QString iniPath;
    std::vector<QString> branchNames;
    std::vector<QString> branches; // through their links
    std::vector<QString> serverFiles;
    QString support;
    QString password;
    demo::DemoFacts facts;
};

Setup s;

void writeIni(const QString &keep)
{
    WriteHostIniValues(s.iniPath, {{ZELConsts::StoreDefaultKey, s.branchNames.front()},
                                   {QStringLiteral("URLBase"), QStringLiteral("http://127.0.0.1:%1").arg(s.memoLink->port())},
                                   {ZELConsts::ParallelBranchesKey, QStringLiteral("32")},
                                   {ZELConsts::KeepBranchAttachmentsKey, keep}});
}

void prepare()
{
    const OrderListData data = prepareOrderListData();
    demo::DemoOptions options;
    options.branches = orderListBranchCount;
    options.ordersPerBranch = orderListOrdersPerBranch;
    options.today = QDate(2026, 12, 23);
    s.facts = demo::planWorld(options, data.folder, options.today).facts;

    s.server = std::make_unique<test::FirebirdServer>();
    s.password = s.server->sysdbaPassword();
    const std::unique_ptr<ClientDataSet> listed = LoadCacheFile(QStringLiteral("seg07.data"));
    std::vector<HostBranch> hostBranches;
    int i = 0;
    for (listed->first(); !listed->eof(); listed->next(), ++i) {
        const QString file = QStringLiteral("cd%1.fdb").arg(i);
        s.server->adoptDatabase(listed->fieldByName(QStringLiteral("DB")).asString(), file);
        s.links.push_back(std::make_unique<test::TcpRelay>("127.0.0.1", s.server->port(), link));
        s.serverFiles.push_back(s.server->connectionString(file));
        s.branchNames.push_back(listed->fieldByName(QStringLiteral("NOME")).asString());
        s.branches.push_back(s.server->connectionString(file, s.links.back()->port()));
        hostBranches.push_back({s.branchNames.back(), s.branches.back(), true});
    }
    s.server->adoptDatabase(data.supportDatabase, QStringLiteral("suporte.fdb"));
    s.links.push_back(std::make_unique<test::TcpRelay>("127.0.0.1", s.server->port(), link));
    s.serverFiles.push_back(s.server->connectionString(QStringLiteral("suporte.fdb")));
    s.support = s.server->connectionString(QStringLiteral("suporte.fdb"), s.links.back()->port());
    {
        // The branch register names the branches as the links reach them.
        FbAttachment support(s.serverFiles.back(), QStringLiteral("SYSDBA"), s.password);
        FbTransaction tr(support);
        for (size_t b = 0; b < s.branches.size(); ++b)
            executeSql(tr, QStringLiteral("update filiais_pf set db = ? where nome = ?"), {s.branches[b], s.branchNames[b]});
        tr.commit();
    }
    s.memo = std::make_unique<test::ServerProcess>(test::programPath(QStringLiteral("zel-memo")),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), s.memoStorage.path()});
    s.memoLink = std::make_unique<test::TcpRelay>("127.0.0.1", s.memo->port(), link);

    qputenv("ZEL_HOST_DIR", QFile::encodeName(s.host.path()));
    s.iniPath = s.host.filePath(QStringLiteral("ZEL.ini"));
    qputenv("ZEL_INI", QFile::encodeName(s.iniPath));
    WriteHostCacheFiles(s.host.path(), options.today, s.memoStorage.path(), hostBranches);
    writeIni(QStringLiteral("0"));
}

void setLinger(int seconds)
{
    for (const QString &file : s.serverFiles) {
        FbAttachment attachment(file, QStringLiteral("SYSDBA"), s.password);
        FbTransaction tr(attachment);
        executeSql(tr, QStringLiteral("ALTER DATABASE SET LINGER TO %1").arg(seconds));
        tr.commit();
    }
}

// The order list's three connections, through the links, as the analysis borrows them.
struct Connections {
    TKovaIBDatabase support, main, order;
    Connections()
    {
        const QStringList params{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + s.password};
        for (TKovaIBDatabase *db : {&support, &main, &order}) {
            db->setLoginPrompt(false);
            db->setParams(params);
        }
        support.setDatabaseName(s.support);
        main.setDatabaseName(s.branches[0]);
        order.setDatabaseName(s.branches[0]);
        for (TKovaIBDatabase *db : {&support, &main, &order})
            db->setConnected(true);
    }
};

// ---- the subject --------------------------------------------------------------------------------

std::unique_ptr<TFormAnalise> setUp(Connections &c)
{
    auto form = std::make_unique<TFormAnalise>();
    form->SetUp(&c.support, &c.main, &c.order, s.facts.splitGroup, s.facts.starDocument, 0, true);
    return form;
}

bool pagesLoading(const TFormAnalise &form)
{
    for (int page : {TFormAnalise::PageContasReceber, TFormAnalise::PageHistorico, TFormAnalise::PageCancelamentos,
                     TFormAnalise::PageDecisoes})
        if (form.backgroundLoads().running(page))
            return true;
    return false;
}

// The set-up's and the background loads' shares of the last windowReady.
double setUpMs = 0;
double backgroundMs = 0;

long long windowReady(Connections &c)
{
    QElapsedTimer timer;
    timer.start();
    auto form = setUp(c);
    setUpMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    form->show();
    while (pagesLoading(*form)) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    backgroundMs = double(timer.nsecsElapsed()) / 1e6;
    return form->ui().historico->CS_Pedidos.recordCount() + form->ui().contasReceber->CS_Receber.recordCount();
}

// ---- the floors ---------------------------------------------------------------------------------

long long fetch(const raw::Attachment &attachment, const QString &sql, const std::vector<raw::Parameter> &parameters = {})
{
    raw::Transaction transaction(attachment);
    const long long rows = raw::FetchAll(attachment, transaction, sql.toStdString(), parameters).rows;
    transaction.commit();
    return rows;
}

QString positional(QString sql)
{
    for (const char *name : {":xcoddh", ":xCODDH"})
        sql.replace(QLatin1String(name), QStringLiteral("?"));
    return sql;
}

// The client's code in the branch, as the window finds it (FindClientSql).
int findClient(const std::string &branch)
{
    FbAttachment attachment(QString::fromStdString(branch), QStringLiteral("SYSDBA"), s.password);
    FbTransaction tr(attachment);
    ClientDataSet rows;
    fetchAll(tr, FindClientSql(s.facts.starDocument), rows);
    tr.commit();
    rows.first();
    return rows.isEmpty() ? 0 : rows.fields(0).asInteger();
}

long long floorWindow(const std::vector<int> &codes)
{
    const PatternMatch group = MatchPattern(s.facts.splitGroup + u'%');
    const std::string pattern = group.operand.toStdString();
    std::vector<std::string> branches;
    for (const QString &b : s.branches)
        branches.push_back(b.toStdString());
    long long count = fetch(raw::Attachment(s.support.toStdString(), s.password.toStdString()), ActiveBranchesSql());
    count += raw::AtOnce(branches, [&](const std::string &branch) {
        const size_t b = size_t(&branch - branches.data());
        const raw::Attachment attachment(branch, s.password.toStdString());
        long long rows = 0;
        if (b == 0) {
            rows += fetch(attachment, positional(HandheldHeaderSql(group)), {pattern});
            rows += fetch(attachment, LotByGroupSql(s.facts.splitGroup));
        }
        rows += fetch(attachment, positional(OrderItemsSql(group)), {pattern});
        rows += fetch(attachment, FindClientSql(s.facts.starDocument));
        const int code = codes[b];
        if (code > 0) {
            rows += fetch(attachment, ReceivablesSql(QStringLiteral("NÃO"), code));
            rows += fetch(attachment, HistorySql(HistoryFilterSql(360, code)).join(u'\n'));
            rows += fetch(attachment, CancellationsSql(code).join(u'\n'));
            rows += fetch(attachment, ReturnsSql(code));
        }
        return rows;
    });
    return count;
}

long long floorHistory(const std::vector<int> &codes)
{
    std::vector<std::string> branches;
    for (const QString &b : s.branches)
        branches.push_back(b.toStdString());
    long long count = raw::AtOnce(branches, [&](const std::string &branch) {
        const size_t b = size_t(&branch - branches.data());
        const raw::Attachment attachment(branch, s.password.toStdString());
        long long rows = fetch(attachment, FindClientSql(s.facts.starDocument));
        if (codes[b] > 0)
            rows += fetch(attachment, HistoryWithLookupsSql(HistoryFilterSql(360, codes[b]), true, true).join(u'\n'));
        return rows;
    });
    int last = 0;
    for (int code : codes)
        if (code > 0)
            last = code;
    const raw::Attachment main(s.branches[0].toStdString(), s.password.toStdString());
    count += fetch(main, PaymentFormTotalsSql(HistoryFilterSql(360, last)));
    return count;
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const WindowBenchmarkApp app(argc, argv);
    try {
        prepare();
        std::vector<int> codes;
        for (const QString &file : s.serverFiles)
            if (file != s.serverFiles.back())
                codes.push_back(findClient(file.toStdString()));
        std::printf("order group %s, %zu branches, 20 ms each way, 10 Mbit/s each way\n", qPrintable(s.facts.splitGroup),
                    s.branches.size());
        Connections c;
        AlternateAndPrint("the analysis window ready (direct)", repetitions,
                          {"raw fbclient, every branch at once", [&] { return floorWindow(codes); }},
                          {"SetUp + show + background loads", [&] { return windowReady(c); }}, 1.3);
        std::printf("  of the last: SetUp %.1f ms, then the background loads %.1f ms\n", setUpMs, backgroundMs);

        auto form = setUp(c);
        form->ui().historico->ui().CLotes->setChecked(true);
        form->ui().historico->ui().CPgto->setChecked(true);
        AlternateAndPrint("the history page, both options (direct)", repetitions,
                          {"raw fbclient, every branch at once", [&] { return floorHistory(codes); }},
                          {"Consultar", [&] {
                               form->BtHistoricoClick();
                               return (long long)form->ui().historico->CS_Pedidos.recordCount();
                           }}, 1.5);
        form.reset();

        std::printf("\nwhat keeping attachments and a lingering database save on the window ready (median of %d):\n",
                    repetitions);
        for (const auto &[keep, linger] : {std::pair{"0", 0}, std::pair{"0", 120}, std::pair{"5", 0}, std::pair{"5", 120}}) {
            setLinger(linger);
            writeIni(QString::fromLatin1(keep));
            KeptAttachments::closeAll();
            windowReady(c); // a warm-up, which also fills the kept attachments
            std::vector<double> times;
            for (int r = 0; r < repetitions; ++r) {
                if (linger == 0 && QString::fromLatin1(keep) == QLatin1String("0"))
                    QThread::msleep(100);
                times.push_back(milliseconds([&] { windowReady(c); }));
            }
            std::sort(times.begin(), times.end());
            std::printf("  KeepBranchAttachments=%s LINGER %3d s: %8.1f ms (min %.1f)\n", keep, linger,
                        times[times.size() / 2], times.front());
        }
        KeptAttachments::closeAll();
    } catch (const raw::FbException &e) {
        std::fprintf(stderr, "%s\n", raw::Describe(e).c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
