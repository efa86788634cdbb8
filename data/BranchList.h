#pragma once

#include <QString>

#include <memory>

namespace crivex {

class ClientDataSet;

// The process-wide values of the plug-in that every window shares. They are touched only on the
// user-interface thread.

// The branch list loaded from "seg07.data" (NOME, DB, analisar_pedido), one for the process.
// Before the first replacement it is an inactive, empty data set, so positioning it fails with
// the data set's own error. Do not keep the reference across a replacement: a second window
// started while events run replaces the list. Code that lets events in while it reads the list
// holds SharedBranchList() instead, which keeps the list it read alive after a replacement.
ClientDataSet &BranchList();
std::shared_ptr<ClientDataSet> SharedBranchList();
// Takes the new list for every later reader; holders of the earlier one keep it until they let
// go. A null pointer puts an empty one in place.
void ReplaceBranchList(std::unique_ptr<ClientDataSet> list);

// The branch whose representatives were loaded last; empty when the library is loaded.
const QString &LastLoadedBranchName();
void SetLastLoadedBranchName(const QString &name);

// Library unload: the branch list released, the last loaded branch name cleared.
void ResetProcessValues();

} // namespace crivex
