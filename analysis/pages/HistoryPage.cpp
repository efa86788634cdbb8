#include "analysis/pages/HistoryPage.h"

#include "analysis/core/AnalysisColours.h"
#include "analysis/core/AnalysisContext.h"
#include "analysis/core/PageLoad.h"
#include "analysis/core/PageParts.h"
#include "analysis/pages/PageColours.h"
#include "analysis/pages/PageSql.h"
#include "analysis/pages/RowCopy.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "grid/GridReload.h"
#include "grid/Sorting.h"
#include "platform/system/EventPump.h"
#include "platform/system/Formats.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <limits>

namespace crivex {

namespace {

// The captions of the four payment-form totals under the grid, for the items' payment-form codes
// '1' to '4' in order (the totals' statement sums them in that order).
constexpr std::array<const char16_t *, 4> PaymentForms = {u"Total à Vista: ", u"Total 30 Dias: ",
                                                          u"   Total 30/60 DD: ", u"Total 30/60/90 DD: "};

constexpr GridColumn history[] = {
    {"DATA", FieldType::Date, 0, u"Data", 10},
    {"CODDH", FieldType::String, 20, u"Cód DH", 18},
    {"COD_VENDEDOR", FieldType::Integer, 0, u"Cód. Vendedor", 13},
    {"NOME_VENDEDOR", FieldType::String, 50, u"Nome Vendedor", 30},
    {"TOTAL", FieldType::Float, 0, u"Total", 12, MoneyFormat},
    {"PEDIDO", FieldType::Integer, 0, u"Pedido", 8},
    {"CARREGAMENTO", FieldType::String, 15, u"Carr / Lote", 12},
    {"BAIXADO", FieldType::String, 3, u"Baixado", 6},
    {"PGTO", FieldType::String, 200, u"Pgto", 30},
};

constexpr const char *historyGrid[] = {
    "DATA", "PEDIDO", "CODDH", "COD_VENDEDOR", "NOME_VENDEDOR", "TOTAL", "CARREGAMENTO", "PGTO", "BAIXADO",
};

} // namespace

std::span<const GridColumn> HistoryPage::historyColumns()
{
    return history;
}

QStringList HistoryPage::historyGridColumns()
{
    return FieldList(historyGrid);
}

HistoryPage::HistoryPage(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("PageHistorico"));
    AddGridFields(CS_Pedidos, history);
    CS_Pedidos.createDataSet();

    ui_.Grade3 = MakePageGrid(owner, "Grade3", &CS_Pedidos, historyGridColumns(), &Grade3GetCellParams);
    ApplyGridColumns(*ui_.Grade3, history);
    ui_.LAberto = MakePageLabel(this, QStringLiteral(" Total Aberto:"), "LAberto");
    ui_.LBaixado = MakePageLabel(this, QStringLiteral("Total Baixado:"), "LBaixado");
    ui_.LV1 = MakePageLabel(this, QStringLiteral("Total à Vista:"), "LV1");
    ui_.LV2 = MakePageLabel(this, QStringLiteral("Total 30 Dias:"), "LV2");
    ui_.LV3 = MakePageLabel(this, QStringLiteral("   Total 30/60 DD:"), "LV3");
    ui_.LV4 = MakePageLabel(this, QStringLiteral("Total 30/60/90 DD:"), "LV4");
    {
        QFont bold = ui_.LAberto->font();
        bold.setBold(true);
        ui_.LAberto->setFont(bold);
        ui_.LBaixado->setFont(bold);
    }
    ui_.SAnos = new QSpinBox(this);
    ui_.SAnos->setObjectName(QStringLiteral("SAnos"));
    // The period has no limit of its own.
    ui_.SAnos->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    ui_.SAnos->setValue(1);
    ui_.SAnos->setFixedWidth(ui_.SAnos->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 40);
    auto *anosCaption = MakePageLabel(this, QStringLiteral("Tempo(Em anos):"), "LAnosCaption");
    anosCaption->setBuddy(ui_.SAnos);
    ui_.CLotes = new QCheckBox(QStringLiteral("Mostrar dados de lotes e carregamentos"), this);
    ui_.CLotes->setObjectName(QStringLiteral("CLotes"));
    ui_.CPgto = new QCheckBox(QStringLiteral("Mostrar formas de pagamentos"), this);
    ui_.CPgto->setObjectName(QStringLiteral("CPgto"));
    ui_.PProgresso = MakePageProgress(this, "PProgressoHistorico");
    ui_.BtHistorico = MakePageButton(this, QStringLiteral("Consultar"), "BtHistorico");
    ui_.BtProdutosPedido =
        MakePageButton(this, QStringLiteral("<- Mostrar Produtos do Pedido Selecionado"), "BtProdutosPedido");

    auto *totals = new QGridLayout;
    totals->setHorizontalSpacing(24);
    totals->addWidget(ui_.LAberto, 0, 0);
    totals->addWidget(ui_.LBaixado, 1, 0);
    totals->addWidget(ui_.LV1, 0, 1);
    totals->addWidget(ui_.LV2, 1, 1);
    totals->addWidget(ui_.LV3, 0, 2);
    totals->addWidget(ui_.LV4, 1, 2);
    totals->setColumnStretch(3, 1);
    // The item button beside the totals rather than after the options, so that the panel fits
    // a 1024-pixel window without scrolling sideways.
    totals->addWidget(ui_.BtProdutosPedido, 1, 4);

    auto *options = new QHBoxLayout;
    options->addWidget(anosCaption);
    options->addWidget(ui_.SAnos);
    options->addSpacing(12);
    options->addWidget(ui_.CLotes);
    options->addWidget(ui_.CPgto);
    options->addStretch(1);
    options->addWidget(ui_.PProgresso);
    options->addWidget(ui_.BtHistorico);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(ui_.Grade3, 1);
    box->addLayout(totals);
    box->addLayout(options);
}

void HistoryPage::showTotals(double open, double settled, const std::array<double, 4> &formTotals)
{
    ui_.LAberto->setText(QStringLiteral(" Total Aberto: ") + formatFloat(MoneyFormat, open));
    ui_.LBaixado->setText(QStringLiteral("Total Baixado: ") + formatFloat(MoneyFormat, settled));
    QLabel *const labels[] = {ui_.LV1, ui_.LV2, ui_.LV3, ui_.LV4};
    for (size_t i = 0; i < PaymentForms.size(); ++i)
        labels[i]->setText(QString::fromUtf16(PaymentForms[i]) + formatFloat(MoneyFormat, formTotals[i]));
}

HistoryPage::~HistoryPage()
{
    ui_.Grade3->setDataSet(nullptr);
}

HistoryPage::Options HistoryPage::options() const
{
    return {qint64(ui_.SAnos->value()) * 360, ui_.CLotes->isChecked(), ui_.CPgto->isChecked()};
}

// What one load fetched: the branches' rows, and the payment-form totals of the main database.
struct HistoryPage::Fetched {
    std::vector<ClientBranch> answered;
    std::array<double, PaymentForms.size()> formTotals{};
};

std::shared_ptr<HistoryPage::Fetched> HistoryPage::fetch(const LoadSource &source, const Options &asked,
                                                         const FanOutOptions &fanOut)
{
    auto fetched = std::make_shared<Fetched>();
    // The optional lot and payment texts come with the rows: one statement per branch.
    fetched->answered = RunOnClientBranches(source.listed, source.main, source.document,
        [&asked](BranchSession &session, int clientCode) {
            session.open(HistoryWithLookupsSql(HistoryFilterSql(asked.periodDays, clientCode), asked.lots, asked.payments));
        },
        fanOut, source.codes.get());

    // The payment-form totals cover the client code of the last branch that has the client;
    // they are asked before the grid fills, so that a failure leaves grid and totals empty alike.
    QString filter;
    for (const ClientBranch &branch : fetched->answered)
        if (branch.clientCode > 0)
            filter = HistoryFilterSql(asked.periodDays, branch.clientCode);
    // Without a branch that has the client there is no client to total.
    if (!filter.isEmpty()) {
        // The four in one statement on one private connection: one attach, not four.
        PrivateConnection main(source.main);
        main.query().SQL().setText(PaymentFormTotalsSql(filter));
        main.query().Open();
        for (size_t i = 0; i < PaymentForms.size(); ++i)
            fetched->formTotals[i] = main.query().fields(int(i)).asFloat();
    }
    return fetched;
}

void HistoryPage::load(const AnalysisContext &context)
{
    if (loading_)
        return;
    PageLoad running(loading_, ui_.PProgresso,
                     {ui_.BtHistorico, ui_.BtProdutosPedido, ui_.SAnos, ui_.CLotes, ui_.CPgto});
    const Options asked = options();
    const LoadSource source(context);
    {
        GridReload reload(*ui_.Grade3);
        CS_Pedidos.emptyDataSet();
        // The totals read as the emptied grid does until the load ends, and stay so if it fails.
        showTotals(0, 0, {});
    }
    show(asked, *fetch(source, asked, running.fanOut()));
}

BackgroundLoads::Fetch HistoryPage::backgroundLoad(std::shared_ptr<const LoadSource> source, FanOutOptions fanOut)
{
    return [this, source, fanOut, asked = options()]() -> BackgroundLoads::Show {
        std::shared_ptr<Fetched> fetched = fetch(*source, asked, fanOut);
        return [this, asked, fetched] {
            // Not over a load of the window's own, nor with other options than the analyst set since.
            if (isEmpty() && options() == asked)
                show(asked, *fetched);
        };
    };
}

void HistoryPage::show(const Options &asked, const Fetched &fetched)
{
    GridReload reload(*ui_.Grade3);
    CS_Pedidos.emptyDataSet();
    // Filled in load order and sorted once at the end.
    CS_Pedidos.clearIndexDefs();
    CS_Pedidos.setIndexFieldNames(QString());
    double open = 0;
    double settled = 0;
    EventPump pump;
    for (const ClientBranch &branch : fetched.answered) {
        if (branch.clientCode <= 0)
            continue;
        TKovaIBQuery &rows = branch.session->query();
        const RowCopy copy(CS_Pedidos, rows, {"DATA", "CODDH", "COD_VENDEDOR", "NOME_VENDEDOR", "TOTAL", "BAIXADO", "PEDIDO"});
        const Field *rLot = asked.lots ? &rows.fieldByName(QStringLiteral("CARREGAMENTO")) : nullptr;
        const Field *rPayment = asked.payments ? &rows.fieldByName(QStringLiteral("PGTO")) : nullptr;
        Field &fLot = CS_Pedidos.fieldByName(QStringLiteral("CARREGAMENTO"));
        Field &fPayment = CS_Pedidos.fieldByName(QStringLiteral("PGTO"));
        const Field &rTotal = rows.fieldByName(QStringLiteral("TOTAL"));
        const Field &rSettled = rows.fieldByName(QStringLiteral("BAIXADO"));
        for (rows.first(); !rows.eof(); rows.next()) {
            CS_Pedidos.append();
            copy.copy();
            // As the one-shot query of a row gave them: a text, empty where nothing was found.
            if (rLot)
                fLot.setAsString(rLot->asString());
            if (rPayment)
                fPayment.setAsString(rPayment->asString());
            CS_Pedidos.post();
            if (rSettled.asString() == ZELConsts::Yes)
                settled += rTotal.asFloat();
            else
                open += rTotal.asFloat();
            pump.tick();
        }
    }
    showTotals(open, settled, fetched.formTotals);

    SortDataSet(CS_Pedidos, QStringLiteral("DATA"), true);
    CS_Pedidos.first();
}

} // namespace crivex
