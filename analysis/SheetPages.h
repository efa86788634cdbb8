#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace crivex {

// The document on the device's pages, laid out at its resolution and the width of its page, each
// page with "Página N de M" at its foot. A page never ends inside a line of text (nor an inline
// object), a table row (every cell's lines stay with the row) or between a heading and the line
// after it, nor after a table's title rows (<thead>), which are drawn again at the top of every
// page the table goes on to. What no page can hold whole (a row taller than a page) is cut
// between its lines. An Error naming path when the device cannot be painted on.
void PrintInPages(QTextDocument &document, QPagedPaintDevice &device, const QString &path);

} // namespace crivex
