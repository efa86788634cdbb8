#pragma once

#include "analysis/credit/ListChecks.h"

#include <future>

class QLabel;
class QWidget;

namespace crivex {

class TFormPrincipal;

// The column "Verificações" of the order list: how many credit checks each listed order fails,
// as its analysis would count them, from one set-based statement per active branch. Started with
// the list's load on a thread of its own (copies of the window's connections, the branches on
// their workers), so that its statements run while the list's do; filled once the list shows.
// While it is awaited (events let in) the list can be read and sorted, and the analysis entries
// stay off until it is done. A branch that does not answer leaves the column empty and is named
// in the note.
std::future<ListCreditFigures> StartOrderChecks(TFormPrincipal &form);
void FillOrderChecks(TFormPrincipal &form, std::future<ListCreditFigures> figures);
// Started and filled at once.
void FillOrderChecks(TFormPrincipal &form);
// A load that shows no list waits for its checks all the same (events let in), dropping them.
void DropOrderChecks(std::future<ListCreditFigures> &figures);

// The note beside the caption bar's legend: hidden unless a branch did not answer.
QLabel *MakeOrderChecksNote(QWidget *parent);

} // namespace crivex
