#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace crivex {

class ClientDataSet;
class TIBDatabase;
struct BranchAccess;

// The item menu's two edits on the current row of the items grid, with their questions to the
// analyst. Each gives the group whose items are to be loaded again once it wrote, and nothing
// when there was no row, the analyst gave up or the quantity was refused.

// "Alterar Quantidade": the quantity dialog, then ChangeItemQuantity.
std::optional<QString> ReduceCurrentItem(QWidget *parent, const ClientDataSet &items, const BranchAccess &access,
                                         const TIBDatabase &credentials);
// "Excluir Produto": the confirmation, then DeleteItem.
std::optional<QString> DeleteCurrentItem(QWidget *parent, const ClientDataSet &items, const BranchAccess &access,
                                         const TIBDatabase &credentials);

} // namespace crivex
