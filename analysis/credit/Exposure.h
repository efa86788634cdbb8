#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace crivex {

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

// Asks every active branch of the branch register at once, each summing in the database; a
// branch that fails is named in unreachable instead of stopping the others.
Exposure LoadExposure(const AnalysisContext &context);

} // namespace crivex
