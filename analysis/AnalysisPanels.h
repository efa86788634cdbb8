#pragma once

#include "analysis/UAnalisePedido.h"

class QLabel;
class QWidget;

namespace crivex {

class ClientDataSet;
struct ItemTotals;

// The window's frames around its pages, filling in the window's Ui: the order header above the
// pages, the totals with the decision buttons below them, and the wait panel over them.

// PCabecalho: order, date, seller, client, type, payment forms and the lot label, which reports
// its clicks to the window's event filter.
QWidget *BuildHeaderPanel(TFormAnalise &form, TFormAnalise::Ui &ui);
// PTotais: the totals by price class, the list-price and the order totals, then "Apto",
// "Não Apto" and "Fechar".
QWidget *BuildTotalsPanel(QWidget *owner, TFormAnalise::Ui &ui);
// PAguarde1, hidden until a page load shows it.
QLabel *MakeWaitPanel(QWidget *owner);

// The header row (Qry_Geral after OpenOrderHeader) into the header labels, the client page and
// the order's notes. An order without handheld code is shown by its number.
void ShowOrderHeader(const TFormAnalise::Ui &ui, const ClientDataSet &header, qint32 orderNo);
void ShowItemTotals(const TFormAnalise::Ui &ui, const ItemTotals &totals);

} // namespace crivex
