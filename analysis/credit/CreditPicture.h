#pragma once

#include "analysis/credit/CreditChecks.h"
#include "analysis/credit/CreditThresholds.h"
#include "analysis/credit/Exposure.h"
#include "analysis/credit/PaymentBehaviour.h"

#include <QStringList>

namespace crivex {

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

// Loads the picture of the context's client with the ini's thresholds: the exposure panel's
// statements, the checks' figures and the payment behaviour in one session per branch, every
// branch at once with bound parameters. A branch that does not answer is named in
// exposure.unreachable, and the figures then say they are incomplete.
CreditPicture LoadCreditPicture(const AnalysisContext &context, const CreditThresholds &thresholds);

} // namespace crivex
