#pragma once

#include "platform/system/Currency.h"

#include <QString>

#include <optional>

namespace crivex {

class ClientDataSet;
class TIBDatabase;
struct BranchAccess;

// The item an edit works on, as the current row of the items grid holds it. A row is known in its
// branch by product, sequence, payment form and order together.
struct EditedItem {
    QString branchDb; // DBCD
    qint32 order = 0; // PEDIDO
    qint32 code = 0;  // CODIGO
    qint32 reference = 0; // CODIGO_REFERENCIA
    qint32 sequence = 0;  // SEQUENCIA
    QString payment;      // PAGTO
    qint32 quantity = 0;  // QUANTIDADE
    QString codDH;        // the group the items were loaded for

    static EditedItem current(const ClientDataSet &items);
};

// The quantity an item of quantity current gets when the analyst enters value: value rounded to
// the nearest whole number, halfway to the even neighbour. Nothing when value is not a reduction
// (not above 0, or not below current).
std::optional<qint32> ReducedQuantity(Currency value, qint32 current);

// Reduces the item to quantity in its branch, gives the released quantity back to the stock of
// its reference product and recomputes the order's total and commission. One transaction: an
// error leaves the branch as it was.
void ChangeItemQuantity(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item,
                        qint32 quantity);
// Deletes the item, gives its whole quantity back to the stock of its product and recomputes the
// order's total and commission, in one transaction.
void DeleteItem(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item);

} // namespace crivex
