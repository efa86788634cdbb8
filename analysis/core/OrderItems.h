#pragma once

#include "grid/GridColumns.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <vector>

namespace crivex {

class ClientDataSet;
class TIBDatabase;

// The fields of CS_Pedidos_Produtos, in definition order, and the columns Grade1 shows.
// The widths let the eighteen columns fit a 1366-pixel screen.
std::span<const GridColumn> ItemColumns();
QStringList ItemGridColumns();
// The fields and titles of Qry_Trocas, which GradeTroca shows in that order.
std::span<const GridColumn> ExchangeColumns();

// The product classes of the order totals, by product code.
enum class ProductClass { Normal, C50, C60, C70, C80, C90 };
inline constexpr int ProductClassCount = 6;
ProductClass ProductClassOf(int productCode);

// The order totals of the bottom panel.
struct ItemTotals {
    std::array<double, ProductClassCount> byClass{};
    double listPrice = 0; // quantity times list price, over every item
    double total() const; // the six classes together
};

// The order key of an order in a branch: its number, "|" and the branch's database.
QString OrderKey(int orderNumber, const QString &branchDb);
// The numbers of the keys' orders that lie in the branch.
std::vector<int> OrderNumbersIn(const QStringList &orderKeys, const QString &branchDb);

// Empties items and fills it with the items of the group's orders of every branch of the
// branch list, in branch order, each row naming its branch (CD, DBCD) and the group (CODDH);
// adds each order's key to orderKeys unless it is there, and then records in joinedStatus (when
// given) the status its order header has now. The branches are asked all at once
// (RunOnBranches), each on a connection of its own with the credentials' parameter list.
// Returns the totals; items are left in load order at their last row. A failing branch fails
// the load with its error, and nothing of it is kept: no rows, no order keys.
ItemTotals LoadItemsOfGroup(ClientDataSet &items, const TIBDatabase &credentials, const QString &codDH,
                            QStringList &orderKeys, QHash<QString, QString> *joinedStatus = nullptr);

} // namespace crivex
