#pragma once

#include <QString>

class QComboBox;
class QProgressBar;

namespace crivex {

class ClientDataSet;
class TFormPrincipal;
class TIBDatabase;

// The first entry of CRepresentantes (every representative) and the selection of every branch
// when CAgrupado is on.
inline const QString AllBranches = QStringLiteral("TODOS");

// The filters of the order list, children of form: CTipo with the status entries, CCDs,
// CAgrupado and CRepresentantes, empty until the start fills them.
void BuildOrderListFilters(TFormPrincipal &form);

// Puts the branch list on the row of the branch with that name.
void LocateBranch(ClientDataSet &branches, const QString &name);

// CCDs: one entry per branch of the list, in its order; the one named storeDefault (in any
// case) selected, none when no branch has that name.
void FillBranchCombo(QComboBox &combo, ClientDataSet &branches, const QString &storeDefault);

// Re-points the main database at the database of the branch with that name.
void ConnectMainDatabase(TIBDatabase &mainDb, const QString &branchName);

// CRepresentantes from the representatives of mainDb's database (through "seg04.data"), with
// "TODOS" first and selected; progress counts them and is hidden at the end.
void FillRepresentatives(QComboBox &combo, QProgressBar &progress, const TIBDatabase &mainDb);

} // namespace crivex
