#pragma once

#include <QDate>

#include <array>
#include <optional>

namespace crivex {

// The receivables due in one calendar month, summed over the branches.
struct BehaviourMonth {
    QDate month;            // its first day
    double amount = 0;      // what fell due (valor)
    double amountDays = 0;  // the amounts times their days in arrears
    double onTime = 0;      // what was settled by its due date

    // The average days in arrears weighted by amount; none for a month where nothing fell due.
    std::optional<double> weightedDays() const;
};

// How the client paid in the last twelve calendar months up to the reference date (the months
// of the due dates), across the active branches.
struct PaymentBehaviour {
    static constexpr int Months = 12;

    QDate reference;
    std::array<BehaviourMonth, Months> months{}; // oldest first, the reference's month last
    double issued = 0;      // receivables issued in the twelve months (the sales on credit)
    double openBalance = 0; // what is open today
    std::optional<QDate> lastPayment;
    double lastPaymentAmount = 0; // what was settled on that day
    bool complete = true;   // every branch answered; the figures are not shown otherwise

    // The first day of the twelve months ending with the reference date's month.
    static QDate windowStart(const QDate &reference);
    // Months set out from the reference date, nothing summed yet.
    explicit PaymentBehaviour(const QDate &referenceDate = {});
    // The month of a due date, or none when it lies outside the twelve.
    BehaviourMonth *monthOf(int year, int month);

    std::optional<double> weightedDays() const;
    // The share (0 to 100) of what fell due that was settled by its due date.
    std::optional<double> onTimeShare() const;
    // Days sales outstanding: the open balance against the twelve months' sales, in days.
    std::optional<double> daysSalesOutstanding() const;
};

} // namespace crivex
