#pragma once

#include <QHash>
#include <QString>

namespace crivex {

class ClientDataSet;

// The cost-centre names of the receivables: the name of every cost centre under the
// receivables root, read from the support database at the first receivables load and kept for
// the library's life.
class CostCentreNames {
public:
    // Whether the list was read in this library's life.
    static bool exists();
    // Code (case-folded) to name.
    using Names = QHash<QString, QString>;
    // The list from the rows of an opened cost-centre query (CODIGO, DESCRICAO), in row order;
    // the first row of a code (letter case ignored) gives its name. Touches nothing else, so any
    // thread may read the rows it fetched.
    static Names read(ClientDataSet &rows);
    // Keeps the list for the library's life; on the window's thread.
    static void create(Names list);
    // The name of the code, letter case ignored, or the code itself when the list has no name
    // (or an empty one) for it.
    static QString nameOf(const QString &code);
};

} // namespace crivex
