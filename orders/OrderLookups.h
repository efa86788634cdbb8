#pragma once

#include <QString>

namespace crivex {

class TIBDatabase;

// The lookups that turn what the analyst typed into an order of a branch. Each is one scalar
// query on a private copy of the given branch connection; the typed value is always bound as a
// parameter of the statement.

// The number the analyst typed, from its digits. No digit at all is an invalid number, a
// ConversionError in the analyst's words; so is a number beyond 64 bits.
qint64 TypedNumber(const QString &digits);
// The same for an order number, which must fit a 32-bit integer.
qint32 TypedOrderNumber(const QString &digits);

// Whether an order has that number.
bool OrderNumberExists(const TIBDatabase &branch, qint32 orderNumber);
// coddh of the order with that number; "" when there is none.
QString OrderCodeByNumber(const TIBDatabase &branch, qint64 orderNumber);
// cpf_cnpj of the first client with an order of the group (the first 18 characters of
// orderCode); "" when there is none.
QString DocumentByOrderCode(const TIBDatabase &branch, const QString &orderCode);
// cpf_cnpj of the client with that code; "" when there is none.
QString DocumentByClientCode(const TIBDatabase &branch, qint64 clientCode);
// cpf_cnpj of the client of the order with that number; "" when there is none. Used for an
// order without a handheld code, whose group cannot name its client.
QString DocumentByOrderNumber(const TIBDatabase &branch, qint32 orderNumber);
// The group code of the latest order group of the clients whose document has the digits of
// document; "" when there is none or the latest group has no code.
QString LatestOrderCode(const TIBDatabase &branch, const QString &document);
// The same for the number of the latest order; 0 when there is none.
qint32 LatestOrderNumber(const TIBDatabase &branch, const QString &document);

} // namespace crivex
