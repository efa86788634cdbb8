#pragma once

#include <QString>

namespace crivex {

// The client's orders of a branch with the statuses :xaprovado and :xrecusado, each with its
// items' total and authorisation text, newest first (:xcliente; the orders :xpedido0 to
// :xpedidoN-1 left out).
QString PastDecisionsSql(int excludedOrders);
// The number, status and authorisation text of the orders :xpedido0 to :xpedidoN-1 (N at least 1).
QString HeldDecisionsSql(int orders);

} // namespace crivex
