#pragma once

// What the decision tests share: orders made in a demo branch by number and looked at from outside,
// and a bare window deciding keys.

#include "tests/analysis/support_analysis.h"

namespace crivex {
class FbAttachment;
}

namespace crivex::test {

// The decision tests' orders: made in a demo branch by number, looked at from outside.
const QString &branchDb(int branch);
QString keyOf(int order, int branch);
// One order in a branch, both headers with the given statuses.
void makeOrder(int branch, int order, const QString &status, const QString &handheldStatus = QStringLiteral("ANALISE"));
struct OrderState {
    QString handheld, launched, status, authorisation;
    bool header = false;
};
OrderState stateOf(int branch, int order);
// The same of a database on a real server, as SYSDBA with its password.
OrderState stateAt(const QString &database, const QString &password, int order);
// Whether another attachment of the database holds writes it has not committed yet: another
// process stopped in the middle of its write block. Reads only the monitoring tables.
bool OthersWriting(FbAttachment &look);
// A bare window deciding these keys, each joined with that status.
std::unique_ptr<TFormAnalise> windowOn(Connections &c, const QStringList &keys, const QString &status);
// The selected branch's settings as the order list caches them; -1 removes the file.
void selectBranchSettings(int branch);
// An order number no other test of the program uses.
int nextOrder();

} // namespace crivex::test
