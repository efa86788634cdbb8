#pragma once

#include "analysis/credit/CreditChecks.h"
#include "analysis/credit/CreditThresholds.h"
#include "analysis/credit/Exposure.h"
#include "analysis/credit/PaymentBehaviour.h"

#include "data/BranchFanOut.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace crivex {

class TIBDatabase;
class TKovaIBQuery;
struct AnalysisContext;

// The client's credit at a glance, as plain data: the exposure with its ageing, what the checks
// compare and how the client paid, from one load of every active branch at once. Whoever shows
// or prints it evaluates the checks with the thresholds it was loaded with and the Serasa flag
// the window shows.
struct CreditPicture {
    CreditThresholds thresholds;
    QDate reference;
    Exposure exposure;
    ClientCreditFigures figures; // serasa false: the caller sets the window's flag
    PaymentBehaviour behaviour;

    std::vector<CreditCheck> checks(bool serasa) const;
};

// The first day of the share check's overdue period (the reference date when the check has no
// days).
QDate OverdueSince(const QDate &reference, const CreditThresholds &thresholds);
// The cost centres whose name marks a returned cheque, from an opened ReturnedChequeCentresSql.
QStringList ReturnedChequeCentres(TKovaIBQuery &opened);

// What the picture reads from the support database before it asks the branches: the client's
// sales limit, the returned cheques' cost centres and the active branches of the register.
struct CreditSupport {
    std::optional<double> limit;
    QStringList centres;
    std::vector<BranchTarget> branches;
};
// Read on the window's own support connection.
CreditSupport ReadCreditSupport(const AnalysisContext &context);
// Read on a private connection of the support component (the window's shared support attachment
// when it has them), from any thread; document is the digits of the client's document.
CreditSupport ReadCreditSupport(const TIBDatabase &support, const QString &document);

// Loads the picture of the context's client with the ini's thresholds: the exposure panel's
// statements, the checks' figures and the payment behaviour in one session per branch, every
// branch at once with bound parameters. A branch that does not answer is named in
// exposure.unreachable, and the figures then say they are incomplete.
CreditPicture LoadCreditPicture(const AnalysisContext &context, const CreditThresholds &thresholds);
// The same with the support's part read already.
CreditPicture LoadCreditPicture(const AnalysisContext &context, const CreditThresholds &thresholds,
                                const CreditSupport &support);

} // namespace crivex
