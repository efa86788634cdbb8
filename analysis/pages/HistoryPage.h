#pragma once

#include "analysis/core/BackgroundLoads.h"
#include "analysis/core/PageLoad.h"
#include "grid/GridColumns.h"
#include "platform/dataset/ClientDataSet.h"

#include <QWidget>

#include <array>

#include <span>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace crivex {

class DataGrid;
struct AnalysisContext;

// The page "Histórico do Cliente": the client's orders of the last years in every branch
// (Grade3) with the open, settled and payment-form totals, and the way to show an order's items.
class HistoryPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        DataGrid *Grade3;
        QLabel *LAberto;
        QLabel *LBaixado;
        QLabel *LV1;
        QLabel *LV2;
        QLabel *LV3;
        QLabel *LV4;
        QSpinBox *SAnos;
        QCheckBox *CLotes;
        QCheckBox *CPgto;
        QPushButton *BtHistorico;
        QPushButton *BtProdutosPedido;
        QProgressBar *PProgresso;
    };

    // owner: the analysis window, which names the grid in the saved settings.
    explicit HistoryPage(QWidget *owner);
    ~HistoryPage() override;

    const Ui &ui() const { return ui_; }

    ClientDataSet CS_Pedidos;

    // The window loads the page when it is shown while this holds (and no load runs).
    bool isEmpty() const { return !loading_ && CS_Pedidos.recordCount() == 0; }
    // The client's orders of the last SAnos years in every branch of the branch list, with the
    // open, settled and payment-form totals, latest first ("Consultar").
    void load(const AnalysisContext &context);
    // The same load for the background, with the options of now: shown when it has ended if the
    // page is then still empty and its options unchanged.
    BackgroundLoads::Fetch backgroundLoad(std::shared_ptr<const LoadSource> source, FanOutOptions fanOut);

    static std::span<const GridColumn> historyColumns();
    static QStringList historyGridColumns();

private:
    // What a load asks: the period in days and whether lots and payment texts come along.
    struct Options {
        qint64 periodDays;
        bool lots;
        bool payments;
        bool operator==(const Options &other) const = default;
    };
    struct Fetched;
    Options options() const;
    // On any thread: reads only the source and what it is asked.
    static std::shared_ptr<Fetched> fetch(const LoadSource &source, const Options &asked, const FanOutOptions &fanOut);
    // On the window's thread: the rows and totals fetched, latest first.
    void show(const Options &asked, const Fetched &fetched);
    // " Total Aberto:", "Total Baixado:" and the four payment-form totals, in the order LV1 to LV4.
    void showTotals(double open, double settled, const std::array<double, 4> &formTotals);

    Ui ui_;
    bool loading_ = false;
};

} // namespace crivex
