#include "analysis/UAnalisePedido.h"

#include "analysis/AnalysisKeys.h"
#include "analysis/core/AnalysisSql.h"
#include "analysis/core/PageParts.h"
#include "analysis/decision/ItemEditing.h"
#include "analysis/decision/UAlterarQuantidade.h"
#include "analysis/decision/UMotivo.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/HistoryPage.h"
#include "analysis/pages/ItemsPage.h"
#include "analysis/pages/MemoPage.h"
#include "analysis/pages/PastDecisionsPage.h"
#include "analysis/pages/ReceivablesPage.h"
#include "analysis/pages/ReturnsPage.h"
#include "analysis/QueueBar.h"
#include "analysis/SetupWaitWindow.h"
#include "app/ExceptionGuard.h"
#include "controls/SSEdit.h"
#include "data/BranchList.h"
#include "data/TransactionScope.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "grid/GridColumns.h"
#include "grid/TextUtils.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "platform/system/Formats.h"
#include "supervision/SupervisionRecord.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace crivex {

namespace {

const QString DateFormat = QStringLiteral("dd/mm/yyyy");

QString dateText(const Field &field)
{
    return field.isNull() ? QString() : formatDateTime(DateFormat, field.asDateTime());
}

QLabel *captionLabel(QWidget *parent, const QString &text)
{
    auto *caption = new QLabel(text, parent);
    QFont font = caption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    caption->setFont(font);
    return caption;
}

QPushButton *bottomButton(QWidget *parent, const QString &text, const char *name)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumWidth(110);
    button->setMinimumHeight(32);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

} // namespace

TFormAnalise::TFormAnalise(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAnalise"));
    setWindowTitle(QStringLiteral("Analisar Pedidos"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    DB1.setLoginPrompt(false);
    Tr_Geral.setDefaultDatabase(&DB1);
    Qry_Geral.setDatabase(&DB1);
    Qry_Geral.setTransaction(&Tr_Geral);
    Tr_Geral2.setDefaultDatabase(&DB1);
    Qry_Geral2.setDatabase(&DB1);
    Qry_Geral2.setTransaction(&Tr_Geral2);
    buildControls();
}

TFormAnalise::~TFormAnalise()
{
    // The pages hold queries on DB1: they go before it does.
    delete ui_.AdvOfficePager1;
}

// ---- controls -------------------------------------------------------------------------------------

void TFormAnalise::buildControls()
{
    QWidget *header = buildHeader();

    ui_.AdvOfficePager1 = new QTabWidget(this);
    ui_.AdvOfficePager1->setObjectName(QStringLiteral("AdvOfficePager1"));
    ui_.dadosPessoais = new ClientPage(this);
    ui_.memo = new MemoPage(this);
    ui_.produtos = new ItemsPage(this);
    ui_.contasReceber = new ReceivablesPage(this);
    ui_.historico = new HistoryPage(this);
    ui_.MObs = new QPlainTextEdit(this);
    ui_.MObs->setObjectName(QStringLiteral("MObs"));
    ui_.MObs->setReadOnly(true);
    ui_.cancelamentos = new ReturnsPage(this);
    ui_.decisoes = new PastDecisionsPage(this);
    ui_.AdvOfficePager1->addTab(ui_.dadosPessoais, QStringLiteral("Dados Pessoais"));
    ui_.AdvOfficePager1->addTab(ui_.memo, QStringLiteral("Memo"));
    ui_.AdvOfficePager1->addTab(ui_.produtos, QStringLiteral("Produtos do Pedido"));
    ui_.AdvOfficePager1->addTab(ui_.contasReceber, QStringLiteral("Contas a Receber"));
    ui_.AdvOfficePager1->addTab(ui_.historico, QStringLiteral("Histórico do Cliente"));
    ui_.AdvOfficePager1->addTab(ui_.MObs, QStringLiteral("Obs. Pedido"));
    ui_.AdvOfficePager1->addTab(ui_.cancelamentos, QStringLiteral("Cancelamentos/Devoluções"));
    ui_.AdvOfficePager1->addTab(ui_.decisoes, QStringLiteral("Decisões Anteriores"));

    QWidget *totals = buildTotals();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(6);
    main->addWidget(header);
    main->addWidget(ui_.AdvOfficePager1, 1);
    main->addWidget(totals);

    ui_.PAguarde1 = new QLabel(QStringLiteral("Aguarde..."), this);
    ui_.PAguarde1->setObjectName(QStringLiteral("PAguarde1"));
    ui_.PAguarde1->setAlignment(Qt::AlignCenter);
    ui_.PAguarde1->setAutoFillBackground(true);
    ui_.PAguarde1->setFrameShape(QFrame::Panel);
    ui_.PAguarde1->setFrameShadow(QFrame::Raised);
    {
        QPalette pal = ui_.PAguarde1->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
        ui_.PAguarde1->setPalette(pal);
        QFont big = ui_.PAguarde1->font();
        big.setBold(true);
        big.setPointSize(24);
        ui_.PAguarde1->setFont(big);
    }
    ui_.PAguarde1->resize(320, 90);
    ui_.PAguarde1->hide();

    const ReceivablesPage::Ui &receivables = ui_.contasReceber->ui();
    const HistoryPage::Ui &history = ui_.historico->ui();
    const ReturnsPage::Ui &returns = ui_.cancelamentos->ui();

    connect(ui_.AdvOfficePager1, &QTabWidget::currentChanged, this,
            GuardedSlot(this, [this](int index) { AdvOfficePager1Change(index); }));
    connect(receivables.BtAtualizarReceber, &QPushButton::clicked, this,
            GuardedSlot(this, [this] { BtAtualizarReceberClick(); }));
    connect(receivables.CBaixado, &QComboBox::activated, this, GuardedSlot(this, [this] { CBaixadoClick(); }));
    connect(receivables.BtPagamentos, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtPagamentosClick(); }));
    connect(receivables.Grade2, &QAbstractItemView::doubleClicked, this,
            GuardedSlot(this, [this] { BtPagamentosClick(); }));
    connect(history.BtHistorico, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtHistoricoClick(); }));
    connect(history.BtProdutosPedido, &QPushButton::clicked, this,
            GuardedSlot(this, [this] { BtProdutosPedidoClick(); }));
    connect(returns.BtAtualizarCancelamentos, &QPushButton::clicked, this,
            GuardedSlot(this, [this] { BtAtualizarCancelamentosClick(); }));
    connect(ui_.decisoes->ui().BtAtualizarDecisoes, &QPushButton::clicked, this,
            GuardedSlot(this, [this] { BtAtualizarDecisoesClick(); }));
    connect(ui_.decisoes, &PastDecisionsPage::orderChosen, this, GuardedSlot(this, [this] { BtProdutosDecisaoClick(); }));
    const ItemsPage::Ui &items = ui_.produtos->ui();
    connect(items.AlterarQuantidade1, &QAction::triggered, this,
            GuardedSlot(this, [this] { AlterarQuantidade1Click(); }));
    connect(items.ExcluirProduto1, &QAction::triggered, this, GuardedSlot(this, [this] { ExcluirProduto1Click(); }));
    connect(items.Grade1, &QAbstractItemView::doubleClicked, this, GuardedSlot(this, [this] { Grade1DblClick(); }));
    connect(ui_.BtFechar, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtFecharClick(); }));
    connect(ui_.dadosPessoais->ui().BtSupervisao, &QPushButton::clicked, this,
            GuardedSlot(this, [this] { BtSupervisaoClick(); }));
    // Both decisions end the analysis confirmed, whatever their handler recorded.
    connect(ui_.BtApto, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtAptoClick(); }));
    connect(ui_.BtNaoApto, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtNaoAptoClick(); }));
    connect(ui_.BtApto, &QPushButton::clicked, this, GuardedSlot(this, [this] { accept(); }));
    connect(ui_.BtNaoApto, &QPushButton::clicked, this, GuardedSlot(this, [this] { accept(); }));
    const MemoPage::Ui &memo = ui_.memo->ui();
    connect(memo.BtSalvar, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtSalvarClick(); }));
    connect(memo.BtAbrir, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtAbrirClick(); }));
    connect(memo.BtFontes, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtFontesClick(); }));
    BindAnalysisKeys(*this);

    setTabOrder(ui_.AdvOfficePager1, ui_.BtApto);
    setTabOrder(ui_.BtApto, ui_.BtNaoApto);
    setTabOrder(ui_.BtNaoApto, ui_.BtFechar);
}

QWidget *TFormAnalise::buildHeader()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PCabecalho"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(1);

    constexpr qreal scale = 1.15;
    ui_.LPedido = MakeValueLabel(panel, "LPedido", QString(), scale);
    ui_.LData = MakeValueLabel(panel, "LData", QString(), scale);
    ui_.LVendedor = MakeValueLabel(panel, "LVendedor", QString(), scale);
    ui_.LCliente = MakeValueLabel(panel, "LCliente", QString(), scale);
    ui_.LTipo = MakeValueLabel(panel, "LTipo", QString(), scale);
    ui_.LPgtoStr = MakeValueLabel(panel, "LPgtoStr", QString(), scale);
    ui_.LPrest = MakeValueLabel(panel, "LPrest", QStringLiteral("CLIQUE PARA MOSTRAR"), scale);
    ui_.LPrest->setCursor(Qt::PointingHandCursor);
    ui_.LPrest->installEventFilter(this);

    // Two rows of caption over value: the order and its people, then how it is paid and loaded.
    grid->addWidget(captionLabel(panel, QStringLiteral("PEDIDO")), 0, 0);
    grid->addWidget(ui_.LPedido, 1, 0);
    grid->addWidget(captionLabel(panel, QStringLiteral("DATA")), 0, 1);
    grid->addWidget(ui_.LData, 1, 1);
    grid->addWidget(captionLabel(panel, QStringLiteral("VENDEDOR")), 0, 2);
    grid->addWidget(ui_.LVendedor, 1, 2);
    grid->addWidget(captionLabel(panel, QStringLiteral("CLIENTE")), 0, 3, 1, 2);
    grid->addWidget(ui_.LCliente, 1, 3, 1, 2);
    grid->addWidget(captionLabel(panel, QStringLiteral("TIPO")), 2, 0);
    grid->addWidget(ui_.LTipo, 3, 0);
    grid->addWidget(captionLabel(panel, QStringLiteral("FORMAS DE PAGAMENTOS:")), 2, 1, 1, 3);
    grid->addWidget(ui_.LPgtoStr, 3, 1, 1, 3);
    grid->addWidget(captionLabel(panel, QStringLiteral("PREST:")), 2, 4);
    grid->addWidget(ui_.LPrest, 3, 4);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 3);
    grid->setColumnStretch(4, 2);
    return panel;
}

QWidget *TFormAnalise::buildTotals()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PTotais"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);

    const QString zero = formatFloat(TotalFormat, 0);
    struct Total {
        const char *caption;
        const char *name;
        QLabel *Ui::*member;
    };
    static const Total totals[] = {
        {"NORMAL", "LNormal", &Ui::LNormal},
        {"50.000", "L50", &Ui::L50},
        {"60.000", "L60", &Ui::L60},
        {"70.000", "L70", &Ui::L70},
        {"80.000", "L80", &Ui::L80},
        {"90.000", "L90", &Ui::L90},
        {"ORIGINAL", "LTotalPedidoOriginal", &Ui::LTotalPedidoOriginal},
        {"TOTAL", "LTotalPedidoUnitario", &Ui::LTotalPedidoUnitario},
    };
    int column = 0;
    for (const Total &t : totals) {
        QLabel *value = MakeValueLabel(panel, t.name, zero, 1.0);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000.000,00")) + 12);
        ui_.*(t.member) = value;
        grid->addWidget(captionLabel(panel, QString::fromLatin1(t.caption)), 0, column);
        grid->addWidget(value, 1, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    ui_.BtApto = bottomButton(panel, QStringLiteral("Apto"), "BtApto");
    ui_.BtNaoApto = bottomButton(panel, QStringLiteral("Não Apto"), "BtNaoApto");
    ui_.BtFechar = bottomButton(panel, QStringLiteral("Fechar"), "BtFechar");
    grid->setColumnMinimumWidth(column++, 16);
    grid->addWidget(ui_.BtApto, 0, column++, 2, 1);
    grid->addWidget(ui_.BtNaoApto, 0, column++, 2, 1);
    grid->addWidget(ui_.BtFechar, 0, column++, 2, 1);
    return panel;
}

void TFormAnalise::UseOrderQueue(OrderQueue &queue)
{
    // Beside the page tabs, where the window has room to spare at 1366 pixels.
    ui_.AdvOfficePager1->setCornerWidget(new QueueBar(queue, *this), Qt::TopRightCorner);
}

// ---- set-up -------------------------------------------------------------------------------------

void TFormAnalise::SetUp(TKovaIBDatabase *supportDb, TKovaIBDatabase *mainDb, TKovaIBDatabase *orderDb,
                         const QString &codDH, const QString &cpfCnpj, qint32 orderNo, bool allowDecision)
{
    ReferenceDate = ReadCachedCurrentDate();
    ReplaceBranchList(LoadCacheFile(ZELConsts::BranchesFile));
    BranchList().first();

    ui_.produtos->setItemEditing(allowDecision);
    ui_.BtApto->setEnabled(allowDecision);
    ui_.BtNaoApto->setEnabled(allowDecision);

    const bool direct = !supportDb->webMode();
    SetupWaitWindow wait(direct);

    SupportDb = supportDb;
    MainDb = mainDb;
    OrderDb = orderDb;
    OrderKeys.clear();

    Qry_Geral.Close();
    Qry_Geral.setDatabase(OrderDb);
    Tr_Geral.setDefaultDatabase(OrderDb);
    const BranchAccess access = branchAccess();
    if (codDH.size() > 7)
        access.prepareGeral(HandheldHeaderSql()).ParamByName(QStringLiteral("xcoddh")).setAsString(codDH + u'%');
    // An old order is known by its number; this query wins when both apply.
    if (DigitsOnly(codDH).size() < 8 && orderNo > 0)
        access.prepareGeral(OldOrderHeaderSql()).ParamByName(QStringLiteral("xPedido")).setAsInteger(orderNo);
    Qry_Geral.Open();
    // Without its header there is nothing to analyse; the statements below would read a
    // client that is not there.
    if (Qry_Geral.isEmpty())
        throw Error(QStringLiteral("Pedido não encontrado."));

    OrderNo = orderNo;
    showHeader();
    OrderBranchDb = OrderDb->DatabaseName();

    const int clientCode = Qry_Geral.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asInteger();
    ui_.dadosPessoais->ui().LSaldo->setText(QStringLiteral("Saldo: ") +
                                            formatFloat(MoneyFormat, QueryFloat(*OrderDb, BalanceSql(clientCode))));
    ui_.dadosPessoais->showSerasa(Qry_Geral.fieldByName(QStringLiteral("SERASA")).asString() == ZELConsts::Yes);

    if (direct)
        showLot(codDH);

    ui_.memo->load(SupportDb, cpfCnpj);

    ui_.dadosPessoais->ui().LPerdidos->setText(
        QStringLiteral("Doc. Perd: ") + formatFloat(MoneyFormat, QueryFloat(*OrderDb, LostDocumentsSql(clientCode))));

    LoadOrderItems(*MainDb, codDH);
    AnalysedKeys = OrderKeys;
    if (OrderNo > 0 && !AnalysedKeys.contains(OrderKey(OrderNo, OrderBranchDb)))
        AnalysedKeys << OrderKey(OrderNo, OrderBranchDb);
    if (DigitsOnly(codDH).size() >= 8)
        LoadExchanges(*MainDb, codDH);

    for (DataGrid *grid : {ui_.produtos->ui().Grade1, ui_.contasReceber->ui().Grade2, ui_.historico->ui().Grade3,
                           ui_.cancelamentos->ui().Grade4, ui_.contasReceber->ui().Grade5,
                           ui_.cancelamentos->ui().Grade6, ui_.produtos->ui().GradeTroca,
                           ui_.decisoes->ui().GradeDecisoes})
        StyleGridTitles(*grid);
    ui_.dadosPessoais->loadExposure(context());
}

void TFormAnalise::showHeader()
{
    const Field &coddh = Qry_Geral.fieldByName(QStringLiteral("CODDH"));
    ui_.LPedido->setText(coddh.asString().isEmpty() ? QStringLiteral("Antigo: ") + QString::number(OrderNo)
                                                    : coddh.asString());
    ui_.LData->setText(dateText(Qry_Geral.fieldByName(QStringLiteral("DATA"))));
    ui_.LVendedor->setText(Qry_Geral.fieldByName(QStringLiteral("CODIGO_VENDEDOR")).asString() +
                           QStringLiteral(" - ") + Qry_Geral.fieldByName(QStringLiteral("NOME")).asString());
    ui_.LCliente->setText(Qry_Geral.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asString() +
                          QStringLiteral(" - ") + Qry_Geral.fieldByName(QStringLiteral("NOME_RAZAO")).asString());
    ui_.LTipo->setText(Qry_Geral.fieldByName(QStringLiteral("TIPO_PEDIDO")).asString());
    ui_.LPgtoStr->setText(Qry_Geral.fieldByName(QStringLiteral("PGTO")).asString());
    ui_.dadosPessoais->showClient(Qry_Geral);
    ui_.MObs->setPlainText(Qry_Geral.fieldByName(QStringLiteral("OBS")).asString());
    OrderStatus = Qry_Geral.fieldByName(QStringLiteral("STATUS")).asString();
}

void TFormAnalise::showLot(const QString &codDH)
{
    if (OrderNo > 0)
        showLotOf(LotByOrderNumberSql(OrderNo));
    else if (codDH.size() > 7)
        showLotOf(LotByGroupSql(codDH));
}

void TFormAnalise::showLotOf(const QString &sql)
{
    branchAccess().prepareGeral(sql).Open();
    Qry_Geral.first();
    ui_.LPrest->setText(Qry_Geral.fieldByName(QStringLiteral("CARREGAMENTO")).asString() + QStringLiteral(" / ") +
                        Qry_Geral.fieldByName(QStringLiteral("NUMERO")).asString());
}

void TFormAnalise::LPrestClick()
{
    branchAccess().connectBranch(OrderBranchDb, *MainDb);
    showLotOf(OrderNo < 1 ? LotByGroupSql(ui_.LPedido->text().left(18)) : LotByOrderNumberSql(OrderNo));
}

void TFormAnalise::WriteSerasaBack(const QString &cpfCnpj)
{
    const QString statement = SerasaUpdateSql(ui_.dadosPessoais->ui().CSerasa->currentText(), cpfCnpj);
    ClientDataSet &branches = BranchList();
    const Field &bNome = branches.fieldByName(ZELConsts::BranchNameField);
    const Field &bDb = branches.fieldByName(ZELConsts::BranchDbField);
    const BranchAccess access = branchAccess();
    for (branches.first(); !branches.eof(); branches.next()) {
        access.connectBranch(bDb.asString(), *MainDb, bNome.asString());
        TransactionScope transaction(Tr_Geral);
        Qry_Geral.SQL().clear();
        Qry_Geral.SQL().add(statement);
        Qry_Geral.ExecSQL();
        transaction.commit();
    }
}

// ---- items --------------------------------------------------------------------------------------

int TFormAnalise::FindClientInBranch(const QString &document) const
{
    return crivex::FindClientInBranch(DB1, document);
}

void TFormAnalise::LoadOrderItems(const TIBDatabase &credentialsDb, const QString &codDH)
{
    loadItemsInto(credentialsDb, codDH, OrderKeys);
}

void TFormAnalise::loadItemsInto(const TIBDatabase &credentialsDb, const QString &codDH, QStringList &keys)
{
    showTotals(ItemTotals{});
    if (DigitsOnly(codDH).isEmpty())
        return;
    showTotals(ui_.produtos->loadItems(credentialsDb, codDH, keys));
    ui_.PAguarde1->hide();
}

void TFormAnalise::LoadExchanges(TKovaIBDatabase &db, const QString &codDH)
{
    ui_.produtos->loadExchanges(db, codDH);
}

void TFormAnalise::showTotals(const ItemTotals &totals)
{
    QLabel *const labels[] = {ui_.LNormal, ui_.L50, ui_.L60, ui_.L70, ui_.L80, ui_.L90};
    for (int c = 0; c < ProductClassCount; ++c)
        labels[c]->setText(formatFloat(TotalFormat, totals.byClass[size_t(c)]));
    ui_.LTotalPedidoOriginal->setText(formatFloat(TotalFormat, totals.listPrice));
    ui_.LTotalPedidoUnitario->setText(formatFloat(TotalFormat, totals.total()));
}

void TFormAnalise::BtProdutosPedidoClick()
{
    ClientDataSet &history = ui_.historico->CS_Pedidos;
    showOrderItems(history.fieldByName(QStringLiteral("CODDH")).asString(),
                   history.fieldByName(QStringLiteral("BAIXADO")).asString() == ZELConsts::No, OrderKeys);
}

void TFormAnalise::BtProdutosDecisaoClick()
{
    // An order already decided is only looked at: its keys stay out of those this decision writes and its items
    // cannot be edited, so deciding this order never rewrites an earlier decision.
    QStringList shownOnly;
    showOrderItems(ui_.decisoes->CS_Decisoes.fieldByName(QStringLiteral("CODDH")).asString(), false, shownOnly);
}

void TFormAnalise::showOrderItems(const QString &codDH, bool open, QStringList &keys)
{
    loadItemsInto(*OrderDb, codDH.left(18), keys);
    ui_.produtos->setItemEditing(open);
    ui_.AdvOfficePager1->setCurrentIndex(PageProdutosPedido);
}

void TFormAnalise::AlterarQuantidade1Click()
{
    ClientDataSet &items = ui_.produtos->CS_Pedidos_Produtos;
    if (items.isEmpty())
        return;
    const EditedItem item = EditedItem::current(items);
    TFormAlterar dialog(this, item.quantity);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<qint32> quantity = ReducedQuantity(dialog.ui().EQtd->Value(), item.quantity);
    if (!quantity) {
        Dialogs::current().error(this, QStringLiteral("Quantidade inválida"));
        return;
    }
    ChangeItemQuantity(branchAccess(), *MainDb, item, *quantity);
    LoadOrderItems(*MainDb, item.codDH);
}

void TFormAnalise::ExcluirProduto1Click()
{
    ClientDataSet &items = ui_.produtos->CS_Pedidos_Produtos;
    if (items.isEmpty())
        return;
    const EditedItem item = EditedItem::current(items);
    if (!Dialogs::current().confirm(this, QStringLiteral("Deseja realmente excluir esse produto?")))
        return;
    DeleteItem(branchAccess(), *MainDb, item);
    LoadOrderItems(*MainDb, item.codDH);
}

void TFormAnalise::Grade1DblClick()
{
    if (ui_.produtos->ui().AlterarQuantidade1->isEnabled())
        AlterarQuantidade1Click();
}

// ---- pages --------------------------------------------------------------------------------------

void TFormAnalise::AdvOfficePager1Change(int index)
{
    QCoreApplication::processEvents();
    switch (index) {
    case PageContasReceber:
        if (ui_.contasReceber->isEmpty()) {
            showWaitPanel();
            BtAtualizarReceberClick();
        }
        break;
    case PageHistorico:
        if (ui_.historico->isEmpty()) {
            showWaitPanel();
            BtHistoricoClick();
        }
        break;
    case PageCancelamentos:
        if (ui_.cancelamentos->isEmpty()) {
            showWaitPanel();
            BtAtualizarCancelamentosClick();
        }
        break;
    case PageDecisoes:
        if (ui_.decisoes->isEmpty()) {
            showWaitPanel();
            BtAtualizarDecisoesClick();
        }
        break;
    default:
        break;
    }
}

void TFormAnalise::runPageLoad(const std::function<void()> &load)
{
    try {
        load();
    } catch (...) {
        HandleGuardedError(this, std::current_exception());
    }
    // Nothing may go on saying that a load still runs.
    ui_.PAguarde1->hide();
}

void TFormAnalise::BtAtualizarReceberClick()
{
    runPageLoad([this] { ui_.contasReceber->load(context()); });
}

void TFormAnalise::CBaixadoClick()
{
    ui_.contasReceber->load(context());
}

void TFormAnalise::BtPagamentosClick()
{
    ui_.contasReceber->showPayments(context());
}

void TFormAnalise::BtHistoricoClick()
{
    runPageLoad([this] { ui_.historico->load(context()); });
}

void TFormAnalise::BtAtualizarCancelamentosClick()
{
    runPageLoad([this] { ui_.cancelamentos->load(context()); });
}

void TFormAnalise::BtAtualizarDecisoesClick()
{
    runPageLoad([this] { ui_.decisoes->load(context(), AnalysedKeys); });
}

void TFormAnalise::BtFecharClick()
{
    reject();
}

void TFormAnalise::BtSupervisaoClick()
{
    ShowSupervisionRecord(SupportDb, OrderDb, DigitsOnly(ui_.dadosPessoais->ui().LCnpj->text()), this);
}

// ---- the decision and the memo ------------------------------------------------------------------

void TFormAnalise::BtAptoClick()
{
    TFormMotivo dialog(this);
    dialog.setWindowTitle(QStringLiteral("Observações"));
    dialog.ui().LMotivo->setText(QStringLiteral("Observações para Motoristas/Outros"));
    if (dialog.exec() == QDialog::Accepted)
        Decide(Decision::Apto, dialog.text(), dialog.sendToMemo());
}

void TFormAnalise::BtNaoAptoClick()
{
    TFormMotivo dialog(this);
    dialog.setWindowTitle(QStringLiteral("Motivo"));
    dialog.ui().LMotivo->setText(QStringLiteral("Especifique um Motivo"));
    if (dialog.exec() == QDialog::Accepted)
        Decide(Decision::NaoApto, dialog.text(), dialog.sendToMemo());
}

void TFormAnalise::Decide(Decision decision, const QString &text, bool sendToMemo)
{
    if (decision == Decision::NaoApto && IsBlankReason(text)) {
        Dialogs::current().information(this, QStringLiteral("Motivo não especificado."));
        return;
    }
    const BranchAccess access = branchAccess();
    for (const QString &entry : QStringList(OrderKeys)) {
        const OrderKeyParts key = SplitOrderKey(entry);
        const KeyOutcome outcome = WriteDecision(access, *MainDb, key, decision, OrderStatus, text);
        if (!outcome.written) {
            Dialogs::current().information(this, ChangedOrderMessage(key.order, outcome));
            continue;
        }
        if (sendToMemo) {
            const QString user = ParamListValue(DB1.Params(), QStringLiteral("user_name"));
            ui_.memo->appendLines(MemoNoteLines(decision, key.order, user, text, QDateTime::currentDateTime()));
            BtSalvarClick();
        }
    }
}

void TFormAnalise::BtSalvarClick()
{
    ui_.memo->save(SupportDb, ui_.dadosPessoais->ui().LCnpj->text());
}

void TFormAnalise::BtAbrirClick()
{
    ui_.memo->load(SupportDb, ui_.dadosPessoais->ui().LCnpj->text());
}

void TFormAnalise::BtFontesClick()
{
    ui_.memo->chooseFont();
}

void TFormAnalise::done(int result)
{
    if (ui_.memo->unsaved() && !Dialogs::current().confirm(this, QStringLiteral("O memo não foi salvo. Continuar?")))
        return;
    QDialog::done(result);
}

AnalysisContext TFormAnalise::context()
{
    return AnalysisContext{SupportDb, MainDb, OrderDb, branchAccess(),
                           DigitsOnly(ui_.dadosPessoais->ui().LCnpj->text()), ReferenceDate, OrderKeys};
}

BranchAccess TFormAnalise::branchAccess()
{
    return BranchAccess{DB1, Tr_Geral, Qry_Geral, Tr_Geral2, Qry_Geral2};
}

void TFormAnalise::showWaitPanel()
{
    placeWaitPanel();
    ui_.PAguarde1->show();
    ui_.PAguarde1->raise();
    ui_.PAguarde1->repaint();
}

void TFormAnalise::placeWaitPanel()
{
    const QRect pages = ui_.AdvOfficePager1->geometry();
    ui_.PAguarde1->move(pages.center() - QPoint(ui_.PAguarde1->width() / 2, ui_.PAguarde1->height() / 2));
}

bool TFormAnalise::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_.LPrest && event->type() == QEvent::MouseButtonRelease) {
        Guarded(this, [this] { LPrestClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAnalise::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Guarded(this, [this] { ui_.AdvOfficePager1->setCurrentIndex(PageDadosPessoais); });
}

void TFormAnalise::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (ui_.PAguarde1->isVisible())
        placeWaitPanel();
}

// ---- the analysis -------------------------------------------------------------------------------

void ShowOrderAnalysis(TKovaIBDatabase *SupportDb, TKovaIBDatabase *MainDb, TKovaIBDatabase *OrderDb,
                       const QString &CodDH, const QString &CpfCnpj, qint32 OrderNo, bool AllowDecision,
                       OrderQueue *Queue)
{
    auto form = std::make_unique<TFormAnalise>();
    if (Queue)
        form->UseOrderQueue(*Queue);
    form->SetUp(SupportDb, MainDb, OrderDb, CodDH, CpfCnpj, OrderNo, AllowDecision);
    form->setWindowState(Qt::WindowMaximized);
    const int result = form->exec();
    if (result == QDialog::Accepted && DigitsOnly(CpfCnpj).size() > 10)
        form->WriteSerasaBack(CpfCnpj);
    if (Queue)
        Queue->analysisEnded(QueueBar::endingOf(result));
}

} // namespace crivex
