#pragma once

#include "platform/firebird/SqlText.h"

#include <QString>

namespace crivex {

// The statements of the analysis window's set-up, its items and its write-back, each as the
// system has always sent it. Values that enter a text are numbers, or go through the one
// quoting helper.

// The statements by order group compare the group's code with its orders' codes through a
// PatternMatch of the code followed by "%" (MatchPattern): its keyword goes into the text, its
// operand is the parameter's value.

// The order header with its client, by handheld code (parameter :xcoddh).
QString HandheldHeaderSql(const PatternMatch &group);
// The same 26 columns for an order without handheld code (parameter :xpedido); PGTO is "-".
QString OldOrderHeaderSql();
// The load and lot (CARREGAMENTO, NUMERO) of an order, by its number or by its group code.
QString LotByOrderNumberSql(qint32 orderNo);
QString LotByGroupSql(const QString &codDH);
// What the client paid minus what it was charged.
QString BalanceSql(int clientCode);
// What is still open on the client's documents written off as lost.
QString LostDocumentsSql(int clientCode);
// The Serasa flag of every registration of the document in a branch.
QString SerasaUpdateSql(const QString &serasa, const QString &cpfCnpj);
// The client's code in a branch, by the digits of its document.
QString FindClientSql(const QString &document);
// The items of every order of a group (parameter :xCODDH), each with its order header's status
// (STATUS_PEDIDO): what a decision expects to find when it writes that order.
QString OrderItemsSql(const PatternMatch &group);
// The exchanges whose handheld code begins an order of the group (parameter :xcoddh).
QString ExchangesSql(const PatternMatch &group);

// The branches of the branch register that are in use (nome, db).
QString ActiveBranchesSql();

} // namespace crivex
