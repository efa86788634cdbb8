#pragma once

#include <QString>

#include <vector>

namespace crivex {

class TKovaIBQuery;

// The client's open receivables of a branch in one row: to fall due, overdue, then the four
// ageing bands (:xcliente, the reference date and the first days of the bands 1-30, 31-60
// and 61-90, each named once per use).
QString ExposureReceivablesSql();
// The items of the client's approved, unsettled orders of a branch (:xcliente), leaving out
// the orders :xpedido0 to :xpedidoN-1 given by ownOrders.
QString ApprovedOrdersSql(int ownOrders);
// " and" the conditions that leave out the orders :xpedido0 to :xpedidoN-1 of pedidos_mestre;
// empty for none.
QString OtherThanOrdersSql(int orders);
// Gives :xpedido0 to :xpedidoN-1 the order numbers.
void BindOrderNumbers(TKovaIBQuery &query, const std::vector<int> &orders);
// ":xpedido0, …, :xpedidoN-1", for an "in" list.
QString OrderNumbersSql(int orders);
// The items of the orders :xpedido0 to :xpedidoN-1 (N at least 1).
QString OrdersTotalSql(int orders);
// The limit of the supervision record of :xcpf_cnpj; no row without one.
QString SalesLimitSql();
// Every supervision record's document and limit, those with one only.
QString SalesLimitsSql();

} // namespace crivex
