#pragma once

#include "data/BranchFanOut.h"
#include "grid/GridColumns.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace crivex {

class ClientDataSet;
struct AnalysisContext;

// Who decided an order and what they wrote, as its authorisation text holds them.
struct DecisionText {
    QString decidedBy;
    // The observation of an approval, the reason of a refusal; a text of neither form whole.
    QString note;

    bool operator==(const DecisionText &) const = default;
};

// "AUTORIZADO POR: " or "REAUTORIZADO POR: ", the name up to the first " |M| ", the observation
// after it (further markers are the observation's own); without a marker the rest is the name.
// None for a text that does not start so.
std::optional<DecisionText> ParseApprovalText(const QString &text);
// The reason before the last " - CANCELADO POR: " and the name after it: a reason may hold the
// marker itself, a login name does not. None without the marker.
std::optional<DecisionText> ParseRefusalText(const QString &text);
// The form the status says first ("CANCELADO" a refusal, anything else an approval), then the
// other; a text of neither form is the note as it is, with nobody named.
DecisionText ParseDecisionText(const QString &status, const QString &text);

// The fields of the past decisions' data set, in definition order; the grid shows those with a
// title.
std::span<const GridColumn> PastDecisionColumns();

// Fills rows with the client's approved and refused orders of every active branch, newest first
// (same day: branch order, then the higher order number), leaving out the orders of the keys
// given. The branches are asked all at once; a branch that fails is left out and named in the
// result instead of stopping the others.
QStringList LoadPastDecisions(const AnalysisContext &context, const QStringList &excludedKeys, ClientDataSet &rows,
                              const FanOutOptions &options);

} // namespace crivex
