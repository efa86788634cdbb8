#pragma once

#include <QString>

namespace crivex {

class ClientDataSet;
class TKovaIBQuery;

// Orders the rows the data set holds and moves to its first row. One field name: ascending, or
// descending when asked, through the index definition "IDX_" + the first 26 characters of the
// name. Several names separated by ";": ascending by each in turn, whatever descending says.
// Earlier index definitions are removed. A field that does not exist or cannot be ordered
// shows "Não é possível ordenar por essa coluna: " and the error, and the rows go back to load
// order; nothing is raised.
void SortDataSet(ClientDataSet &dataSet, const QString &fieldNames, bool descending);

// Re-sorts a query by the 1-based positions of its select list: sortKey is one or more positions
// separated by ",", each optionally followed by " desc" (e.g. "2" or "3 desc").
// Web mode (the query's connection goes to the web server): the rows it holds are sorted in
// memory through SortDataSet, the positions turned into field names, descending when " desc"
// occurs anywhere in the key; nothing is sent.
// Direct mode: the statement's clause from its first ORDER BY on is replaced by
// " ORDER BY " + sortKey (or the clause is appended), the text before it put in upper case
// (quoted texts and identifiers keep their letters), the transaction restarted, the parameter
// values given back by position and the query opened again, at its first row.
// Any failure shows "Não é possível ordenar por essa coluna: " and the error; nothing is raised.
void SortQuery(TKovaIBQuery &query, const QString &sortKey);

} // namespace crivex
