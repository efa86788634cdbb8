#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace crivex {

class BranchSession;
struct AnalysisContext;

// The open receivables by how long they are overdue against the reference date.
enum AgeingBand { NotYetDue, Overdue1To30, Overdue31To60, Overdue61To90, OverdueOver90, AgeingBandCount };

// What the client owes and has been granted across the active branches, against its limit.
struct Exposure {
    double toFallDue = 0;     // open receivables due on or after the reference date
    double overdue = 0;       // open receivables due before it
    double approved = 0;      // approved orders not yet settled, this order's own left out
    double thisOrder = 0;     // this order's items in the branches asked
    std::array<double, AgeingBandCount> ageing{};
    std::optional<double> limit; // VENDAS_LIMITE of the supervision record; none without one
    // Branches that did not answer; the sums above then leave them out and must not be shown.
    QStringList unreachable;

    double total() const { return toFallDue + overdue + approved + thisOrder; }
    std::optional<double> remaining() const;
};

// The first due day of the overdue bands 1-30, 31-60 and 61-90 for a reference date; what is
// due earlier than the last is over 90 days overdue.
std::array<QDate, 3> AgeingBandStarts(const QDate &reference);

// One branch's sums, written by its own worker only.
struct ExposureBranchSums {
    std::array<double, 2 + AgeingBandCount> receivables{}; // to fall due, overdue, the bands
    double approved = 0;
    double thisOrder = 0;

    void addTo(Exposure &exposure) const;
};

// The limit of the client's supervision record; none without one.
std::optional<double> LoadSalesLimit(const AnalysisContext &context);
// A branch's sums for the client with the code there, on its own session; ownOrders are the
// numbers of this order's orders in that branch.
void SumExposureInBranch(BranchSession &session, int clientCode, const std::vector<int> &ownOrders,
                         const QDate &reference, ExposureBranchSums &sums);

// Asks every active branch of the branch register at once, each summing in the database; a
// branch that fails is named in unreachable instead of stopping the others.
Exposure LoadExposure(const AnalysisContext &context);

} // namespace crivex
