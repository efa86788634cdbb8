/*
 * Carries the window's ageing and behaviour charts into a printed text document. The constructor
 * copies each visible chart into a scene of its own, or keeps the note shown in its place. html()
 * then gives a marked image or a note for the sheet's text, and install() turns the marks in the
 * finished document into text objects. From there the document's layout calls intrinsicSize() and
 * drawObject(), so this object must outlive the document's last layout or print.
 */
#include "analysis/SheetCharts.h"

#include "analysis/credit/AgeingChart.h"
#include "analysis/credit/BehaviourPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QValueAxis>

namespace crivex {

namespace {

// Both numbers start from the ranges Qt reserves for applications, so they can't clash with its
// own object types and properties.
const int ChartObject = QTextFormat::UserObject + 1;
const int ChartIndex = QTextFormat::UserProperty + 1;
// Written by html() and searched for by install(), with the chart's index right after it.
const QString MarkPrefix = QStringLiteral("crivex-grafico:");

// The charts are laid out in units of 1/96 inch with fonts sized in those units, so that what
// fits in the layout is what the page shows, whatever the screen's resolution; drawn, they are
// scaled to the page's.
constexpr double SceneDpi = 96;
// At 96 units per inch this is 7.5 * 96 / 72 = 10 pixels, the size sheetFont() sets.
constexpr double LabelPoints = 7.5;
constexpr double MillimetresPerInch = 25.4;

// Bold, as the window's charts write their labels where they have room.
QFont sheetFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(qRound(LabelPoints * SceneDpi / 72));
    return font;
}

// A label as the window's axis shows it (rich text, which may break a title over two lines for
// want of room), on one line for the page.
QString oneLine(const QString &label)
{
    // The text is escaped again at the end because an axis reads its labels as rich text.
    // "Jan<br>2024" becomes "Jan 2024", and a plain ampersand survives as an entity.
    return QTextDocumentFragment::fromHtml(label).toPlainText().simplified().toHtmlEscaped();
}

QStringList oneLine(const QStringList &labels)
{
    QStringList lines;
    for (const QString &label : labels)
        lines << oneLine(label);
    return lines;
}

// Copies the data and look, leaving the window's series untouched. A kind other than line or
// stacked bars gives null, and the caller leaves it out.
QAbstractSeries *copySeries(QAbstractSeries &shown, QChart &chart)
{
    if (auto *line = qobject_cast<QLineSeries *>(&shown)) {
        auto *copy = new QLineSeries(&chart);
        copy->replace(line->points());
        copy->setPen(line->pen());
        copy->setPointsVisible(line->pointsVisible());
        copy->setMarkerSize(line->markerSize());
        return copy;
    }
    if (auto *bars = qobject_cast<QStackedBarSeries *>(&shown)) {
        auto *copy = new QStackedBarSeries(&chart);
        copy->setBarWidth(bars->barWidth());
        for (QBarSet *set : bars->barSets()) {
            // A bar set belongs to one series, so a new one is filled value by value.
            auto *bar = new QBarSet(set->label(), copy);
            bar->setColor(set->color());
            bar->setBorderColor(set->borderColor());
            for (int i = 0; i < set->count(); ++i)
                *bar << set->at(i);
            copy->append(bar);
        }
        return copy;
    }
    return nullptr;
}

QAbstractAxis *copyAxis(QAbstractAxis &shown, QChart &chart)
{
    QAbstractAxis *copy = nullptr;
    // A category axis is a value axis too: asked first.
    if (auto *months = qobject_cast<QCategoryAxis *>(&shown)) {
        auto *axis = new QCategoryAxis(&chart);
        axis->setLabelsPosition(months->labelsPosition());
        axis->setStartValue(months->startValue());
        // The end value is looked up by the original label, since that is the key in the window's
        // axis. QCategoryAxis accepts a label only once, so the labels must stay distinct when put
        // on one line.
        for (const QString &label : months->categoriesLabels())
            axis->append(oneLine(label), months->endValue(label));
        axis->setRange(months->min(), months->max());
        copy = axis;
    } else if (auto *scale = qobject_cast<QValueAxis *>(&shown)) {
        auto *axis = new QValueAxis(&chart);
        axis->setRange(scale->min(), scale->max());
        axis->setTickCount(scale->tickCount());
        axis->setLabelFormat(scale->labelFormat());
        copy = axis;
    } else if (auto *bands = qobject_cast<QBarCategoryAxis *>(&shown)) {
        auto *axis = new QBarCategoryAxis(&chart);
        axis->append(oneLine(bands->categories()));
        copy = axis;
    } else {
        return nullptr;
    }
    copy->setVisible(shown.isVisible());
    copy->setGridLineVisible(shown.isGridLineVisible());
    copy->setLabelsFont(sheetFont());
    copy->setLabelsColor(shown.labelsColor());
    // The page has the room the window may lack: a label is never cut short to "...".
    copy->setTruncateLabels(false);
    // The chart takes ownership of the axis here, and the axis must be in the chart before a
    // series can be attached to it.
    chart.addAxis(copy, shown.alignment());
    return copy;
}

// A chart like the window's, its series on the same axes, laid out at the given size.
QChart *copyChart(QChart &shown, QGraphicsScene &scene, const QSizeF &size)
{
    auto *chart = new QChart;
    scene.addItem(chart);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(shown.margins());
    // Pairs each of the window's axes with its copy, so that series sharing an axis there share
    // the copy here.
    std::vector<std::pair<QAbstractAxis *, QAbstractAxis *>> axes;
    for (QAbstractAxis *axis : shown.axes())
        if (QAbstractAxis *copy = copyAxis(*axis, *chart))
            axes.emplace_back(axis, copy);
    for (QAbstractSeries *series : shown.series()) {
        QAbstractSeries *copy = copySeries(*series, *chart);
        if (!copy)
            continue;
        // A series must join the chart before attachAxis, which works only on axes and series of
        // the same chart.
        chart->addSeries(copy);
        for (QAbstractAxis *attached : series->attachedAxes())
            for (const auto &[from, to] : axes)
                if (from == attached)
                    copy->attachAxis(to);
    }
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    // Forces the layout now. placeAmounts() asks for positions in the plot area, and these are
    // right only once it has been laid out.
    chart->layout()->activate();
    return chart;
}

// The ageing chart's amounts over their bars (under them when negative), as the window writes
// them.
void placeAmounts(const AgeingChart::Ui &shown, QChart &chart)
{
    const auto *series = qobject_cast<QStackedBarSeries *>(chart.series().value(0));
    if (!series)
        return;
    const QList<QBarSet *> sets = series->barSets();
    // Stops at the shorter of the two lists, so a label without a bar set is ignored.
    for (int band = 0; band < int(shown.valores.size()) && band < int(sets.size()); ++band) {
        const QString text = shown.valores[size_t(band)]->text();
        if (text.isEmpty())
            continue;
        // Each band has a set of its own with the amount at the band's own position: band 2 is
        // read from set 2 at index 2.
        const double amount = sets[band]->at(band);
        // As a child of the chart, the text is rendered and deleted with it.
        auto *value = new QGraphicsSimpleTextItem(text, &chart);
        value->setFont(sheetFont());
        const QPointF tip = chart.mapToPosition(QPointF(band, amount), chart.series().value(0));
        const QRectF box = value->boundingRect();
        // Scene y grows downwards. With the tip at 50 and a text 12 high, a positive amount is
        // placed at 50 - 12 - 2 = 36 and a negative one at 52.
        value->setPos(tip.x() - box.width() / 2, amount < 0 ? tip.y() + 2 : tip.y() - box.height() - 2);
    }
}

// For example, 176 mm at 96 dpi is 176 / 25.4 * 96, about 665 units.
double pixels(double millimetres, double dpi)
{
    return millimetres / MillimetresPerInch * dpi;
}

} // namespace

// Takes its copies at once, so later changes in the window don't reach the sheet. The order of the
// table below is the order of charts_, which the Chart values index.
SheetCharts::SheetCharts(const AgeingChart &ageing, const BehaviourPanel &behaviour)
{
    const AgeingChart::Ui &bars = ageing.ui();
    const BehaviourPanel::Ui &line = behaviour.ui();
    const struct {
        QChartView *view;
        QLabel *note;
        QSizeF millimetres;
    } shown[] = {{bars.GraficoAtraso, bars.LAtrasoAviso, {176, 46}}, {line.GraficoComportamento, line.LCompAviso, {176, 40}}};
    for (const auto &s : shown) {
        Drawn drawn;
        drawn.millimetres = s.millimetres;
        // isHidden() tells whether the view itself was hidden. isVisible() would also be false
        // when just its window or page is not on screen.
        if (s.view->isHidden()) {
            if (!s.note->isHidden())
                drawn.note = s.note->text();
            // The window colours a failure's note; the sheet says it the same way.
            drawn.noteIsFailure = !s.note->styleSheet().isEmpty();
        } else {
            drawn.scene = std::make_unique<QGraphicsScene>();
            const QSizeF size(pixels(s.millimetres.width(), SceneDpi), pixels(s.millimetres.height(), SceneDpi));
            drawn.chart = copyChart(*s.view->chart(), *drawn.scene, size);
            drawn.scene->setSceneRect(QRectF(QPointF(0, 0), size));
        }
        charts_.push_back(std::move(drawn));
    }
    // Done after the loop, when the copied chart already has its final size.
    if (charts_[Ageing].chart)
        placeAmounts(bars, *charts_[Ageing].chart);
}

SheetCharts::~SheetCharts() = default;

// A copied chart gives a marked image, a note gives a paragraph, and a chart with neither gives an
// empty string, so the sheet has no gap for it.
QString SheetCharts::html(Chart chart) const
{
    const Drawn &drawn = charts_[size_t(chart)];
    if (drawn.chart)
        return QStringLiteral("<p align=\"center\"><img src=\"%1%2\"></p>").arg(MarkPrefix).arg(int(chart));
    if (drawn.note.isEmpty())
        return {};
    return QStringLiteral("<p style=\"color:%1\"><i>%2</i></p>")
        .arg(drawn.noteIsFailure ? QStringLiteral("#B00000") : QStringLiteral("#000000"), drawn.note.toHtmlEscaped());
}

// Must run after the HTML has been set, as it looks for marks already in the document. The handler
// belongs to the current layout, so replacing that layout afterwards would lose it.
void SheetCharts::install(QTextDocument &document)
{
    document.documentLayout()->registerHandler(ChartObject, this);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            // Other images in the document are left alone.
            if (!format.isImageFormat() || !format.toImageFormat().name().startsWith(MarkPrefix))
                continue;
            QTextCharFormat object;
            object.setObjectType(ChartObject);
            object.setProperty(ChartIndex, format.toImageFormat().name().mid(MarkPrefix.size()).toInt());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.fragment().position());
            cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(), QTextCursor::KeepAnchor);
            // Only the format of the image's placeholder character changes, so the text positions
            // stay the same.
            cursor.setCharFormat(object);
        }
    }
}

// Gives the chart's size in the units of the device the document is laid out for: 46 mm at 300 dpi
// is about 543. Without a device it falls back to 96 dpi.
QSizeF SheetCharts::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const int index = format.intProperty(ChartIndex);
    if (index < 0 || index >= int(charts_.size()))
        return {};
    const QPaintDevice *device = document->documentLayout()->paintDevice();
    const double dpiX = device ? device->logicalDpiX() : SceneDpi;
    const double dpiY = device ? device->logicalDpiY() : SceneDpi;
    const QSizeF &size = charts_[size_t(index)].millimetres;
    return {pixels(size.width(), dpiX), pixels(size.height(), dpiY)};
}

void SheetCharts::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const int index = format.intProperty(ChartIndex);
    // A slot that holds only a note has no scene and nothing to draw.
    if (index < 0 || index >= int(charts_.size()) || !charts_[size_t(index)].scene)
        return;
    QGraphicsScene &scene = *charts_[size_t(index)].scene;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Scales the whole scene into the rectangle the layout reserved. Saving and restoring the
    // painter keeps the antialiasing hint from affecting what is drawn next.
    scene.render(painter, rect, scene.sceneRect());
    painter->restore();
}

} // namespace crivex
