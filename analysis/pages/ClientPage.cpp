/*
 * Builds the page of one client and fills it in independent steps: showClient copies the
 * registration from the header row, and loadExposure computes the credit picture once and hands
 * its parts to four panels. The constructor makes the widgets and keeps their pointers in ui_,
 * which the other methods write through. The Serasa combo box is shared state: its index decides
 * the colour of the shape and feeds the credit checks. The picture is kept after a load, so
 * changing the flag reworks the checks without reading any database again.
 */
#include "analysis/pages/ClientPage.h"

#include "analysis/core/AnalysisColours.h"
#include "analysis/core/PageParts.h"
#include "analysis/credit/AgeingChart.h"
#include "analysis/credit/BehaviourPanel.h"
#include "analysis/credit/ChecksPanel.h"
#include "analysis/credit/Exposure.h"
#include "analysis/credit/ExposurePanel.h"
#include "app/ExceptionGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Errors.h"
#include "platform/system/Formats.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace crivex {

namespace {

using Ui = ClientPage::Ui;

// One label of the client: its caption, the label and the header column it shows.
struct ClientField {
    const char16_t *caption;
    const char *label;
    const char *column;
    // A pointer to a member of Ui, so that one loop can create and store the labels and another
    // can fill them, with no code per field.
    QLabel *Ui::*member = nullptr;
};

// The order counts: the constructor pairs entry i with places[i], so an entry added or moved here
// needs the same change there. Each column must be a field of the header query, as showClient
// looks it up by name.
const ClientField clientFields[] = {
    {u"Código", "LCodigo", "CODIGO_CLIENTE", &Ui::LCodigo},
    {u"Razão Social / Nome", "LNome", "NOME_RAZAO", &Ui::LNome},
    {u"Nome de Fantasia", "LFantasia", "FANTASIA", &Ui::LFantasia},
    {u"Nome Popular", "LNomePopular", "NOME_POPULAR", &Ui::LNomePopular},
    {u"CNPJ / CPF", "LCnpj", "CPF_CNPJ", &Ui::LCnpj},
    {u"Insc. Estadual / RG", "LInscricao", "RG_IE", &Ui::LInscricao},
    {u"Endereço", "LEndereco", "ENDERECO", &Ui::LEndereco},
    {u"Número", "LNumero", "NUMERO", &Ui::LNumero},
    {u"Bairro", "LBairro", "BAIRRO", &Ui::LBairro},
    {u"Cidade", "LCidade", "CIDADE", &Ui::LCidade},
    {u"UF", "LUF", "UF", &Ui::LUF},
    {u"CEP", "LCEP", "CEP", &Ui::LCEP},
    {u"Tel. Comercial", "LComercial", "TELEFONE_COMERCIAL", &Ui::LComercial},
    {u"Tel. Residencial", "LResidencial", "TELEFONE_RESIDENCIAL", &Ui::LResidencial},
    {u"Celular", "LCelular", "CELULAR", &Ui::LCelular},
    {u"E-Mail", "LEMail", "E_MAIL", &Ui::LEMail},
    {u"Data de Cadastro", "LCadastro", "DATA_CADASTRO", &Ui::LCadastro},
};

QLabel *captionLabel(QWidget *parent, const QString &text)
{
    auto *caption = new QLabel(text, parent);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, QColor(70, 70, 70));
    caption->setPalette(pal);
    return caption;
}

} // namespace

ClientPage::ClientPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageDadosPessoais"));

    // The registration in two columns of caption over value; the wide texts span both.
    auto *registration = new QGroupBox(QStringLiteral("Cliente"), this);
    auto *grid = new QGridLayout(registration);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    struct Place { int row, column, span; };
    // Rows of caption + value pairs: (row, column, column span) per field, in table order.
    static const Place places[] = {
        {0, 0, 1}, {0, 1, 3}, {2, 0, 2}, {2, 2, 2}, {4, 0, 1}, {4, 1, 1}, {6, 0, 2}, {6, 2, 1},
        {6, 3, 1}, {8, 0, 2}, {8, 2, 1}, {8, 3, 1}, {10, 0, 1}, {10, 1, 1}, {10, 2, 1}, {4, 2, 2},
        {10, 3, 1},
    };
    // The loop runs over the fields, so places needs at least as many entries; both have 17. The
    // caption goes in the given row and the value in the next, which is why the rows step by two.
    // Entry 1, the name, has {0, 1, 3}: caption in row 0, value in row 1, both across columns 1 to
    // 3.
    for (size_t i = 0; i < std::size(clientFields); ++i) {
        const ClientField &f = clientFields[i];
        const Place &p = places[i];
        QLabel *value = MakeValueLabel(registration, f.label, QString(), 1.05);
        // The value takes the width of its columns but keeps its own height, so spare height does
        // not pull caption and value apart.
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui_.*(f.member) = value;
        grid->addWidget(captionLabel(registration, QString::fromUtf16(f.caption)), p.row, p.column, 1, p.span);
        grid->addWidget(value, p.row + 1, p.column, 1, p.span);
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    // The last values are in row 11 (10 + 1), so the empty row 12 takes the spare height and the
    // fields stay together at the top.
    grid->setRowStretch(12, 1);

    // Credit: the Serasa flag, the balance and the lost documents.
    auto *credit = new QGroupBox(QStringLiteral("Crédito"), this);
    ui_.SSerasa = new QFrame(credit);
    ui_.SSerasa->setObjectName(QStringLiteral("SSerasa"));
    ui_.SSerasa->setFixedSize(28, 28);
    ui_.SSerasa->setFrameShape(QFrame::Box);
    // paintSerasa sets the Window colour of the palette; without this a child frame would not fill
    // its background with it.
    ui_.SSerasa->setAutoFillBackground(true);
    ui_.CSerasa = new QComboBox(credit);
    ui_.CSerasa->setObjectName(QStringLiteral("CSerasa"));
    // The order of the items is a rule of the page: index 0 means flagged in showSerasa,
    // serasaShown and paintSerasa alike.
    ui_.CSerasa->addItems({QStringLiteral("SIM"), QStringLiteral("NÃO")});
    ui_.CSerasa->setCurrentIndex(1);
    auto *serasaCaption = new QLabel(QStringLiteral("Serasa:"), credit);
    serasaCaption->setBuddy(ui_.CSerasa);
    ui_.LSaldo = new QLabel(QStringLiteral("Saldo: "), credit);
    ui_.LSaldo->setObjectName(QStringLiteral("LSaldo"));
    ui_.LPerdidos = new QLabel(QStringLiteral("Doc. Perd: "), credit);
    ui_.LPerdidos->setObjectName(QStringLiteral("LPerdidos"));
    {
        QFont big = ui_.LSaldo->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.25);
        ui_.LSaldo->setFont(big);
        ui_.LPerdidos->setFont(big);
    }
    auto *serasaRow = new QHBoxLayout;
    serasaRow->addWidget(serasaCaption);
    serasaRow->addWidget(ui_.SSerasa);
    serasaRow->addWidget(ui_.CSerasa);
    serasaRow->addStretch(1);
    auto *creditBox = new QVBoxLayout(credit);
    creditBox->addLayout(serasaRow);
    creditBox->addSpacing(8);
    creditBox->addWidget(ui_.LSaldo);
    creditBox->addWidget(ui_.LPerdidos);
    creditBox->addSpacing(8);
    ui_.PExposicao = new ExposurePanel(credit);
    creditBox->addWidget(ui_.PExposicao);
    ui_.PVerificacoes = new ChecksPanel(credit);
    creditBox->addWidget(ui_.PVerificacoes);
    creditBox->addStretch(1);

    ui_.BtSupervisao = new QPushButton(QStringLiteral("Dados Adicionais da Supervisão"), this);
    ui_.BtSupervisao->setObjectName(QStringLiteral("BtSupervisao"));
    // In a dialog an auto-default button could be pressed by Enter typed in another field; this
    // one has to be chosen.
    ui_.BtSupervisao->setAutoDefault(false);
    ui_.BtConsultarCNPJ = new QPushButton(QStringLiteral("Consultar CPF ou CNPJ"), this);
    ui_.BtConsultarCNPJ->setObjectName(QStringLiteral("BtConsultarCNPJ"));
    ui_.BtConsultarCNPJ->setAutoDefault(false);
    // Added after the stretch, so both buttons sit at the bottom of the credit box. The layout
    // also makes them children of that box, though they were created on the page.
    creditBox->addWidget(ui_.BtSupervisao);
    creditBox->addWidget(ui_.BtConsultarCNPJ);

    // The charts take the room the registration leaves under it.
    ui_.PAtraso = new AgeingChart(this);
    ui_.PComportamento = new BehaviourPanel(this);
    auto *client = new QVBoxLayout;
    client->addWidget(registration, 0);
    client->addWidget(ui_.PAtraso, 1);
    client->addWidget(ui_.PComportamento, 1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    // The page's width is shared three parts to one between the registration with its charts and
    // the credit box.
    row->addLayout(client, 3);
    row->addWidget(credit, 1);

    // The index was set before the signal is connected below, so the first colour has to be
    // painted by hand.
    paintSerasa();
    // The signal comes for changes made by code as well as by the analyst, so a showSerasa that
    // changes the item also refreshes the checks.
    connect(ui_.CSerasa, &QComboBox::currentIndexChanged, this, GuardedSlot(this, [this] {
        paintSerasa();
        showChecks();
    }));
}

void ClientPage::showClient(const ClientDataSet &header)
{
    for (const ClientField &f : clientFields) {
        const Field &field = header.fieldByName(QString::fromLatin1(f.column));
        QString text = field.asString();
        // Dates are given a fixed format here instead of the field's own text, and a null date
        // shows as an empty label.
        if (field.dataType() == FieldType::Date || field.dataType() == FieldType::DateTime)
            text = field.isNull() ? QString() : formatDateTime(QStringLiteral("dd/mm/yyyy"), field.asDateTime());
        (ui_.*(f.member))->setText(text);
    }
}

void ClientPage::loadExposure(const AnalysisContext &context, const std::function<CreditSupport()> &supportRead)
{
    // Dropped before anything can fail, so a failed load leaves no picture of an earlier client.
    // showChecks then does nothing, and a change of the flag cannot replace the failure text in
    // the checks panel.
    credit_.reset();
    try {
        const CreditThresholds thresholds = LoadCreditThresholds();
        // An empty supportRead tests false, and the support data is then read here. Either way the
        // read happens inside the try, so an Error from it is shown in the panels like one from
        // the thresholds or the computation.
        credit_ = LoadCreditPicture(context, thresholds, supportRead ? supportRead() : ReadCreditSupport(context));
    } catch (const Error &e) {
        // One Error is shown in all four panels, so none keeps figures of the load before. An
        // exception that is not an Error goes on to the caller.
        const QString text = QStringLiteral("Exposição não calculada: ") + e.message();
        ui_.PExposicao->showFailure(text);
        ui_.PAtraso->showFailure(text);
        ui_.PVerificacoes->showFailure(QStringLiteral("Verificações não calculadas: ") + e.message());
        ui_.PComportamento->showFailure(QStringLiteral("Comportamento não calculado: ") + e.message());
        return;
    }
    ui_.PExposicao->display(credit_->exposure);
    ui_.PAtraso->display(credit_->exposure);
    ui_.PComportamento->display(credit_->behaviour, credit_->exposure.unreachable);
    // Last, because it needs the new picture; it also takes the flag as the combo box stands now.
    showChecks();
}

bool ClientPage::serasaShown() const
{
    return ui_.CSerasa->currentIndex() == 0;
}

void ClientPage::showChecks()
{
    // The checks are worked out from the kept picture on each call. Before the first load, or
    // after a failed one, the panel is left as it is.
    if (credit_)
        ui_.PVerificacoes->display(credit_->checks(serasaShown()), credit_->exposure.unreachable);
}

void ClientPage::showSerasa(bool flagged)
{
    ui_.CSerasa->setCurrentIndex(flagged ? 0 : 1);
    // Painted here as well because the signal stays silent when the index does not change, as for
    // an unflagged client on a new page, where it is already 1.
    paintSerasa();
}

void ClientPage::paintSerasa()
{
    QPalette pal = ui_.SSerasa->palette();
    pal.setColor(QPalette::Window, SerasaColour(ui_.CSerasa->currentIndex() == 0));
    ui_.SSerasa->setPalette(pal);
}

} // namespace crivex
