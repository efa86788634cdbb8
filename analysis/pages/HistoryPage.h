#pragma once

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

    static std::span<const GridColumn> historyColumns();
    static QStringList historyGridColumns();

private:
    // " Total Aberto:", "Total Baixado:" and the four payment-form totals, in the order LV1 to LV4.
    void showTotals(double open, double settled, const std::array<double, 4> &formTotals);

    Ui ui_;
    bool loading_ = false;
};

} // namespace crivex
