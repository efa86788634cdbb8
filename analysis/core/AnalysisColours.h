#pragma once

#include "grid/GridModel.h"

#include <QColor>

namespace crivex {

class ClientDataSet;

// Colour rules of the analysis window's grids: plain functions over a row, as the grid model
// asks them. rowNumber is 1-based in the data set's current order.

// The analysis grids' background: the window colour on odd rows, the light 3-D face on even
// ones (the other way round from the order list).
QColor AnalysisRowBackground(int rowNumber);
// Background by parity, the grid's own text colour, white on blue for the highlighted row: the
// rule of GradeTroca, and the first and last steps of the grids that colour more.
CellColors AnalysisCellColours(int rowNumber, const ClientDataSet &dataSet, bool selected);

// Text of an item: red under its list price, blue over it, the grid's own at it.
QColor ItemPriceColour(double unitPrice, double listPrice);
CellColors Grade1GetCellParams(int rowNumber, const ClientDataSet &items, bool selected);
CellColors GradeTrocaGetCellParams(int rowNumber, const ClientDataSet &exchanges, bool selected);

// The Serasa shape: red for a flagged client, green otherwise.
QColor SerasaColour(bool flagged);

} // namespace crivex
