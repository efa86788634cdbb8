#include "analysis/credit/ListChecks.h"

#include "analysis/core/AnalysisSql.h"
#include "analysis/credit/CreditPicture.h"
#include "analysis/credit/CreditSql.h"
#include "analysis/credit/ExposureSql.h"
#include "data/BranchFanOut.h"
#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "grid/TextUtils.h"

namespace crivex {

namespace {

// A statement on the support database, on the load's own transaction; the rows stay in the query
// until the next.
void openOnSupport(TIBDatabase &supportDb, TKovaIBTransaction &transaction, TKovaIBQuery &query, const QString &sql)
{
    if (!transaction.Active()) {
        transaction.setDefaultDatabase(&supportDb);
        transaction.setActive(true);
        query.setDatabase(&supportDb);
        query.setTransaction(&transaction);
    }
    query.Close();
    query.SQL().clear();
    query.SQL().add(sql);
    query.Open();
}

std::optional<QDate> dateOf(const Field &field)
{
    if (field.isNull())
        return std::nullopt;
    return field.asDate();
}

} // namespace

ClientCreditFigures ListCreditFigures::figuresOf(const QString &document, double orderTotal, const QString &branchDb,
                                                 bool orderApproved) const
{
    ClientCreditFigures f;
    const auto client = clients.constFind(document);
    if (client != clients.cend()) {
        f.receivables = client->receivables;
        f.approved = client->approved;
    }
    if (orderApproved)
        f.approved = std::max(0.0, f.approved - orderTotal);
    f.orderTotal = orderTotal;
    const auto limit = limits.constFind(document);
    if (limit != limits.cend())
        f.limit = *limit;
    const auto flagged = flaggedIn.constFind(branchDb);
    f.serasa = flagged != flaggedIn.cend() && flagged->contains(document);
    f.branchesKnown = f.orderKnown = unreachable.isEmpty();
    return f;
}

std::optional<int> ListCreditFigures::failingChecks(const QString &document, double orderTotal, const QString &branchDb,
                                                    bool orderApproved) const
{
    // No branch missing, and a document to find the client by (without one it is never analysed).
    if (!unreachable.isEmpty() || document.isEmpty())
        return std::nullopt;
    return FailingChecks(EvaluateChecks(figuresOf(document, orderTotal, branchDb, orderApproved), thresholds, reference));
}

ListCreditFigures LoadListCreditFigures(TIBDatabase &supportDb, const TIBDatabase &mainDb, const QDate &reference,
                                        const CreditThresholds &thresholds)
{
    ListCreditFigures figures;
    figures.thresholds = thresholds;
    figures.reference = reference;
    QStringList centres;
    std::vector<BranchTarget> branches;
    {
        TKovaIBTransaction transaction;
        TKovaIBQuery query;
        openOnSupport(supportDb, transaction, query, ReturnedChequeCentresSql());
        centres = ReturnedChequeCentres(query);
        openOnSupport(supportDb, transaction, query, ActiveBranchesSql());
        branches = BranchTargets(query, QStringLiteral("NOME"), QStringLiteral("DB"));
        openOnSupport(supportDb, transaction, query, SalesLimitsSql());
        for (query.first(); !query.eof(); query.next())
            figures.limits.insert(query.fields(0).asString(), query.fields(1).asFloat());
    }

    const CreditStatement statement = ClientsFiguresSql(int(centres.size()));
    const CreditDates dates{reference, OverdueSince(reference, thresholds), PaymentBehaviour::windowStart(reference)};
    FanOutOptions options;
    options.keepGoing = true;
    const auto answered = RunOnBranches(branches, mainDb, [&](BranchSession &session) {
        TKovaIBQuery &query = session.prepare({statement.sql});
        statement.bind(query, dates, centres);
        query.Open();
    }, options);

    for (const auto &session : answered) {
        if (!session->failure().isEmpty()) {
            figures.unreachable << session->branch().name;
            continue;
        }
        TKovaIBQuery &rows = session->query();
        QSet<QString> &flagged = figures.flaggedIn[session->branch().database];
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString document = DigitsOnly(rows.fields(0).asString());
            if (rows.fields(1).asString() == QStringLiteral("SIM"))
                flagged.insert(document);
            ReceivableFigures r;
            r.openBalance = rows.fields(2).asFloat();
            r.overdueBeyond = rows.fields(3).asFloat();
            r.oldestOpenDue = dateOf(rows.fields(4));
            r.returnedCheques = rows.fields(5).asInteger();
            r.lastPayment = dateOf(rows.fields(6));
            ListCreditFigures::Client &client = figures.clients[document];
            client.receivables.add(r);
            client.approved += rows.fields(7).asFloat();
        }
    }
    return figures;
}

} // namespace crivex
