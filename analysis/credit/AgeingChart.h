#pragma once

#include "analysis/credit/Exposure.h"

#include <QFont>
#include <QGroupBox>

#include <array>

class QBarCategoryAxis;
class QChartView;
class QGraphicsSimpleTextItem;
class QLabel;
class QStackedBarSeries;
class QValueAxis;

namespace crivex {

// The client's open receivables of every active branch by how long they are overdue, one bar
// per band, drawn from the figures the exposure panel shows.
class AgeingChart : public QGroupBox {
    Q_OBJECT

public:
    struct Ui {
        QChartView *GraficoAtraso;
        // One bar set per band, each holding its amount at its own category only, so that every
        // band has its own colour.
        QStackedBarSeries *SerieAtraso;
        std::array<QGraphicsSimpleTextItem *, AgeingBandCount> valores;
        QLabel *LAtrasoAviso;
    };

    explicit AgeingChart(QWidget *parent);
    const Ui &ui() const { return ui_; }

    // The bars, or a note instead of them when the client owes nothing or a branch was missed.
    void display(const Exposure &exposure);
    void showFailure(const QString &text);

private:
    void showNote(const QString &text, bool failure);
    void placeValues();
    void fitTitles();

    Ui ui_;
    QValueAxis *scale_;
    QBarCategoryAxis *categories_;
    QFont titlesFont_; // the titles' own font, where there is room for it
    std::array<double, AgeingBandCount> amounts_{};
};

} // namespace crivex
