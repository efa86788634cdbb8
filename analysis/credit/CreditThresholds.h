#pragma once

#include <QString>

#include <optional>

namespace crivex {

// One threshold of the credit checks as the host's ini holds it: an empty value hides its check;
// a value that is no number shows the check without a verdict.
struct Threshold {
    bool shown = false;
    std::optional<double> value; // none while shown: the ini's text is no number
    QString key;                 // the ini key, for the message of a bad value
};

// The thresholds of the credit checks, keys of the host's ini (section "General"). Keys absent
// from the file are written there with their defaults the first time they are read.
struct CreditThresholds {
    Threshold checkLimit;          // "CreditCheckLimit": 1 compares the exposure with VENDAS_LIMITE
    Threshold maxDaysOverdue;      // "CreditMaxDaysOverdue": the oldest open receivable
    Threshold overdueShareDays;    // "CreditOverdueShareDays": overdue by more than these days...
    Threshold maxOverdueShare;     // "CreditMaxOverdueSharePercent": ...as a share of the open balance
    Threshold maxOrderValue;       // "CreditMaxOrderValue": this order's total
    Threshold maxDaysSincePayment; // "CreditMaxDaysSinceLastPayment"
    Threshold maxReturnedCheques;  // "CreditMaxReturnedCheques": returned cheques still open
    Threshold checkSerasa;         // "CreditCheckSerasa": 1 fails a client flagged in Serasa

    // The days of the share check: 0 when they are hidden or no number.
    int shareDays() const;
};

// The thresholds as the host's ini holds them now (read at every call, as the other settings
// are); absent keys get their defaults, in the file too. A file that cannot be written keeps the
// defaults for this call.
CreditThresholds LoadCreditThresholds();

// A threshold's text as a number: digits with an optional decimal comma or point, never negative.
std::optional<double> ParseThreshold(const QString &text);

} // namespace crivex
