#pragma once

#include "analysis/core/BackgroundLoads.h"
#include "analysis/core/PageLoad.h"
#include "data/BranchFanOut.h"
#include "grid/GridColumns.h"
#include "platform/dataset/ClientDataSet.h"

#include <QWidget>

#include <span>

class QProgressBar;
class QPushButton;

namespace crivex {

class DataGrid;
struct AnalysisContext;

// The page "Cancelamentos/Devoluções": the client's handheld orders marked for exclusion
// (Grade4) and the items it returned (Grade6), from every branch.
class ReturnsPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        DataGrid *Grade4;
        DataGrid *Grade6;
        QPushButton *BtAtualizarCancelamentos;
        QProgressBar *PProgresso;
    };

    // owner: the analysis window, which names the grids in the saved settings.
    explicit ReturnsPage(QWidget *owner);
    ~ReturnsPage() override;

    const Ui &ui() const { return ui_; }

    ClientDataSet CS_Cancelados;
    ClientDataSet CS_Devolucoes;

    // The window loads the page when it is shown while both lists are empty (and no load runs).
    bool isEmpty() const
    {
        return !loading_ && CS_Cancelados.recordCount() == 0 && CS_Devolucoes.recordCount() == 0;
    }
    // The cancellations, then the returns ("Atualizar"); a failure of the first skips the second.
    void load(const AnalysisContext &context);
    // The client's handheld orders marked for exclusion in every branch of the branch list, one
    // row per group and representative, latest first.
    void LoadCancellations(const AnalysisContext &context, const FanOutOptions &options);
    // The client's returned item lines, in branch order.
    void LoadReturns(const AnalysisContext &context, const FanOutOptions &options);
    // Both loads for the background: shown when they have ended if the page is then still empty.
    BackgroundLoads::Fetch backgroundLoad(std::shared_ptr<const LoadSource> source, FanOutOptions fanOut);

    static std::span<const GridColumn> cancellationColumns();
    static std::span<const GridColumn> returnColumns();

private:
    // On any thread: read only the source.
    static std::vector<ClientBranch> fetchCancellations(const LoadSource &source, const FanOutOptions &options);
    static std::vector<ClientBranch> fetchReturns(const LoadSource &source, const FanOutOptions &options);
    // On the window's thread: the rows fetched, merged as the Parts merge them.
    void showCancellations(const std::vector<ClientBranch> &answered);
    void showReturns(const std::vector<ClientBranch> &answered);

    Ui ui_;
    bool loading_ = false;
};

} // namespace crivex
