#pragma once

#include <QString>

namespace crivex {

struct BranchAccess;
class TIBDatabase;

// What set-up reads about the order and its client, apart from the pages: the header row, the
// load and lot, the balance and the lost documents; and the Serasa flag written back at the end.

// Opens Qry_Geral on the order header with its client: by handheld code when there is one, by
// number for an old order (the number wins when both apply). An Error when there is no header:
// without it there is nothing to analyse, and the statements after it would read a client that
// is not there.
void OpenOrderHeader(const BranchAccess &access, const QString &codDH, qint32 orderNo);
// "CARREGAMENTO / NUMERO" of the first row of a lot statement (LotByOrderNumberSql, LotByGroupSql).
QString ReadLot(const BranchAccess &access, const QString &sql);
// The client page's "Saldo: " and "Doc. Perd: " lines, from the order's branch.
QString BalanceText(const TIBDatabase &orderDb, int clientCode);
QString LostDocumentsText(const TIBDatabase &orderDb, int clientCode);
// The Serasa flag to every registration of the document in every branch of the branch list, one
// transaction per branch.
void WriteSerasaToBranches(const BranchAccess &access, const TIBDatabase &credentials, const QString &serasa,
                           const QString &cpfCnpj);

} // namespace crivex
