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
    qint32 quantity = 0;  // QUANTIDADE, as the grid shows it
    QString codDH;        // the group the items were loaded for

    static EditedItem current(const ClientDataSet &items);
};

// The quantity an item of quantity current gets when the analyst enters value: value rounded to
// the nearest whole number, halfway to the even neighbour. Nothing when value is not a reduction
// (not above 0, or not below current).
std::optional<qint32> ReducedQuantity(Currency value, qint32 current);

// What an edit came to: written; nothing written because the row no longer has the quantity the
// grid showed (quantityNow: what it has, nothing when it is gone), or already holds what the edit
// asks (the quantity asked, or gone for a deletion: an earlier edit whose answer was lost, or
// another analysis, did it), or another transaction is writing it; or the edit went to the branch
// and its answer was lost (failure: why), so it may have been written or not.
enum class ItemEditResult { Written, Changed, AlreadyThat, Busy, Unanswered };
struct ItemEditOutcome {
    ItemEditResult result = ItemEditResult::Changed;
    std::optional<qint32> quantityNow;
    QString failure;
};

// Each edit is one write block the branch runs whole (see OpenWriteBlock), guarded on the quantity
// the grid showed: the stock gets the released quantity back and the order's total and commission
// are computed again only when exactly that row was changed or deleted. Any error but a lost
// answer (Unanswered) is thrown.
// Reduces the item to quantity, the released quantity back to the stock of its reference product.
ItemEditOutcome ChangeItemQuantity(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item,
                                   qint32 quantity);
// Deletes the item, its whole quantity back to the stock of its product.
ItemEditOutcome DeleteItem(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item);

// What the analyst is told when an edit was not simply written.
QString ItemChangedMessage(const ItemEditOutcome &outcome);

} // namespace crivex
