#pragma once

// The demo of a test program: two branches made on first use in a temporary folder, with the
// host folder and ini pointed at it and the Brazilian locale set, and a look into its databases
// that does not go through the system's components. For the window and program tests.

#include "platform/dataset/ClientDataSet.h"
#include "tools/DemoData.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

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

// A branch of a branch list made by a test.
struct DemoBranch {
    QString name;
    QString database;
};

// The demo's branches again and again up to count; each further round names them "<name>-<round>"
// and spells the file's path another way, so that every branch tells its rows apart.
QList<DemoBranch> RepeatedDemoBranches(int count);
// Replaces the process-wide branch list by these (NOME, DB, analisar_pedido "SIM").
void UseBranchList(const QList<DemoBranch> &branches);

} // namespace crivex::test
