#pragma once

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace crivex {

class ClientDataSet;
class ClientCodes;
class SharedAttachments;

// The window's own branch connection with the general-purpose queries on it: what a page
// loader re-points at one branch after another.
struct BranchAccess {
    TKovaIBDatabase &DB1;
    TKovaIBTransaction &Tr_Geral;
    TKovaIBQuery &Qry_Geral;
    TKovaIBTransaction &Tr_Geral2;
    TKovaIBQuery &Qry_Geral2;

    // Points DB1 at the branch with the credentials' parameter list, and Qry_Geral and
    // Tr_Geral at DB1.
    void connectBranch(const QString &branchDb, const TIBDatabase &credentials,
                       const QString &branchName = {}) const;
    // Restarts Tr_Geral and gives the closed Qry_Geral the statement; the caller sets its
    // parameters and opens it.
    TKovaIBQuery &prepareGeral(const QString &sql) const;
};

// What the pages of the analysis window load from: the window's three borrowed connections, its
// own branch access, the client as the header shows it and the values kept at set-up. Built by
// the window for each load; it refers to the window's members and lives no longer than a load.
struct AnalysisContext {
    TKovaIBDatabase *SupportDb;
    TKovaIBDatabase *MainDb;
    TKovaIBDatabase *OrderDb;
    BranchAccess branch;
    // The digits of the client's document as the header shows it (LCnpj): how the pages find the
    // client in every branch.
    QString CpfCnpj;
    // The host's current date at set-up (what counts as overdue); the zero date without it.
    QDateTime ReferenceDate;
    // The order keys of the window (order number, "|", branch database); only ever grows.
    QStringList &OrderKeys;
    // The attachments the window's loads share, one per database; MainDb has them too.
    std::shared_ptr<SharedAttachments> attachments{};
    // For the window's first loads: the client's code in each branch, found once for all of them.
    std::shared_ptr<ClientCodes> clientCodes{};

    // The process-wide branch list (NOME, DB, analisar_pedido) the window loaded at set-up, held
    // so that it outlives a replacement while a load lets events in.
    static std::shared_ptr<ClientDataSet> branches();
    // The client's code in the branch DB1 points at, 0 when absent.
    int findClientInBranch(const QString &document) const;
};

// The code of the client whose document has the digits of document, in the branch the component
// is connected to; 0 when none. With several matches the first row the database returns.
int FindClientInBranch(const TIBDatabase &branchDb, const QString &document);

} // namespace crivex
