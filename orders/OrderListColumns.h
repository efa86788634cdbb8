#pragma once

namespace crivex {

class ClientDataSet;
class DataGrid;

// The fields of the order list in their fixed order, with their titles and the total's format,
// on a data set that is then created empty. The merge and the quick search's field list rely on
// this order.
void BuildOrderListFields(ClientDataSet &orders);

// The grid over the order list: its eleven columns, the list's colours and widths that fit them
// on a 1366-pixel screen, Pgto taking the rest (its whole text in the cell's tooltip).
void ShowOrderListColumns(DataGrid &grid, ClientDataSet &orders);

} // namespace crivex
