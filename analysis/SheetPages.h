#pragma once

#include <QString>

#include <vector>

class QPagedPaintDevice;
class QTextDocument;

namespace crivex {

// Where the pages of a document laid out for a device end, from the top of its text, for pages of
// that height: a page never ends inside a line of text (nor an inline object), a table row
// (every cell's lines stay with the row) or between a heading and the line that follows it. What
// cannot be kept whole on any page (a row taller than the page) is cut at the page's foot.
std::vector<double> PageEnds(QTextDocument &document, double pageHeight);

// The document on the device's pages, laid out at its resolution and the width of its page,
// broken where PageEnds says, each page with "Página N de M" at its foot. An Error naming path
// when the device cannot be painted on.
void PrintInPages(QTextDocument &document, QPagedPaintDevice &device, const QString &path);

} // namespace crivex
