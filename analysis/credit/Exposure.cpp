#include "analysis/credit/Exposure.h"

#include "analysis/core/AnalysisContext.h"
#include "analysis/core/OrderItems.h"
#include "analysis/core/PageLoad.h"
#include "analysis/credit/ExposureSql.h"
#include "data/Utils.h"

#include <vector>

namespace crivex {

namespace {

// One branch's sums, written by its own worker only.
struct BranchSums {
    std::array<double, 2 + AgeingBandCount> receivables{};
    double approved = 0;
    double thisOrder = 0;
};

FanOutOptions answerEvenWhenBranchesFail()
{
    FanOutOptions options;
    options.keepGoing = true;
    return options;
}

} // namespace

std::optional<double> Exposure::remaining() const
{
    if (!limit)
        return std::nullopt;
    return *limit - total();
}

std::array<QDate, 3> AgeingBandStarts(const QDate &reference)
{
    return {reference.addDays(-30), reference.addDays(-60), reference.addDays(-90)};
}

Exposure LoadExposure(const AnalysisContext &context)
{
    Exposure exposure;
    if (QueryInteger(*context.SupportDb, HasSalesLimitSql(), {context.CpfCnpj}) > 0)
        exposure.limit = QueryFloat(*context.SupportDb, SalesLimitSql(), {context.CpfCnpj});

    const std::vector<BranchTarget> branches = ActiveBranches(context);
    std::vector<BranchSums> sums(branches.size());
    std::vector<std::vector<int>> own;
    for (const BranchTarget &b : branches)
        own.push_back(OrderNumbersIn(context.OrderKeys, b.database));
    const QDate reference = context.ReferenceDate.date();
    const std::array<QDate, 3> bands = AgeingBandStarts(reference);

    const auto answered = RunOnClientBranches(branches, *context.MainDb, context.CpfCnpj,
        [&](BranchSession &session, int clientCode) {
            BranchSums &mine = sums[size_t(session.index())];
            const std::vector<int> &orders = own[size_t(session.index())];
            TKovaIBQuery &query = session.prepare({ExposureReceivablesSql()});
            query.ParamByName(QStringLiteral("xcliente")).setAsInteger(clientCode);
            for (const char *name : {"xreferencia", "xreferencia2", "xreferencia3", "xreferencia4"})
                query.ParamByName(QString::fromLatin1(name)).setAsDate(reference);
            const char *const starts[][2] = {{"xfaixa1", "xfaixa1b"}, {"xfaixa2", "xfaixa2b"},
                                             {"xfaixa3", "xfaixa3b"}};
            for (size_t i = 0; i < bands.size(); ++i)
                for (const char *name : starts[i])
                    query.ParamByName(QString::fromLatin1(name)).setAsDate(bands[i]);
            query.Open();
            for (size_t i = 0; i < mine.receivables.size(); ++i)
                mine.receivables[i] = query.fields(int(i)).asFloat();

            session.prepare({ApprovedOrdersSql(int(orders.size()))});
            query.ParamByName(QStringLiteral("xcliente")).setAsInteger(clientCode);
            BindOrderNumbers(query, orders);
            query.Open();
            mine.approved = query.fields(0).asFloat();

            if (!orders.empty()) {
                session.prepare({OrdersTotalSql(int(orders.size()))});
                BindOrderNumbers(query, orders);
                query.Open();
                mine.thisOrder = query.fields(0).asFloat();
            }
            query.Close();
        },
        answerEvenWhenBranchesFail());

    for (const ClientBranch &branch : answered) {
        if (!branch.session->failure().isEmpty()) {
            exposure.unreachable << branch.session->branch().name;
            continue;
        }
        const BranchSums &s = sums[size_t(branch.session->index())];
        exposure.toFallDue += s.receivables[0];
        exposure.overdue += s.receivables[1];
        for (int band = 0; band < AgeingBandCount; ++band)
            exposure.ageing[size_t(band)] += s.receivables[size_t(2 + band)];
        exposure.approved += s.approved;
        exposure.thisOrder += s.thisOrder;
    }
    return exposure;
}

} // namespace crivex
