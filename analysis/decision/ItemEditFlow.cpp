/*
 * Takes the grid's current row through the question to the analyst and the write to the branch,
 * then returns the group to load again. Both edits copy the row into an EditedItem before a dialog
 * opens, so the write is guarded on the quantity the analyst was looking at. Both end in
 * afterEdit, while an exception from the write passes straight to the caller and no group comes
 * back.
 */
#include "analysis/decision/ItemEditFlow.h"

#include "analysis/decision/ItemEditing.h"
#include "analysis/decision/UAlterarQuantidade.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Dialogs.h"

namespace crivex {

namespace {

// An edit that wrote nothing says why; the items load again either way.
QString afterEdit(QWidget *parent, const ItemEditOutcome &outcome, const EditedItem &item)
{
    if (outcome.result != ItemEditResult::Written)
        Dialogs::current().information(parent, ItemChangedMessage(outcome));
    return item.codDH;
}

} // namespace

std::optional<QString> ReduceCurrentItem(QWidget *parent, const ClientDataSet &items, const BranchAccess &access,
                                         const TIBDatabase &credentials)
{
    if (items.isEmpty())
        return std::nullopt;
    const EditedItem item = EditedItem::current(items);
    TFormAlterar dialog(parent, item.quantity);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Checked against the copied row: with 10 in it, 4 goes on as 4, while 0, 10 or 12 gives
    // nothing and ends here, before the branch is contacted.
    const std::optional<qint32> quantity = ReducedQuantity(dialog.typedQuantity(), item.quantity);
    if (!quantity) {
        Dialogs::current().error(parent, QStringLiteral("Quantidade inválida"));
        return std::nullopt;
    }
    return afterEdit(parent, ChangeItemQuantity(access, credentials, item, *quantity), item);
}

std::optional<QString> DeleteCurrentItem(QWidget *parent, const ClientDataSet &items, const BranchAccess &access,
                                         const TIBDatabase &credentials)
{
    if (items.isEmpty())
        return std::nullopt;
    const EditedItem item = EditedItem::current(items);
    if (!Dialogs::current().confirm(parent, QStringLiteral("Deseja realmente excluir esse produto?")))
        return std::nullopt;
    return afterEdit(parent, DeleteItem(access, credentials, item), item);
}

} // namespace crivex
