#include "orders/UCrivex.h"

#include "analysis/UAnalisePedido.h"

#include "app/ExceptionGuard.h"
#include "app/FilterLock.h"
#include "data/BranchFanOut.h"
#include "data/BranchList.h"
#include "data/HostIni.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "grid/GridColumns.h"
#include "grid/QuickSearch.h"
#include "grid/Sorting.h"
#include "grid/TextUtils.h"
#include "orders/OrderListColours.h"
#include "orders/OrderListKeys.h"
#include "orders/OrderListMerge.h"
#include "orders/OrderListSql.h"
#include "orders/OrderLookups.h"
#include "orders/ReviewQueue.h"
#include "orders/UBuscaNome.h"
#include "orders/UFones.h"
#include "platform/firebird/SqlText.h"
#include "platform/system/Dialogs.h"
#include "platform/system/EventPump.h"
#include "platform/system/Formats.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace crivex {

namespace {

const QString AllBranches = QStringLiteral("TODOS");

} // namespace

TFormPrincipal::TFormPrincipal(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormPrincipal"));
    AIBZEL.setLoginPrompt(false);
    DBSuporte.setLoginPrompt(false);
    DB1.setLoginPrompt(false);
    Tr_Geral.setDefaultDatabase(&DB1);
    Qry_Geral.setDatabase(&DB1);
    Qry_Geral.setTransaction(&Tr_Geral);
    buildOrderFields();
    buildControls();
    BindOrderListKeys(*this);
    openAnalysis_ = defaultOpener();
}

TFormPrincipal::~TFormPrincipal()
{
    // The grid reads CS_Pedidos while it goes away with the child widgets.
    Grade->setDataSet(nullptr);
}

void TFormPrincipal::buildOrderFields()
{
    struct Def {
        const char *name;
        FieldType type;
        int size;
        const char16_t *label;
    };
    // Phones keep the width of their columns: a shorter field would cut digits that the
    // shared-phone check compares.
    static const Def defs[] = {
        {"DATA", FieldType::Date, 0, u"Data"},
        {"CODDH", FieldType::String, 20, u"Cód DH"},
        {"NOME_CLIENTE", FieldType::String, 50, u"Nome Cliente"},
        {"CPF_CNPJ", FieldType::String, 14, u"CPF/CNPJ"},
        {"COD_VENDEDOR", FieldType::Integer, 0, u"Cód Vendedor"},
        {"NOME_VENDEDOR", FieldType::String, 50, u"Nome Vendedor"},
        {"TOTAL", FieldType::Float, 0, u"Total"},
        {"PGTO", FieldType::String, 100, u"Pgto"},
        {"AUTORIZACAO", FieldType::Memo, 0, u""},
        {"DB", FieldType::String, 255, u""}, // as wide as the register's column: a cut one reaches no branch
        {"LOTE_COMPLETO", FieldType::String, 3, u"Lote Comp."},
        {"CIDADE", FieldType::String, 30, u"Cidade"},
        {"UF", FieldType::String, 2, u""},
        {"FLAG", FieldType::Integer, 0, u""},
        {"TELEFONE_RESIDENCIAL", FieldType::String, 20, u""},
        {"TELEFONE_COMERCIAL", FieldType::String, 20, u""},
        {"CELULAR", FieldType::String, 20, u""},
    };
    for (const Def &d : defs) {
        Field &f = CS_Pedidos.addField(QString::fromLatin1(d.name), d.type, d.size);
        f.setDisplayLabel(QString::fromUtf16(d.label));
    }
    CS_Pedidos.fieldByName(QStringLiteral("TOTAL")).setDisplayFormat(QString::fromUtf16(MoneyFormat));
    CS_Pedidos.createDataSet();
}

void TFormPrincipal::buildControls()
{
    auto labelFor = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };

    // ---- filters, in one row ----------------------------------------------------------------
    CTipo = new QComboBox(this);
    CTipo->setObjectName(QStringLiteral("CTipo"));
    CTipo->addItems(OrderStatusFilterNames());
    CTipo->setCurrentIndex(0);

    CCDs = new QComboBox(this);
    CCDs->setObjectName(QStringLiteral("CCDs"));
    CCDs->setMinimumContentsLength(14);
    CCDs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    CAgrupado = new QCheckBox(QStringLiteral("Motrar todos os CD's"), this);
    CAgrupado->setObjectName(QStringLiteral("CAgrupado"));

    CRepresentantes = new QComboBox(this);
    CRepresentantes->setObjectName(QStringLiteral("CRepresentantes"));
    CRepresentantes->setMinimumContentsLength(26);
    CRepresentantes->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    BtConsultar = new QPushButton(QStringLiteral("Consultar"), this);
    BtConsultar->setObjectName(QStringLiteral("BtConsultar"));
    BtConsultar->setDefault(false);
    BtConsultar->setAutoDefault(false);

    BtCampos = new QPushButton(QStringLiteral("Campos"), this);
    BtCampos->setObjectName(QStringLiteral("BtCampos"));
    BtCampos->setAutoDefault(false);

    BtAnalisar = new QToolButton(this);
    BtAnalisar->setObjectName(QStringLiteral("BtAnalisar"));
    BtAnalisar->setText(QStringLiteral("Analisar"));
    BtAnalisar->setToolTip(QStringLiteral("Analisar Lista"));
    BtAnalisar->setPopupMode(QToolButton::MenuButtonPopup);
    BtAnalisar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BtAnalisar->setMinimumWidth(BtConsultar->sizeHint().width() + 16);
    BtAnalisar->setEnabled(false);

    MenuAnalisar = new QMenu(BtAnalisar);
    MenuAnalisar->setObjectName(QStringLiteral("MenuAnalisar"));
    Pedido1 = MenuAnalisar->addAction(QStringLiteral("Pedido Selecionado"));
    Pedido1->setObjectName(QStringLiteral("Pedido1"));
    QMenu *porCliente = MenuAnalisar->addMenu(QStringLiteral("Por Cliente"));
    porCliente->setObjectName(QStringLiteral("PorCliente1"));
    CdigoCPFCNPJ1 = porCliente->addAction(QStringLiteral("Código ou CPF/CNPJ"));
    CdigoCPFCNPJ1->setObjectName(QStringLiteral("CdigoCPFCNPJ1"));
    NomeRazoSocial1 = porCliente->addAction(QStringLiteral("Nome/Razão Social"));
    NomeRazoSocial1->setObjectName(QStringLiteral("NomeRazoSocial1"));
    PorPedido1 = MenuAnalisar->addAction(QStringLiteral("Por Pedido"));
    PorPedido1->setObjectName(QStringLiteral("PorPedido1"));
    MenuAnalisar->addSeparator();
    ModoFila1 = MenuAnalisar->addAction(QStringLiteral("Modo Fila de Análise"));
    ModoFila1->setObjectName(QStringLiteral("ModoFila1"));
    ModoFila1->setCheckable(true);
    ModoFila1->setChecked(false);
    BtAnalisar->setMenu(MenuAnalisar);
    for (QAction *entry : {Pedido1, CdigoCPFCNPJ1, NomeRazoSocial1, PorPedido1})
        entry->setEnabled(false);
    BtAnalisar->installEventFilter(this);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    filters->addWidget(labelFor(QStringLiteral("Tipo:"), CTipo));
    filters->addWidget(CTipo);
    filters->addSpacing(10);
    filters->addWidget(labelFor(QStringLiteral("CD:"), CCDs));
    filters->addWidget(CCDs);
    filters->addWidget(CAgrupado);
    filters->addSpacing(10);
    filters->addWidget(labelFor(QStringLiteral("Repres:"), CRepresentantes));
    filters->addWidget(CRepresentantes);
    filters->addSpacing(6);
    filters->addWidget(BtConsultar);
    filters->addStretch(1);
    filters->addWidget(BtCampos);
    filters->addWidget(BtAnalisar);

    // ---- the grid -------------------------------------------------------------------------
    Grade = new DataGrid(this);
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->setSortOnTitleClick(false);
    Grade->setDataSet(&CS_Pedidos,
                      {QStringLiteral("DATA"), QStringLiteral("CODDH"), QStringLiteral("NOME_CLIENTE"),
                       QStringLiteral("CIDADE"), QStringLiteral("UF"), QStringLiteral("CPF_CNPJ"),
                       QStringLiteral("COD_VENDEDOR"), QStringLiteral("NOME_VENDEDOR"),
                       QStringLiteral("TOTAL"), QStringLiteral("PGTO")});
    Grade->setColorRule(&GradeGetCellParams);
    {
        // Widths in digits, so that the ten columns fit a 1366-pixel screen; Pgto takes the rest.
        static const std::pair<const char *, int> widths[] = {
            {"DATA", 10},         {"CODDH", 18},        {"NOME_CLIENTE", 30}, {"CIDADE", 20},
            {"UF", 3},            {"CPF_CNPJ", 14},     {"COD_VENDEDOR", 11}, {"NOME_VENDEDOR", 19},
            {"TOTAL", 11},        {"PGTO", 16},
        };
        const int digit = Grade->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        for (const auto &[field, chars] : widths) {
            const int column = Grade->gridModel().columnOfField(QString::fromLatin1(field));
            if (column >= 0)
                Grade->setColumnWidth(column, chars * digit + 12);
        }
        Grade->horizontalHeader()->setStretchLastSection(true);
    }
    Grade->installEventFilter(this);

    // ---- caption bar with the legend and the progress bar -----------------------------------
    PCaption = new QFrame(this);
    PCaption->setObjectName(QStringLiteral("PCaption"));
    PCaption->setFrameShape(QFrame::StyledPanel);
    PCaption->setAutoFillBackground(true);
    {
        QPalette pal = PCaption->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
        PCaption->setPalette(pal);
    }
    LObservacoes = new QLabel(QStringLiteral("OBSERVAÇÕES"), PCaption);
    LObservacoes->setObjectName(QStringLiteral("LObservacoes"));
    LVerificarCadastro = new QLabel(QStringLiteral("Verificar Cadastro"), PCaption);
    LVerificarCadastro->setObjectName(QStringLiteral("LVerificarCadastro"));
    {
        QFont bold = LObservacoes->font();
        bold.setBold(true);
        LObservacoes->setFont(bold);
        LVerificarCadastro->setFont(bold);
        QPalette red = LVerificarCadastro->palette();
        red.setColor(QPalette::WindowText, CheckRegistrationColour());
        LVerificarCadastro->setPalette(red);
    }
    P1 = new QProgressBar(PCaption);
    P1->setObjectName(QStringLiteral("P1"));
    P1->setTextVisible(false);
    P1->setMaximumHeight(14);
    P1->setFixedWidth(260);
    P1->setValue(0);
    P1->hide();
    auto *caption = new QHBoxLayout(PCaption);
    caption->setContentsMargins(8, 3, 8, 3);
    caption->addWidget(LObservacoes);
    caption->addStretch(1);
    caption->addWidget(P1);
    caption->addSpacing(16);
    caption->addWidget(LVerificarCadastro);

    DBObs = new QTextEdit(this);
    DBObs->setObjectName(QStringLiteral("DBObs"));
    DBObs->setReadOnly(true);
    DBObs->setAcceptRichText(false);
    DBObs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBObs->setFixedHeight(fontMetrics().lineSpacing() * 4 + 10);

    // ---- quick search and totals ----------------------------------------------------------
    cCampos = new QComboBox(this);
    cCampos->setObjectName(QStringLiteral("cCampos"));
    cCampos->setMinimumContentsLength(16);
    cCampos->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    eValor = new QLineEdit(this);
    eValor->setObjectName(QStringLiteral("eValor"));
    eValor->setMinimumWidth(220);
    eValor->setClearButtonEnabled(true);
    LTotal = new QLabel(QStringLiteral("Total de Pedidos:"), this);
    LTotal->setObjectName(QStringLiteral("LTotal"));
    LTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        QFont bold = LTotal->font();
        bold.setBold(true);
        LTotal->setFont(bold);
    }

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(labelFor(QStringLiteral("Localizar:"), cCampos));
    bottom->addWidget(cCampos);
    bottom->addWidget(eValor);
    bottom->addStretch(1);
    bottom->addWidget(LTotal);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(4);
    main->addLayout(filters);
    main->addWidget(Grade, 1);
    main->addSpacing(2);
    main->addWidget(PCaption);
    main->addWidget(DBObs);
    main->addLayout(bottom);

    // ---- the wait panel, above everything, placed by hand ----------------------------------
    PAguarde = new QFrame(this);
    PAguarde->setObjectName(QStringLiteral("PAguarde"));
    PAguarde->setFrameShape(QFrame::Panel);
    PAguarde->setFrameShadow(QFrame::Raised);
    PAguarde->setLineWidth(2);
    PAguarde->setAutoFillBackground(true);
    {
        auto *text = new QLabel(QStringLiteral("Aguarde..."), PAguarde);
        text->setAlignment(Qt::AlignCenter);
        QFont big = text->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.4);
        text->setFont(big);
        auto *box = new QVBoxLayout(PAguarde);
        box->addWidget(text);
    }
    PAguarde->resize(220, 64);
    PAguarde->hide();

    // ---- events, each through the guard -----------------------------------------------------
    connect(CCDs, &QComboBox::activated, this, GuardedSlot(this, [this] { CCDsClick(); }));
    connect(CAgrupado, &QCheckBox::clicked, this, GuardedSlot(this, [this] { CAgrupadoClick(); }));
    connect(BtConsultar, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtConsultarClick(); }));
    connect(BtCampos, &QPushButton::clicked, this, GuardedSlot(this, [this] { BtCamposClick(); }));
    connect(BtAnalisar, &QToolButton::clicked, this, GuardedSlot(this, [this] { Pedido1Click(); }));
    connect(Pedido1, &QAction::triggered, this, GuardedSlot(this, [this] { Pedido1Click(); }));
    connect(CdigoCPFCNPJ1, &QAction::triggered, this, GuardedSlot(this, [this] { CdigoCPFCNPJ1Click(); }));
    connect(NomeRazoSocial1, &QAction::triggered, this, GuardedSlot(this, [this] { NomeRazoSocial1Click(); }));
    connect(PorPedido1, &QAction::triggered, this, GuardedSlot(this, [this] { PorPedido1Click(); }));
    connect(eValor, &QLineEdit::textChanged, this, GuardedSlot(this, [this] { eValorChange(); }));
    connect(Grade, &DataGrid::titleClicked, this,
            GuardedSlot(this, [this](int column, const QString &) { GradeTitleBtnClick(column); }));
    connect(Grade, &DataGrid::currentRowChanged, this,
            GuardedSlot(this, [this] { showCurrentAuthorisation(); }));
    connect(Grade, &QAbstractItemView::doubleClicked, this, GuardedSlot(this, [this] { GradeDblClick(); }));
}

// ---- start --------------------------------------------------------------------------------------

void TFormPrincipal::StartOrderList()
{
    ReplaceBranchList(LoadCacheFile(ZELConsts::BranchesFile));
    // Held for the whole start: a second window started while events run replaces the list.
    const std::shared_ptr<ClientDataSet> branchList = SharedBranchList();
    ClientDataSet &branches = *branchList;
    branches.first();

    LoadRepresentatives();

    StyleGridTitles(*Grade);
    ListFields(CS_Pedidos, *cCampos, false);
    cCampos->setCurrentIndex(cCampos->count() > 0 ? 0 : -1);

    CCDs->clear();
    const Field &nome = branches.fieldByName(ZELConsts::BranchNameField);
    for (branches.first(); !branches.eof(); branches.next())
        CCDs->addItem(nome.asString());

    const QString storeDefault = ReadStoreDefault();
    int selected = -1;
    for (int i = 0; i < CCDs->count(); ++i) {
        if (CCDs->itemText(i).compare(storeDefault, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    CCDs->setCurrentIndex(selected);

    const QString branch = CCDs->currentText();
    SetLastLoadedBranchName(branch);
    branches.first();
    branches.locate(ZELConsts::BranchNameField, branch);

    LoadOrderList();
}

// ---- the order list ---------------------------------------------------------------------------

void TFormPrincipal::LoadOrderList()
{
    centreWaitPanel();
    PAguarde->show();
    PAguarde->raise();
    PAguarde->repaint();

    const QString selection = CAgrupado->isChecked() ? AllBranches : CCDs->currentText();
    const auto status = OrderStatusFilter(qBound(0, CTipo->currentIndex(), 2));
    std::optional<int> representative;
    if (CRepresentantes->currentIndex() > 0)
        representative = CRepresentantes->currentData().toInt();

    FilterLock lock({CTipo, CCDs, CAgrupado, CRepresentantes, BtConsultar, BtCampos});
    BtAnalisar->setEnabled(false);
    // Read before any event runs: a second window replaces the branch list for later loads.
    const std::vector<BranchTarget> branches =
        BranchTargets(BranchList(), ZELConsts::BranchNameField, ZELConsts::BranchDbField,
                      [&](const BranchTarget &branch) {
                          return selection == AllBranches || selection == branch.name;
                      });
    grandTotal_ = 0;
    CS_Pedidos.emptyDataSet();
    // The rows go in in load order and are sorted once at the end; the previous load's sort
    // would place every new row on its own.
    CS_Pedidos.clearIndexDefs();
    CS_Pedidos.setIndexFieldNames(QString());
    Grade->dataSetChanged();

    try {
        mergeOrders(branches, OrderListStatement(status, representative));
    } catch (...) {
        // Nothing of a half-finished load is shown, the totals say what the grid holds, and
        // nothing tells the analyst that a load still runs.
        grandTotal_ = 0;
        CS_Pedidos.emptyDataSet();
        showTotals();
        Grade->dataSetChanged();
        P1->setValue(0);
        P1->hide();
        PAguarde->hide();
        throw;
    }

    showTotals();
    SortDataSet(CS_Pedidos, QStringLiteral("DATA"), false);
    CS_Pedidos.first();
    Grade->dataSetChanged();

    P1->hide();
    BtAnalisar->setEnabled(true);
    PAguarde->hide();
    emit orderListLoaded();
}

void TFormPrincipal::mergeOrders(const std::vector<BranchTarget> &branches, const QStringList &statement)
{
    // Every branch at once, each on a connection of its own; P1 counts the branches that answered.
    FanOutOptions options;
    options.progress = [this](int finished, int total) {
        P1->setMaximum(total);
        P1->setValue(finished);
        P1->show();
    };
    const auto answered = RunOnBranches(branches, AIBZEL, [&statement](BranchSession &session) {
        session.open(statement);
    }, options);

    // Merged in the branch list's order, so the same key takes the columns of the later branch.
    OrderListMerge merge(CS_Pedidos);
    for (const auto &session : answered) {
        TKovaIBQuery &rows = session->query();
        int progress = 0;
        P1->setMaximum(rows.recordCount());
        P1->setValue(0);
        P1->show();
        EventPump pump([&] { P1->setValue(progress); });
        merge.mergeBranch(rows, session->branch().database, [&] {
            ++progress;
            pump.tick();
        });
        P1->setValue(0);
    }
    grandTotal_ = merge.grandTotal();
}

void TFormPrincipal::showTotals()
{
    LTotal->setText(QStringLiteral("Total de Pedidos: ") +
                    formatFloat(MoneyFormat, grandTotal_) +
                    QStringLiteral(" - Qtd:") + QString::number(CS_Pedidos.recordCount()));
}

void TFormPrincipal::LoadRepresentatives()
{
    BtConsultar->setEnabled(false);
    const QString branch = CCDs->currentText();
    if (LastLoadedBranchName().isEmpty() || LastLoadedBranchName() != branch) {
        FilterLock lock({CTipo, CCDs, CAgrupado, CRepresentantes, BtCampos});
        try {
            fillRepresentatives();
        } catch (...) {
            // The analyst can still ask for a list, and nothing says that a rebuild still runs.
            P1->setValue(0);
            P1->hide();
            BtConsultar->setEnabled(true);
            throw;
        }
    }
    SetLastLoadedBranchName(CCDs->currentText());
    BtConsultar->setEnabled(true);
}

void TFormPrincipal::fillRepresentatives()
{
    WriteRepresentativesCache(AIBZEL);
    const std::unique_ptr<ClientDataSet> reps = LoadCacheFile(ZELConsts::RepresentativesFile);
    reps->first();
    const Field &codigo = reps->fieldByName(ZELConsts::RepresentativeCodeField);
    const Field &nome = reps->fieldByName(ZELConsts::RepresentativeNameField);

    P1->setMaximum(reps->recordCount());
    P1->setValue(0);
    P1->show();
    CRepresentantes->clear();
    int progress = 0;
    EventPump pump([&] { P1->setValue(progress); });
    for (; !reps->eof(); reps->next()) {
        ++progress;
        // The entry shows the code cut to four characters; the filter takes the code itself,
        // so a five-digit code does not select the orders of another representative.
        CRepresentantes->addItem(PadText(u'0', u'A', codigo.asString(), 4) +
                                     QStringLiteral(" - ") + nome.asString(),
                                 codigo.asInteger());
        pump.tick();
    }
    P1->setValue(0);
    P1->hide();
    CRepresentantes->insertItem(0, AllBranches);
    CRepresentantes->setCurrentIndex(0);
}

void TFormPrincipal::CCDsClick()
{
    // The list belongs to the branch the combo named before; emptied first, it never shows
    // under the new name, also when the switch fails.
    CS_Pedidos.emptyDataSet();
    Grade->dataSetChanged();

    ClientDataSet &branches = BranchList();
    branches.first();
    branches.locate(ZELConsts::BranchNameField, CCDs->currentText());

    AIBZEL.setConnected(false);
    AIBZEL.setDatabaseName(branches.fieldByName(ZELConsts::BranchDbField).asString());
    AIBZEL.setConnected(true);

    LoadRepresentatives();
    WriteConfigurationCache(AIBZEL, ZELConsts::ConfigurationFile);
}

void TFormPrincipal::CAgrupadoClick()
{
    CCDs->setEnabled(!CAgrupado->isChecked());
}

void TFormPrincipal::GradeTitleBtnClick(int column)
{
    const QString field = Grade->gridModel().fieldName(column);
    if (field.isEmpty())
        return;
    SortDataSet(CS_Pedidos, field, false);
    Grade->dataSetChanged();
}

void TFormPrincipal::BtConsultarClick()
{
    LoadOrderList();
}

void TFormPrincipal::BtCamposClick()
{
    ChooseGridColumns(*Grade, false);
}

void TFormPrincipal::GradeDblClick()
{
    if (BtAnalisar->isEnabled())
        Pedido1Click();
}

void TFormPrincipal::Pedido1Click()
{
    if (ModoFila1->isChecked()) {
        runReviewQueue();
        return;
    }
    if (openSelectedOrder(nullptr) && Dialogs::current().confirm(this, QStringLiteral("Deseja atualizar a lista agora?")))
        LoadOrderList();
}

void TFormPrincipal::runReviewQueue()
{
    ReviewQueue queue(CS_Pedidos, [this](OrderQueue &q) {
        Grade->syncCurrentRow();
        return openSelectedOrder(&q);
    }, this);
    try {
        if (!queue.run())
            return;
    } catch (...) {
        // What was decided before the failure is in the database: the list shows it anyway.
        HandleGuardedError(this, std::current_exception());
    }
    LoadOrderList();
}

bool TFormPrincipal::openSelectedOrder(OrderQueue *queue)
{
    const auto field = [this](const char *name) {
        return CS_Pedidos.fieldByName(QString::fromLatin1(name)).asString();
    };
    if (field("LOTE_COMPLETO") == ZELConsts::No) {
        Dialogs::current().information(this, QStringLiteral("Esse pedido faz parte de um lote ainda incompleto. "
                                                            "Aguarde até que esteja pronto para analisar."));
        Grade->setFocus();
        return false;
    }
    CheckSharedPhones(AIBZEL, field("TELEFONE_RESIDENCIAL"), field("TELEFONE_COMERCIAL"), field("CELULAR"), this);
    // With all branches listed the flag still comes from the branch the combo shows.
    const std::optional<QVariant> allowed =
        ReadCacheValue(ZELConsts::BranchesFile, ZELConsts::AnalisarPedido,
                       QStringLiteral("nome = ") + QuotedSqlString(CCDs->currentText()));
    const bool allowDecision = allowed && allowed->toString() == ZELConsts::Yes;
    OpenOrderForAnalysis(field("CODDH"), field("CPF_CNPJ"), field("DB"), 0, allowDecision, queue);
    return true;
}

void TFormPrincipal::CdigoCPFCNPJ1Click()
{
    const std::optional<QString> typed = Dialogs::current().inputText(
        this, QStringLiteral("Análise Por Cliente"), QStringLiteral("Código ou CPF/CNPJ do Cliente"), QString());
    if (!typed)
        return;
    connectSelectedBranch();
    const QString digits = DigitsOnly(*typed);
    // Fewer digits than a CPF has are a client code.
    const QString document = digits.size() < 11 ? DocumentByClientCode(DB1, TypedNumber(digits)) : digits;
    openLatestOrderOfClient(document);
}

void TFormPrincipal::NomeRazoSocial1Click()
{
    TFormCliente search(this);
    connectSelectedBranch();
    search.Qry_Clientes.setDatabase(&DB1);
    search.Tr_Clientes.setDefaultDatabase(&DB1);
    StyleGridTitles(*search.ui().Grade2);
    if (search.exec() != QDialog::Accepted || !search.Qry_Clientes.active() || search.Qry_Clientes.isEmpty())
        return;
    openLatestOrderOfClient(DigitsOnly(search.Qry_Clientes.fieldByName(QStringLiteral("CPF_CNPJ")).asString()));
}

void TFormPrincipal::PorPedido1Click()
{
    const std::optional<QString> typed = Dialogs::current().inputText(
        this, QStringLiteral("Análise Por Cliente"), QStringLiteral("Número/Cód DH do Pedido"), QString());
    if (!typed)
        return;
    connectSelectedBranch();
    const QString digits = DigitsOnly(*typed);
    // 18 digits and more are a handheld code, fewer an order number.
    const QString orderCode = digits.size() < 18 ? OrderCodeByNumber(DB1, TypedNumber(digits)) : digits;
    if (!DigitsOnly(orderCode).isEmpty()) {
        OpenOrderForAnalysis(orderCode, DocumentByOrderCode(DB1, orderCode), DB1.DatabaseName(), 0, false);
        return;
    }
    const qint32 orderNo = TypedOrderNumber(digits);
    if (orderNo <= 0) {
        Dialogs::current().information(this, QStringLiteral("Pedido não encontrado."));
        return;
    }
    // Without a handheld code the group cannot name the client: the order itself does.
    OpenOrderForAnalysis(QString(), DocumentByOrderNumber(DB1, orderNo), DB1.DatabaseName(), orderNo, false);
}

void TFormPrincipal::openLatestOrderOfClient(const QString &document)
{
    const QString orderCode = LatestOrderCode(DB1, document);
    if (!DigitsOnly(orderCode).isEmpty()) {
        OpenOrderForAnalysis(orderCode, document, DB1.DatabaseName(), 0, false);
        return;
    }
    const qint32 orderNo = LatestOrderNumber(DB1, document);
    if (orderNo <= 0) {
        Dialogs::current().information(this, QStringLiteral("Nenhum pedido encontrado para esse cliente."));
        return;
    }
    OpenOrderForAnalysis(QString(), document, DB1.DatabaseName(), orderNo, false);
}

void TFormPrincipal::OpenOrderForAnalysis(const QString &orderCode, const QString &document,
                                          const QString &branchDb, qint32 orderNo, bool allowDecision,
                                          OrderQueue *queue)
{
    if (DigitsOnly(document).isEmpty()) {
        Dialogs::current().information(this, QStringLiteral("CPF/CNPJ do cliente inválido. Corrija-o no cadastro."));
        return;
    }
    ConnectBranch(DB1, branchDb, AIBZEL);
    openAnalysis_(&DBSuporte, &AIBZEL, &DB1, orderCode.left(18), document, orderNo, allowDecision, queue);
}

void TFormPrincipal::setOrderAnalysisOpener(OrderAnalysisOpener opener)
{
    openAnalysis_ = opener ? std::move(opener) : defaultOpener();
}

OrderAnalysisOpener TFormPrincipal::defaultOpener()
{
    return &ShowOrderAnalysis;
}

void TFormPrincipal::connectSelectedBranch()
{
    ClientDataSet &branches = BranchList();
    branches.first();
    branches.locate(ZELConsts::BranchNameField, CCDs->currentText());
    ConnectBranch(DB1, branches.fieldByName(ZELConsts::BranchDbField).asString(), AIBZEL,
                  branches.fieldByName(ZELConsts::BranchNameField).asString());
}

void TFormPrincipal::eValorChange()
{
    QuickSearch(CS_Pedidos, eValor->text(), *cCampos, LocateOptions(LocateOption::PartialKey),
                cCampos->currentIndex());
    Grade->syncCurrentRow();
}

// ---- window events --------------------------------------------------------------------------------

bool TFormPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == BtAnalisar && event->type() == QEvent::EnabledChange) {
        // The entries' keys work exactly while the button, and so its menu, does.
        Guarded(this, [this] {
            for (QAction *entry : {Pedido1, CdigoCPFCNPJ1, NomeRazoSocial1, PorPedido1})
                entry->setEnabled(BtAnalisar->isEnabled());
        });
    }
    if (watched == Grade && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Guarded(this, [this] { GradeDblClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    Guarded(this, [this] { AIBZEL.setConnected(false); });
    QWidget::closeEvent(event);
    emit closed();
}

void TFormPrincipal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (PAguarde->isVisible())
        centreWaitPanel();
}

void TFormPrincipal::centreWaitPanel()
{
    PAguarde->move(width() / 2 - PAguarde->width() / 2, height() / 2 - PAguarde->height() / 2);
}

void TFormPrincipal::showCurrentAuthorisation()
{
    const QString text = CS_Pedidos.isEmpty() || CS_Pedidos.eof()
                             ? QString()
                             : CS_Pedidos.fieldByName(QStringLiteral("AUTORIZACAO")).asString();
    if (DBObs->toPlainText() != text)
        DBObs->setPlainText(text);
}

} // namespace crivex
