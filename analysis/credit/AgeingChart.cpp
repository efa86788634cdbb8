#include "analysis/credit/AgeingChart.h"

#include "app/ExceptionGuard.h"
#include "controls/WrappedLabel.h"
#include "platform/system/Formats.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QTextDocument>
#include <QLabel>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace crivex {

namespace {


struct Band {
    const char16_t *title;
    QColor colour;
};

// Not yet due in a cool colour; the overdue bands warmer the older they are.
const Band bands[AgeingBandCount] = {
    {u"A vencer", QColor(70, 130, 180)},
    {u"1–30 dias", QColor(244, 190, 40)},
    {u"31–60 dias", QColor(240, 140, 30)},
    {u"61–90 dias", QColor(220, 80, 30)},
    {u"Mais de 90 dias", QColor(180, 30, 30)},
};

// Under half a cent the amount is shown as 0,00: nothing owed.
bool isZero(double amount)
{
    return std::abs(amount) < 0.005;
}

// The axis's room around a label on each side, the margin of its text items, and the smallest
// title font tried.
constexpr double LabelPadding = 4;
constexpr double TextMargin = 0.5;
constexpr double MinimumTitlePoints = 7;

} // namespace

AgeingChart::AgeingChart(QWidget *parent) : QGroupBox(QStringLiteral("Contas em aberto por atraso (todas as filiais)"), parent)
{
    setObjectName(QStringLiteral("PAtraso"));
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));

    ui_.SerieAtraso = new QStackedBarSeries(chart);
    ui_.SerieAtraso->setBarWidth(0.6);
    QStringList titles;
    for (int b = 0; b < AgeingBandCount; ++b) {
        const Band &band = bands[b];
        titles << QString::fromUtf16(band.title);
        auto *set = new QBarSet(titles.last(), ui_.SerieAtraso);
        set->setColor(band.colour);
        set->setBorderColor(band.colour.darker(130));
        for (int c = 0; c < AgeingBandCount; ++c)
            *set << 0.0;
        ui_.SerieAtraso->append(set);
    }
    chart->addSeries(ui_.SerieAtraso);

    categories_ = new QBarCategoryAxis(chart);
    QBarCategoryAxis *categories = categories_;
    categories->append(titles);
    QFont titleFont = categories->labelsFont();
    titleFont.setBold(true);
    categories->setLabelsFont(titleFont);
    titlesFont_ = titleFont;
    categories->setGridLineVisible(false);
    chart->addAxis(categories, Qt::AlignBottom);
    ui_.SerieAtraso->attachAxis(categories);
    // The amounts are written on the bars; a scale would only repeat them less exactly.
    scale_ = new QValueAxis(chart);
    scale_->setVisible(false);
    chart->addAxis(scale_, Qt::AlignLeft);
    ui_.SerieAtraso->attachAxis(scale_);

    for (auto &value : ui_.valores) {
        value = new QGraphicsSimpleTextItem(chart);
        QFont font = value->font();
        font.setBold(true);
        value->setFont(font);
    }

    ui_.GraficoAtraso = new QChartView(chart, this);
    ui_.GraficoAtraso->setObjectName(QStringLiteral("GraficoAtraso"));
    ui_.GraficoAtraso->setRenderHint(QPainter::Antialiasing);
    ui_.GraficoAtraso->setMinimumHeight(160);
    ui_.GraficoAtraso->hide();
    ui_.LAtrasoAviso = new WrappedLabel(this);
    ui_.LAtrasoAviso->setObjectName(QStringLiteral("LAtrasoAviso"));
    ui_.LAtrasoAviso->setAlignment(Qt::AlignCenter);

    auto *box = new QVBoxLayout(this);
    box->addWidget(ui_.GraficoAtraso, 1);
    box->addWidget(ui_.LAtrasoAviso, 1);

    connect(chart, &QChart::plotAreaChanged, this, GuardedSlot(this, [this] { placeValues(); }));
}

void AgeingChart::display(const Exposure &exposure)
{
    if (!exposure.unreachable.isEmpty()) {
        showFailure(QStringLiteral("Sem resposta de: ") + exposure.unreachable.join(QStringLiteral(", ")) +
                    QStringLiteral(". Gráfico não mostrado."));
        return;
    }
    if (std::all_of(exposure.ageing.begin(), exposure.ageing.end(), isZero)) {
        showNote(QStringLiteral("O cliente não tem contas a receber em aberto."), false);
        return;
    }
    amounts_ = exposure.ageing;
    const QList<QBarSet *> sets = ui_.SerieAtraso->barSets();
    for (int b = 0; b < AgeingBandCount; ++b) {
        sets[b]->replace(b, amounts_[size_t(b)]);
        ui_.valores[size_t(b)]->setText(formatFloat(MoneyFormat, amounts_[size_t(b)]));
    }
    const auto [low, high] = std::minmax_element(amounts_.begin(), amounts_.end());
    // Room above (and below, for credits) the tallest bar for its amount.
    const double span = std::max(*high, 0.0) - std::min(*low, 0.0);
    scale_->setRange(std::min(*low, 0.0) - (*low < 0 ? span * 0.15 : 0), std::max(*high, 0.0) + span * 0.15);
    ui_.LAtrasoAviso->hide();
    ui_.GraficoAtraso->show();
    placeValues();
}

void AgeingChart::showFailure(const QString &text)
{
    showNote(text, true);
}

void AgeingChart::showNote(const QString &text, bool failure)
{
    amounts_ = {};
    for (QBarSet *set : ui_.SerieAtraso->barSets())
        for (int c = 0; c < set->count(); ++c)
            set->replace(c, 0.0);
    for (QGraphicsSimpleTextItem *value : ui_.valores)
        value->setText(QString());
    ui_.GraficoAtraso->hide();
    ui_.LAtrasoAviso->setText(text);
    ui_.LAtrasoAviso->setStyleSheet(failure ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
    ui_.LAtrasoAviso->show();
}

namespace {

// The title on two lines, broken at the space nearest its middle (the axis reads its titles as
// rich text).
QString onTwoLines(const QString &title)
{
    qsizetype best = -1;
    for (qsizetype at = title.indexOf(u' '); at >= 0; at = title.indexOf(u' ', at + 1)) {
        if (best < 0 || std::abs(title.size() - 2 * at) < std::abs(title.size() - 2 * best))
            best = at;
    }
    return best < 0 ? title : title.left(best) + QStringLiteral("<br>") + title.mid(best + 1);
}

} // namespace

// Every band title whole in its share of the axis, which cuts a wider one to "...": in the
// titles' own bold font on one line where there is room, else a long title on two lines, else
// plainer and smaller.
void AgeingChart::fitTitles()
{
    // The axis gives each title its width over two more than the bands, less its label padding on
    // both sides, and measures a title as the text item it paints it with.
    const double room = ui_.GraficoAtraso->chart()->plotArea().width() / (AgeingBandCount + 2) - 2 * LabelPadding;
    if (room <= 0)
        return;
    QGraphicsTextItem measure;
    measure.document()->setDocumentMargin(TextMargin);
    const auto width = [&measure](const QFont &font, const QString &title) {
        measure.setFont(font);
        measure.setHtml(title);
        return measure.boundingRect().width();
    };
    QFont font = titlesFont_;
    QStringList shown;
    for (bool firstTry = true;; firstTry = false) {
        if (!firstTry && font.bold()) {
            font.setBold(false);
        } else if (!firstTry) {
            if (font.pointSizeF() <= MinimumTitlePoints)
                break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        }
        shown.clear();
        bool fits = true;
        for (const Band &band : bands) {
            const QString title = QString::fromUtf16(band.title);
            shown << (width(font, title) <= room ? title : onTwoLines(title));
            fits = fits && width(font, shown.last()) <= room;
        }
        if (fits)
            break;
    }
    if (font != categories_->labelsFont())
        categories_->setLabelsFont(font);
    if (shown != categories_->categories())
        categories_->setCategories(shown);
}

// Each amount centred over its bar, or under it when negative.
void AgeingChart::placeValues()
{
    fitTitles();
    QChart *chart = ui_.GraficoAtraso->chart();
    for (int b = 0; b < AgeingBandCount; ++b) {
        QGraphicsSimpleTextItem *value = ui_.valores[size_t(b)];
        const double amount = amounts_[size_t(b)];
        const QPointF tip = chart->mapToPosition(QPointF(b, amount), ui_.SerieAtraso);
        const QRectF size = value->boundingRect();
        const double y = amount < 0 ? tip.y() + 2 : tip.y() - size.height() - 2;
        value->setPos(tip.x() - size.width() / 2, y);
    }
}

} // namespace crivex
