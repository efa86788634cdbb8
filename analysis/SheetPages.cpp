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
#include <optional>

namespace crivex {

namespace {

// A stretch of the document, top to bottom, that a page's end must not cut.
struct Span {
    double top;
    double bottom;
};

// A table's title rows, drawn again at the top of each page its other rows go on to.
struct Head {
    Span region; // the title rows with their padding
    double bodyTop;
    double bottom;
};

struct Flow {
    std::vector<Span> spans;
    std::vector<Head> heads;
    double bottom = 0; // of the last line, with the document's margin
};

// Far more than a sheet's pages, well inside the layout's fixed-point range.
constexpr double TallPage = 4e6;

struct Page {
    double start;
    double end;
    const Head *head; // drawn above, or none
};

Flow unbreakable(QTextDocument &document)
{
    const QAbstractTextDocumentLayout &layout = *document.documentLayout();
    // Laid out whole first: a block not yet laid out has no lines.
    document.size();
    Flow flow;
    std::vector<Span> &spans = flow.spans;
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
    for (const Span &span : spans)
        flow.bottom = std::max(flow.bottom, span.bottom + document.documentMargin());
    // The rows come by table, in order: a table's title rows and the row after them stay on one
    // page, and are drawn again on the pages the table goes on to.
    for (auto at = rows.begin(); at != rows.end();) {
        const QTextTable *table = at->first.first;
        const int titles = table->format().headerRowCount();
        Span head = at->second;
        std::optional<Span> body;
        double bottom = head.bottom;
        for (; at != rows.end() && at->first.first == table; ++at) {
            if (at->first.second < titles)
                head = {std::min(head.top, at->second.top), std::max(head.bottom, at->second.bottom)};
            else if (!body)
                body = at->second;
            bottom = std::max(bottom, at->second.bottom);
        }
        if (titles <= 0 || !body)
            continue;
        spans.push_back({head.top, body->bottom});
        const double padding = std::max(0.0, body->top - head.bottom) / 2;
        flow.heads.push_back({{head.top - padding, head.bottom + padding}, body->top - padding, bottom});
    }
    return flow;
}

double height(const Span &span)
{
    return span.bottom - span.top;
}

std::vector<Page> pages(const Flow &flow, double documentHeight, double pageHeight)
{
    std::vector<Page> pages;
    double start = 0;
    while (start < documentHeight) {
        const Head *head = nullptr;
        for (const Head &h : flow.heads)
            if (start >= h.bodyTop && start < h.bottom)
                head = &h;
        const double room = pageHeight - (head ? height(head->region) : 0);
        double end = start + room;
        if (end >= documentHeight) {
            pages.push_back({start, documentHeight, head});
            break;
        }
        // Up to the top of whatever the foot would cut, until nothing is cut; what no page can
        // hold whole is cut where the page ends.
        bool moved = false;
        for (bool again = true; again;) {
            again = false;
            for (const Span &span : flow.spans) {
                if (span.top < end && span.bottom > end && span.top > start && height(span) <= room) {
                    end = span.top;
                    again = moved = true;
                }
            }
        }
        // Between what ends this page and what starts the next, so neither loses its edge (a
        // row's padding and background).
        if (moved) {
            double above = start;
            for (const Span &span : flow.spans)
                if (span.bottom <= end)
                    above = std::max(above, span.bottom);
            if (above > start)
                end = (above + end) / 2;
        }
        pages.push_back({start, end, head});
        start = end;
    }
    return pages;
}

// The document's stretch from top to bottom drawn from the painter's origin down.
void drawStretch(QTextDocument &document, QPainter &painter, double top, double bottom)
{
    // A line is drawn wherever its block meets the clip, clipped to nothing outside it: the clip
    // stays clear of the lines at the stretch's ends.
    constexpr double clear = 0.5;
    painter.save();
    painter.translate(0, -top);
    document.drawContents(&painter, QRectF(0, top + clear, document.pageSize().width(), bottom - top - 2 * clear));
    painter.restore();
}

} // namespace

void PrintInPages(QTextDocument &document, QPagedPaintDevice &device, const QString &path)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw FileWriteError(path, QStringLiteral("o PDF não pôde ser iniciado"));
    document.documentLayout()->setPaintDevice(&device);
    // Laid out as one page as wide as the device's and taller than any sheet, which this breaks
    // into the device's pages. (Without a page height, Qt draws a table with title rows as if
    // broken into pages of no height.)
    document.setPageSize(QSizeF(device.width(), TallPage));
    QFont footFont = document.defaultFont();
    footFont.setPointSizeF(footFont.pointSizeF() * 0.85);
    const QFontMetricsF foot(footFont, &device);
    const double footHeight = foot.height() * 2;
    const Flow flow = unbreakable(document);
    const std::vector<Page> sheet = pages(flow, flow.bottom, device.height() - footHeight);
    for (size_t page = 0; page < sheet.size(); ++page) {
        if (page > 0 && !device.newPage())
            throw FileWriteError(path, QStringLiteral("a página %1 não pôde ser começada").arg(page + 1));
        const Page &p = sheet[page];
        painter.save();
        if (p.head) {
            drawStretch(document, painter, p.head->region.top, p.head->region.bottom);
            painter.translate(0, height(p.head->region));
        }
        drawStretch(document, painter, p.start, p.end);
        painter.restore();
        painter.setFont(footFont);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(0, device.height() - footHeight, device.width(), footHeight),
                         Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Página %1 de %2").arg(page + 1).arg(sheet.size()));
    }
    if (!painter.end())
        throw FileWriteError(path, QStringLiteral("o PDF não pôde ser terminado"));
}

} // namespace crivex
