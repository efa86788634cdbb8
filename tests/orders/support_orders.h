#pragma once

// Fixtures of the order list tests: the demo of the test program (tests/support/demo), a window
// connected as the plug-in's start connects it, and the orders the list must hold.

#include "platform/dataset/ClientDataSet.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QMap>
#include <QString>
#include <QVariantList>

#include <memory>
#include <tuple>

namespace crivex {
class TFormPrincipal;
}

namespace crivex::test {

// A window whose AIBZEL points at the demo's main database and DBSuporte at its support
// database, both connected; StartOrderList has not run.
std::unique_ptr<TFormPrincipal> ConnectedForm();

// A key of the order list: group code, document digits, representative.
struct OrderKey {
    QString coddh;
    QString document;
    int representative = 0;
    friend bool operator==(const OrderKey &, const OrderKey &) = default;
    friend bool operator<(const OrderKey &a, const OrderKey &b)
    {
        return std::tie(a.coddh, a.document, a.representative) <
               std::tie(b.coddh, b.document, b.representative);
    }
};

enum class ListStatus { Novos, Cancelados, Aptos };

// What the list must hold for one branch database, worked out from the plain order rows:
// the summed total per key (in cents), for orders of the status that are not settled.
QMap<OrderKey, qint64> ExpectedOrders(const QString &database, ListStatus status,
                                      int representative = 0);

// The list a window holds, in cents per key.
QMap<OrderKey, qint64> ListedOrders(ClientDataSet &orders);

// What differs from the window after a failed load: an empty list with its zero totals,
// nothing loading, the filters usable, nothing to analyse. Empty when nothing differs.
QStringList FailedLoadDifferences(TFormPrincipal &form);

// Every field of every row, in the list's order, a line per row.
QStringList EveryRow(ClientDataSet &list);

// One line per key, "coddh|document|representative=cents", for comparisons that print the
// first difference.
QStringList Lines(const QMap<OrderKey, qint64> &orders);

} // namespace crivex::test
