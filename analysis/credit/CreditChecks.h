#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace crivex {

struct CreditThresholds;

// The client's receivables of one or more branches as the credit checks read them.
struct ReceivableFigures {
    double openBalance = 0;               // what is still open (valor - valor_baixado)
    double overdueBeyond = 0;             // of it, due before the share check's first day
    std::optional<QDate> oldestOpenDue;   // the earliest due date of an open receivable
    std::optional<QDate> lastPayment;     // the latest DATA_BAIXA of a settled receivable
    int returnedCheques = 0;              // open receivables marked as returned cheques

    // Another branch's figures of the same client.
    void add(const ReceivableFigures &other);
};

// Everything the checks of one order compare, across the active branches.
struct ClientCreditFigures {
    ReceivableFigures receivables;
    double approved = 0;        // approved orders not yet settled, this order's own left out
    double orderTotal = 0;      // this order
    std::optional<double> limit; // VENDAS_LIMITE; none without one
    bool serasa = false;        // the client's Serasa flag, as the window shows it
    // Whether every branch answered (the receivables and approved orders), and every branch
    // holding this order did.
    bool branchesKnown = true;
    bool orderKnown = true;

    double exposure() const { return receivables.openBalance + approved + orderTotal; }
};

enum class CheckKind { Limit, OldestOverdue, OverdueShare, OrderValue, LastPayment, ReturnedCheques, Serasa };

// Pass and Fail are verdicts; NoVerdict has a figure but nothing to hold it against (no limit
// registered, no payment ever, a threshold that is no number); Unknown lacks the figure (a
// branch did not answer) and is never a pass.
enum class CheckState { Pass, Fail, NoVerdict, Unknown };

struct CreditCheck {
    CheckKind kind;
    CheckState state;
    QString title;     // "Exposição x limite"
    QString figure;    // the client's figure, "—" when unknown
    QString threshold; // the maximum it is held against
};

// The shown checks, in their fixed order; a check whose threshold is empty is left out. The
// reference date is the one the window counts overdue by.
std::vector<CreditCheck> EvaluateChecks(const ClientCreditFigures &figures, const CreditThresholds &thresholds,
                                        const QDate &reference);
int FailingChecks(const std::vector<CreditCheck> &checks);
// The same count without making the checks' texts (for many orders at once).
int FailingChecks(const ClientCreditFigures &figures, const CreditThresholds &thresholds, const QDate &reference);

// The whole days from one date to the next (negative when the second is earlier).
int DaysBetween(const QDate &from, const QDate &to);

} // namespace crivex
