#pragma once

#include "grid/GridModel.h"

namespace crivex {

class ClientDataSet;

// The colours of a row of the order list, each rule over the ones before: parity background;
// white on green for an order of an incomplete handheld batch (LOTE_COMPLETO "NÃO"); red text
// for a client whose registration must be checked (FLAG above 0); white on pure blue for the
// highlighted row. rowNumber is 1-based in the list's current order.
CellColors GradeGetCellParams(int rowNumber, const ClientDataSet &orders, bool selected);

// The green of incomplete batches and the red of flagged clients (also the legend's colour).
QColor IncompleteBatchColour();
QColor CheckRegistrationColour();

} // namespace crivex
