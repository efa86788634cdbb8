#pragma once

class QLabel;
class QWidget;

namespace crivex {

class TFormPrincipal;

// The column "Verificações" of the order list: how many credit checks each listed order fails,
// as its analysis would count them, from one set-based statement per active branch. Run once the
// list shows; while it runs (events let in) the list can be read and sorted, and the analysis
// entries stay off until it is done. A branch that does not answer leaves the column empty and
// is named in the note.
void FillOrderChecks(TFormPrincipal &form);

// The note beside the caption bar's legend: hidden unless a branch did not answer.
QLabel *MakeOrderChecksNote(QWidget *parent);

} // namespace crivex
