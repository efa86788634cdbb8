#pragma once

#include <QString>

namespace crivex {

class TFormAnalise;

// The order's credit sheet, one or two A4 pages as the analysis window shows the order: header,
// client, the checks with their figures, payment behaviour, exposure, the ageing and behaviour
// charts, the items and the order's status, and once decided who decided and why as the orders'
// headers hold it now (read from their branches when the sheet is written; a branch that does not
// answer is named). Written whole or not at all; a failure is an Error naming the file.
void WriteCreditSheet(const TFormAnalise &window, const QString &path);

// "Imprimir": asks where to save the sheet and writes it; a failure is shown.
void PrintCreditSheetAsked(TFormAnalise &window);

} // namespace crivex
