#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace crivex {

// The status filters of the order list, in the order of the CTipo entries.
enum class OrderStatusFilter { Novos, Cancelados, Aptos };

// The CTipo entry texts, in order: "NOVOS", "CANCELADOS", "APTOS".
QStringList OrderStatusFilterNames();

// The order list statement of one branch, line by line: the base statement, the status line,
// the representative line when a representative is chosen, the grouping line. The select list
// keeps its order, since the grouping refers to its positions 1 to 15.
QStringList OrderListStatement(OrderStatusFilter status, std::optional<int> representative);

} // namespace crivex
