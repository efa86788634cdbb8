#pragma once

// Fixtures of the order list tests: one demo with two branches per test program (made on first
// use in a temporary folder, the host folder and ini pointed at it), a look into its databases
// that does not go through the window's components, and a window connected as the plug-in's
// start connects it.

#include "platform/ClientDataSet.h"
#include "tools/DemoData.h"

#include <QMap>
#include <QString>
#include <QVariantList>

#include <memory>
#include <tuple>

namespace crivex {
class TFormPrincipal;
}

namespace crivex::test {

inline const QString demoUser = QStringLiteral("SYSDBA");
// The embedded engine checks no password; it only has to reach the connections.
inline const QString demoPassword = QStringLiteral("senha-de-teste");

// The demo of this test program; made once, at the first call.
const demo::DemoResult &Demo();

// Rewrites the section "General" of the demo's ini: the demo's own keys, with StoreDefault set
// to the value given, or left out when it is null.
void WriteDemoIni(const QString &storeDefault);

// Rows and statements on a database of the demo, on an attachment of their own.
std::unique_ptr<ClientDataSet> Rows(const QString &database, const QString &sql,
                                    const QVariantList &params = {});
void Execute(const QString &database, const QString &sql, const QVariantList &params = {});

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

// One line per key, "coddh|document|representative=cents", for comparisons that print the
// first difference.
QStringList Lines(const QMap<OrderKey, qint64> &orders);

} // namespace crivex::test
