#include "analysis/decision/ItemEditFlow.h"

#include "analysis/decision/ItemEditing.h"
#include "analysis/decision/UAlterarQuantidade.h"
#include "controls/SSEdit.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Dialogs.h"

namespace crivex {

std::optional<QString> ReduceCurrentItem(QWidget *parent, const ClientDataSet &items, const BranchAccess &access,
                                         const TIBDatabase &credentials)
{
    if (items.isEmpty())
        return std::nullopt;
    const EditedItem item = EditedItem::current(items);
    TFormAlterar dialog(parent, item.quantity);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const std::optional<qint32> quantity = ReducedQuantity(dialog.ui().EQtd->Value(), item.quantity);
    if (!quantity) {
        Dialogs::current().error(parent, QStringLiteral("Quantidade inválida"));
        return std::nullopt;
    }
    ChangeItemQuantity(access, credentials, item, *quantity);
    return item.codDH;
}

std::optional<QString> DeleteCurrentItem(QWidget *parent, const ClientDataSet &items, const BranchAccess &access,
                                         const TIBDatabase &credentials)
{
    if (items.isEmpty())
        return std::nullopt;
    const EditedItem item = EditedItem::current(items);
    if (!Dialogs::current().confirm(parent, QStringLiteral("Deseja realmente excluir esse produto?")))
        return std::nullopt;
    DeleteItem(access, credentials, item);
    return item.codDH;
}

} // namespace crivex
