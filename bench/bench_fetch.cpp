// Fetching a large select, in one process on the embedded engine: the Firebird layer's fetchAll
// into a ClientDataSet and TKovaIBQuery::Open in direct mode, each against the floor, the raw
// fbclient loop over the same statement (one message buffer, every column of every row read).
// Floor and subject alternate; the peak memory of each way is then measured in a fresh process.

#include "bench/BenchOrders.h"
#include "bench/BenchPhases.h"
#include "bench/BenchReport.h"
#include "bench/RawFirebird.h"
#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/FirebirdRoot.h"

#include <cstdio>
#include <memory>
#include <string>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int rowCount = orderRowCount;
constexpr int repetitions = 7;
const std::string namedQuery = orderSelect + " where id >= :xMIN";
const std::string rawQuery = orderSelect + " where id >= ?";

// The floor's connection stays attached, as the subjects' do.
struct RawWay {
    raw::Attachment attachment;
    explicit RawWay(const QString &path) : attachment(path.toStdString()) {}
    long long run()
    {
        raw::Transaction transaction(attachment);
        const raw::Fetched fetched = raw::FetchAll(attachment, transaction, rawQuery, {std::int64_t(0)});
        transaction.commit();
        return fetched.rows;
    }
};

struct FetchAllWay {
    FbAttachment db;
    explicit FetchAllWay(const QString &path) : db(path, QStringLiteral("SYSDBA"), QString()) {}
    long long run()
    {
        FbTransaction tr(db);
        ClientDataSet ds;
        fetchAll(tr, QString::fromStdString(rawQuery), ds, {0});
        tr.commit();
        return ds.recordCount();
    }
};

// The components as a window holds them: one connection, its transaction, the query.
struct QueryWay {
    TKovaIBDatabase connection;
    TKovaIBTransaction transaction;
    TKovaIBQuery query;
    explicit QueryWay(const QString &path)
    {
        connection.setDatabaseName(path);
        connection.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=");
        transaction.setDefaultDatabase(&connection);
        query.setDatabase(&connection);
        query.setTransaction(&transaction);
        query.SQL().setText(QString::fromStdString(namedQuery));
        connection.setConnected(true);
    }
    long long run()
    {
        transaction.setActive(false);
        transaction.setActive(true);
        query.ParamByName(QStringLiteral("xMIN")).setAsInteger(0);
        query.Open();
        return query.recordCount();
    }
};

void printRate(const Comparison &c)
{
    for (const Side *side : {&c.floor, &c.subject})
        std::printf("  %-48s %8.0f rows/s\n", side->label.c_str(), rowCount / (side->median() / 1000.0));
}

template <typename Way> int phase(const QString &path)
{
    Way way(path);
    ReportPhase([&] { way.run(); });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    UsePrivateFirebirdRoot();
    const std::string which = PhaseOf(argc, argv);
    try {
        const OrderDatabase database; // made before timing anything
        if (which == "raw-loop")
            return phase<RawWay>(database.path);
        if (which == "fetchAll")
            return phase<FetchAllWay>(database.path);
        if (which == "TKovaIBQuery::Open")
            return phase<QueryWay>(database.path);

        RawWay rawWay(database.path);
        FetchAllWay fetchAllWay(database.path);
        QueryWay queryWay(database.path);
        const Way floor{"raw fbclient loop", [&] { return rawWay.run(); }};
        const Comparison all = AlternateAndPrint("fetchAll of 200 000 rows", repetitions, floor,
                                                 {"fetchAll into a ClientDataSet", [&] { return fetchAllWay.run(); }}, 1.3);
        printRate(all);
        const Comparison open = AlternateAndPrint("TKovaIBQuery::Open of 200 000 rows", repetitions, floor,
                                                  {"TKovaIBQuery::Open, direct", [&] { return queryWay.run(); }}, 1.3);
        printRate(open);
        for (const Comparison *c : {&all, &open})
            if (c->floor.count != rowCount || c->subject.count != rowCount)
                std::printf("WRONG ROW COUNT in %s\n", c->name.c_str());
        MeasureAndPrintPhases({"raw-loop", "fetchAll", "TKovaIBQuery::Open"});
    } catch (const raw::FbException &e) {
        std::fprintf(stderr, "%s\n", raw::Describe(e).c_str());
        return 1;
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
