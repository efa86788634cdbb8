#pragma once

#include <QString>
#include <QStringList>

namespace crivex {

// The statements of the receivables, history, cancellations and returns pages, each as the
// system has always sent it. A client's code enters them as "0" and the digits of a code the
// database gave; texts go through the one quoting helper.

// The client's code as the statements carry it: "0" followed by its decimal digits.
QString ClientCodeText(int clientCode);

// The cost centres under the receivables root of the support database's configuration.
QStringList CostCentresSql();
// The client's receivables in a branch whose baixado is the text given ("SIM" or "NÃO").
QString ReceivablesSql(const QString &baixado, int clientCode);
// The payment and collection records of one receivable (:xcliente, :xdocumento).
QString PaymentsSql();

// The FROM and WHERE part the history and the payment-form totals share: the client's orders
// from the server's current date minus periodDays on.
QString HistoryFilterSql(qint64 periodDays, int clientCode);
// The history rows of a branch: one per order, with its total.
QStringList HistorySql(const QString &filter);
// The history rows with, when asked for, each order's load and lot as "carregamento / numero"
// (CARREGAMENTO: the first lot row the branch gives for the order) and the payment text that
// carries the largest total among the handheld orders whose code begins with the row's CODDH
// (PGTO: none for an order without handheld code). Each is what a one-shot query per row would
// read, read here by the branch's one statement for all its rows.
QStringList HistoryWithLookupsSql(const QString &filter, bool lots, bool payments);
// The totals of the items of the filter's orders paid in each form ('1' to '4'), one column each
// in that order: each what the statement of its form alone sums, in one statement.
QString PaymentFormTotalsSql(const QString &filter);

// The client's handheld orders marked for exclusion, by group and representative.
QStringList CancellationsSql(int clientCode);
// The client's returned item lines.
QString ReturnsSql(int clientCode);

} // namespace crivex
