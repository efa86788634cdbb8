#pragma once

#include "analysis/core/BackgroundLoads.h"
#include "analysis/core/PageLoad.h"
#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "grid/GridColumns.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDate>
#include <QWidget>

#include <span>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace crivex {

class DataGrid;
struct AnalysisContext;

// The page "Contas a Receber": the client's receivables of every active branch (Grade2), the
// payments of the selected one (Grade5), the totals to fall due and overdue.
class ReceivablesPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        QLabel *LTotal;
        QLabel *LVencer;
        QLabel *LTotal2;
        QLabel *LVencido;
        QComboBox *CBaixado;
        QPushButton *BtPagamentos;
        QPushButton *BtAtualizarReceber;
        DataGrid *Grade2;
        DataGrid *Grade5;
        QProgressBar *PProgresso;
    };

    // owner: the analysis window, which names the grids in the saved settings.
    explicit ReceivablesPage(QWidget *owner);
    ~ReceivablesPage() override;

    const Ui &ui() const { return ui_; }

    ClientDataSet CS_Receber;
    TKovaIBTransaction Tr_Pagamentos;
    TKovaIBQuery Qry_Pagamentos;

    // The window loads the page when it is shown while this holds (and no load runs).
    bool isEmpty() const { return !loading_ && CS_Receber.recordCount() == 0; }
    // The receivables of the client in every active branch of the branch register, open or
    // settled as CBaixado says, with the totals ("Atualizar", a click on CBaixado).
    void load(const AnalysisContext &context);
    // The same load for the background, with the choice of "Baixado:" of now: shown when it has
    // ended if the page is then still empty and the choice unchanged.
    BackgroundLoads::Fetch backgroundLoad(std::shared_ptr<const LoadSource> source, FanOutOptions fanOut);
    // The payments of the current receivable, from its branch, through the window's DB1.
    void showPayments(const AnalysisContext &context);

    // The fields of CS_Receber (stored, then calculated), the columns of Grade2, and the titles
    // of the payments Qry_Pagamentos brings, in Grade5's order.
    static std::span<const GridColumn> receivableColumns();
    static QStringList receivableGridColumns();
    static std::span<const GridColumn> paymentColumns();

private:
    // What a load asks: settled or open receivables, and CBaixado's text for the statement.
    struct Options {
        bool settled;
        QString baixado;
        bool operator==(const Options &other) const = default;
    };
    struct Fetched;
    Options options() const;
    // On any thread: reads only the source and what it is asked.
    static std::shared_ptr<Fetched> fetch(const LoadSource &source, const Options &asked, bool withCostCentres,
                                          const FanOutOptions &fanOut);
    // On the window's thread: the rows fetched, with their totals.
    void show(const QDate &referenceDate, const Options &asked, const Fetched &fetched);
    void calcFields(ClientDataSet &row);
    // "Total Vencer:" and "Total Vencido:" with their sums, or "Total:" alone for settled rows.
    void showTotals(bool settled, double toFallDue, double overdue);

    Ui ui_;
    QDate referenceDate_;
    bool loading_ = false;
};

} // namespace crivex
