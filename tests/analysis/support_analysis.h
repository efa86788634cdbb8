#pragma once

// What the analysis window tests share: the order list's connections on the demo and a window
// as set-up leaves it, without a header.

#include "analysis/UAnalisePedido.h"
#include "data/KovaIBDatabase.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace crivex::test {

// The order list's three connections as the analysis borrows them: the main and support
// databases, and DB1 pointed at the order's branch.
struct Connections {
    TKovaIBDatabase support;
    TKovaIBDatabase main;
    TKovaIBDatabase order;

    explicit Connections(const QString &orderBranch = Demo().branches[0].database);
};

// A window whose branch list is loaded, as set-up leaves it, without a header.
std::unique_ptr<TFormAnalise> bareWindow(Connections &c);

// An active register row of the support database whose database does not exist, for as long
// as it lives: the branch a cross-branch load must name.
class UnreachableBranch {
public:
    UnreachableBranch(int code, const QString &name);
    ~UnreachableBranch();
    UnreachableBranch(const UnreachableBranch &) = delete;
    UnreachableBranch &operator=(const UnreachableBranch &) = delete;

private:
    int code_;
};

// The texts of a field in every row, in the data set's order; the data set ends on its first row.
QStringList columnOf(ClientDataSet &data, const QString &field);

} // namespace crivex::test
