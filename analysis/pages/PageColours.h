#pragma once

#include "grid/GridModel.h"

#include <QDate>

namespace crivex {

class ClientDataSet;

// Colour rules of the receivables and history grids, over a row of their data sets; rowNumber is
// 1-based in the current order. Background and highlight as every analysis grid has them.

// A receivable's text: blue when settled or not yet due on referenceDate, red when still open
// and due before it.
QColor ReceivableColour(bool settled, const QDate &dueDate, const QDate &referenceDate);
CellColors Grade2GetCellParams(int rowNumber, const ClientDataSet &receivables, bool selected,
                               const QDate &referenceDate);
// An order of the history: red when settled, blue when open.
CellColors Grade3GetCellParams(int rowNumber, const ClientDataSet &orders, bool selected);
// A past decision: red when the order was refused, blue when approved.
CellColors PastDecisionCellParams(int rowNumber, const ClientDataSet &decisions, bool selected);

} // namespace crivex
