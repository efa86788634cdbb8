#pragma once

#include "tools/DemoPlan.h"

#include <QString>

#include <map>

namespace crivex {
class FbAttachment;
}

namespace crivex::demo {

// Writes one branch database (made from the branch schema) with everything of the plan that
// belongs to it. Returns the rows written per table.
std::map<QString, qint64> writeBranch(FbAttachment &attachment, const WorldPlan &world, int branch);

// Writes the support database: settings, cost centres, the branch register and the
// supervision records.
std::map<QString, qint64> writeSupport(FbAttachment &attachment, const WorldPlan &world);

} // namespace crivex::demo
