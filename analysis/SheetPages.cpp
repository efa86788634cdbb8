#include "analysis/SheetPages.h"

#include "platform/system/PartialFile.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cstdint>
#include <map>

namespace crivex {

namespace {

// A stretch of the document, top to bottom, that a page's end must not cut.
struct Span {
    double top;
    double bottom;
};

std::vector<Span> unbreakable(QTextDocument &document)
{
    const QAbstractTextDocumentLayout &layout = *document.documentLayout();
    // Laid out whole first: a block not yet laid out has no lines.
    document.size();
    std::vector<Span> spans;
    std::map<std::pair<const QTextTable *, int>, Span> rows;
    // A heading's span grows over the first line after it.
    constexpr size_t None = SIZE_MAX;
    size_t heading = None;
    const auto follows = [&spans, &heading](const Span &next) {
        if (heading != None)
            spans[heading].bottom = std::max(spans[heading].bottom, next.bottom);
        heading = None;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        if (!block.isVisible() || !lines || lines->lineCount() == 0)
            continue;
        // The block's rectangle starts where its layout is placed, which its lines are relative to.
        const double origin = layout.blockBoundingRect(block).top();
        const QTextCursor cursor(block);
        const QTextTable *table = cursor.currentTable();
        const int row = table ? table->cellAt(cursor).row() : -1;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const Span span{origin + line.y(), origin + line.y() + line.height()};
            follows(span);
            // The lines in a table too: a row cut for being taller than a page is cut between
            // two of them. Each row from the top of its cells' highest line to the foot of their
            // lowest.
            spans.push_back(span);
            if (table) {
                const auto [kept, added] = rows.try_emplace(std::make_pair(table, row), span);
                kept->second.top = std::min(kept->second.top, span.top);
                kept->second.bottom = std::max(kept->second.bottom, span.bottom);
            }
        }
        if (block.blockFormat().headingLevel() > 0)
            heading = spans.size() - 1;
    }
    for (const auto &row : rows)
        spans.push_back(row.second);
    return spans;
}

} // namespace

std::vector<double> PageEnds(QTextDocument &document, double pageHeight)
{
    const std::vector<Span> spans = unbreakable(document);
    const double height = document.size().height();
    std::vector<double> ends;
    double start = 0;
    while (start < height) {
        double end = start + pageHeight;
        if (end >= height) {
            ends.push_back(height);
            break;
        }
        // Up to the top of whatever the foot would cut, until nothing is cut; what no page can
        // hold whole is cut where the page ends.
        bool moved = false;
        for (bool again = true; again;) {
            again = false;
            for (const Span &span : spans) {
                if (span.top < end && span.bottom > end && span.top > start && span.bottom - span.top <= pageHeight) {
                    end = span.top;
                    again = moved = true;
                }
            }
        }
        // Between what ends this page and what starts the next, so neither loses its edge (a
        // row's padding and background).
        if (moved) {
            double above = start;
            for (const Span &span : spans)
                if (span.bottom <= end)
                    above = std::max(above, span.bottom);
            if (above > start)
                end = (above + end) / 2;
        }
        ends.push_back(end);
        start = end;
    }
    return ends;
}

void PrintInPages(QTextDocument &document, QPagedPaintDevice &device, const QString &path)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw FileWriteError(path, QStringLiteral("o PDF não pôde ser iniciado"));
    document.documentLayout()->setPaintDevice(&device);
    document.setTextWidth(device.width());
    QFont footFont = document.defaultFont();
    footFont.setPointSizeF(footFont.pointSizeF() * 0.85);
    const QFontMetricsF foot(footFont, &device);
    const double footHeight = foot.height() * 2;
    const std::vector<double> ends = PageEnds(document, device.height() - footHeight);
    // A line is drawn on every page whose clip it touches, clipped to nothing where it does not
    // show but its text still in the page's: the clip stays clear of the lines at a page's ends.
    constexpr double clear = 0.5;
    double start = 0;
    for (size_t page = 0; page < ends.size(); ++page) {
        if (page > 0 && !device.newPage())
            throw FileWriteError(path, QStringLiteral("a página %1 não pôde ser começada").arg(page + 1));
        painter.save();
        painter.translate(0, -start);
        document.drawContents(&painter, QRectF(0, start + clear, device.width(), ends[page] - start - 2 * clear));
        painter.restore();
        painter.setFont(footFont);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(0, device.height() - footHeight, device.width(), footHeight),
                         Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Página %1 de %2").arg(page + 1).arg(ends.size()));
        start = ends[page];
    }
    if (!painter.end())
        throw FileWriteError(path, QStringLiteral("o PDF não pôde ser terminado"));
}

} // namespace crivex
