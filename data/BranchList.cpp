#include "data/BranchList.h"

#include "platform/ClientDataSet.h"

namespace crivex {

namespace {

std::unique_ptr<ClientDataSet> &branchListSlot()
{
    static std::unique_ptr<ClientDataSet> list = std::make_unique<ClientDataSet>();
    return list;
}

QString &lastLoadedBranchSlot()
{
    static QString name;
    return name;
}

} // namespace

ClientDataSet &BranchList()
{
    return *branchListSlot();
}

void ReplaceBranchList(std::unique_ptr<ClientDataSet> list)
{
    branchListSlot() = list ? std::move(list) : std::make_unique<ClientDataSet>();
}

const QString &LastLoadedBranchName()
{
    return lastLoadedBranchSlot();
}

void SetLastLoadedBranchName(const QString &name)
{
    lastLoadedBranchSlot() = name;
}

void ResetProcessValues()
{
    ReplaceBranchList(nullptr);
    lastLoadedBranchSlot().clear();
}

} // namespace crivex
