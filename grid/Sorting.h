#pragma once

#include <QString>

namespace crivex {

class ClientDataSet;

// Orders the rows the data set holds and moves to its first row. One field name: ascending, or
// descending when asked, through the index definition "IDX_" + the first 26 characters of the
// name. Several names separated by ";": ascending by each in turn, whatever descending says.
// Earlier index definitions are removed. A field that does not exist or cannot be ordered
// shows "Não é possível ordenar por essa coluna: " and the error, and the rows go back to load
// order; nothing is raised.
void SortDataSet(ClientDataSet &dataSet, const QString &fieldNames, bool descending);

// Re-sorting a query by column positions (SortQuery) belongs here too; it comes with the query
// component.

} // namespace crivex
