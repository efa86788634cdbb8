#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace crivex {

class TKovaIBQuery;

// The values the credit statements take. Every value is bound under each name it has in a
// statement (a name stands for one use only).
struct CreditDates {
    QDate reference;    // what counts as overdue
    QDate overdueSince; // due before it: overdue by more than the share check's days
    QDate windowStart;  // the first day of the payment behaviour's twelve months
};

// A statement with the names of its values.
struct CreditStatement {
    QString sql;
    QStringList references, overdueSince, windowStarts, chequeCentres;

    // Binds the dates and the cost centres of returned cheques to every name; :xcliente, when
    // the statement has it, is the caller's.
    void bind(TKovaIBQuery &query, const CreditDates &dates, const QStringList &centres) const;
};

// The codes of the cost centres (support database) whose name marks a returned cheque, joined
// by "|".
QString ReturnedChequeCentresSql();

// The client's receivables of a branch in one row (:xcliente): open balance, open and overdue
// before overdueSince, the earliest due date of an open one, the open returned cheques (a cost
// centre of centres, or a history that says so), the latest payment date, and what was issued
// from the window's start to the reference date.
CreditStatement ClientReceivableFiguresSql(int chequeCentres);
// The date and sum of the client's latest payments in a branch (:xcliente, :xcliente2): no row
// without a settled receivable.
QString LastPaymentSql();
// The client's receivables due from the window's start to the reference date, per month of their
// due date (year, month): amount, amount times the days in arrears (settled: paid date minus
// due date; open: the reference date minus due date; never below 0) and the amount settled by
// its due date (:xcliente).
CreditStatement BehaviourMonthsSql();

// The order list's figures of every client of a branch with receivables, approved orders not
// yet settled or the Serasa flag, one row each: CPF_CNPJ, SERASA, the first five figures of
// ClientReceivableFiguresSql, APROVADOS.
CreditStatement ClientsFiguresSql(int chequeCentres);

} // namespace crivex
