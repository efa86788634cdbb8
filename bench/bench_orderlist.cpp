// The order list over five branches of 40 000 orders each (bench/BenchOrderListData.h), in one
// process on the embedded engine: TFormPrincipal::LoadOrderList with every branch ("Motrar todos
// os CD's"), until the grid has painted the list, against the floor, the raw fbclient loop over
// the same five statements (attach, fetch every row reading every column, detach), the branches all
// at once as the window asks them, and for reference one after another. Floor and subject
// alternate; the peak memory of each is then measured in a fresh process of this program.

#include "bench/BenchApplication.h"
#include "bench/BenchOrderListData.h"
#include "bench/BenchPhases.h"
#include "bench/BenchReport.h"
#include "bench/RawFirebird.h"
#include "orders/OrderListSql.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Errors.h"


#include <cstdio>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int repetitions = 9;

struct Floor {
    std::vector<std::string> branches;
    std::string statement;

    long long atOnce() const
    {
        return raw::AtOnce(branches, [&](const std::string &branch) { return raw::FetchFrom(branch, {statement}).rows; });
    }
    long long oneAfterAnother() const
    {
        long long rows = 0;
        for (const std::string &branch : branches)
            rows += raw::FetchFrom(branch, {statement}).rows;
        return rows;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const WindowBenchmarkApp app(argc, argv);
    const std::string phase = PhaseOf(argc, argv);
    try {
        const OrderListData data = prepareOrderListData(); // before timing anything
        Floor floor;
        for (const QString &branch : data.branches)
            floor.branches.push_back(branch.toStdString());
        floor.statement = OrderListStatement(OrderStatusFilter::Novos, std::nullopt).join(u'\n').toStdString();

        if (phase == "raw-loop") {
            // Attached to the main and the support database as the window is, so that both
            // phases start with the engine up.
            const raw::Attachment main(data.mainDatabase.toStdString());
            const raw::Attachment support(data.supportDatabase.toStdString());
            ReportPhase([&] { floor.atOnce(); });
            return 0;
        }
        if (phase == "LoadOrderList") {
            OrderListWindow window(data);
            ReportPhase([&] { window.load(); });
            return 0;
        }

        OrderListWindow window(data);
        const Way load{"LoadOrderList and the grid's first paint", [&] { return window.load(); }};
        AlternateAndPrint("LoadOrderList over 5 branches", repetitions,
                          {"raw fbclient loop, branches at once", [&] { return floor.atOnce(); }}, load, 1.3);
        AlternateAndPrint("LoadOrderList against a raw loop one branch after another", repetitions,
                          {"raw fbclient loop, one branch after another", [&] { return floor.oneAfterAnother(); }}, load);
        std::printf("list: %lld rows, %.1f MiB in the data set\n", window.load(),
                    double(window.form.CS_Pedidos.memoryUsage()) / (1024.0 * 1024.0));
        MeasureAndPrintPhases({"raw-loop", "LoadOrderList"});
    } catch (const raw::FbException &e) {
        std::fprintf(stderr, "%s\n", raw::Describe(e).c_str());
        return 1;
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
