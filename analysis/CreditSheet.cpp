#include "analysis/CreditSheet.h"

#include "analysis/UAnalisePedido.h"
#include "analysis/credit/AgeingChart.h"
#include "analysis/credit/BehaviourPanel.h"
#include "analysis/credit/ChecksPanel.h"
#include "analysis/credit/ExposurePanel.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/ItemsPage.h"
#include "grid/DataGrid.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Errors.h"
#include "platform/system/PartialFile.h"

#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>


namespace crivex {

namespace {

// The charts' width on the page, in the document's units (about two thirds of an A4 line).
constexpr int ChartWidth = 620;

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString labelText(const QLabel *label)
{
    return label ? esc(label->text()) : QString();
}

// A table of caption and value pairs, two pairs a row.
QString pairs(const std::vector<std::pair<QString, QString>> &items)
{
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (size_t i = 0; i < items.size(); i += 2) {
        html += QStringLiteral("<tr>");
        for (size_t j = i; j < i + 2; ++j) {
            if (j < items.size())
                html += QStringLiteral("<td width=\"20%\"><b>%1</b></td><td width=\"30%\">%2</td>")
                            .arg(esc(items[j].first), items[j].second);
            else
                html += QStringLiteral("<td></td><td></td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString section(const QString &title)
{
    return QStringLiteral("<h3 style=\"color:#2D4B7A; margin-top:10px; margin-bottom:3px\">%1</h3>").arg(esc(title));
}

// The checks as the panel shows them: mark, check, figure and threshold.
QString checksTable(const ChecksPanel &panel)
{
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" border=\"0\">"
                                  "<tr><th></th><th align=\"left\">Verificação</th><th align=\"right\">Cliente</th>"
                                  "<th align=\"right\">Limite</th></tr>");
    for (const ChecksPanel::Line &line : panel.ui().lines) {
        const QColor colour = line.mark->palette().color(QPalette::WindowText);
        html += QStringLiteral("<tr><td style=\"color:%1\"><b>%2</b></td><td>%3</td><td align=\"right\">%4</td>"
                               "<td align=\"right\">%5</td></tr>")
                    .arg(colour.name(), labelText(line.mark), labelText(line.title), labelText(line.figure),
                         labelText(line.threshold));
    }
    html += QStringLiteral("</table>");
    if (!panel.ui().LVerAviso->text().isEmpty())
        html += QStringLiteral("<p style=\"color:#B00000\">%1</p>").arg(labelText(panel.ui().LVerAviso));
    return html;
}

// What the items grid shows, row by row, in the columns a page has room for, in their order on
// the screen.
QString itemsTable(const DataGrid &grid)
{
    static const QStringList printed{QStringLiteral("Pedido"), QStringLiteral("Código"), QStringLiteral("Nome"),
                                     QStringLiteral("Quant."), QStringLiteral("Vlr Unitário"), QStringLiteral("Total"),
                                     QStringLiteral("CD")};
    const QAbstractItemModel &model = *grid.model();
    const QHeaderView &header = *grid.horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (!grid.isColumnHidden(column) && printed.contains(model.headerData(column, Qt::Horizontal).toString()))
            columns.push_back(column);
    }
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\" "
                                  "style=\"font-size:8pt\"><tr style=\"background-color:#567DB0; color:white\">");
    for (int column : columns)
        html += QStringLiteral("<th align=\"left\">%1</th>").arg(esc(model.headerData(column, Qt::Horizontal).toString()));
    html += QStringLiteral("</tr>");
    for (int row = 0; row < model.rowCount(); ++row) {
        html += row % 2 ? QStringLiteral("<tr>") : QStringLiteral("<tr style=\"background-color:#E3E3E3\">");
        for (int column : columns)
            html += QStringLiteral("<td>%1</td>").arg(esc(model.index(row, column).data().toString()));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

void WriteCreditSheet(const TFormAnalise &window, const QString &path)
{
    const TFormAnalise::Ui &ui = window.ui();
    const ClientPage::Ui &client = ui.dadosPessoais->ui();
    const ExposurePanel::Ui &exposure = client.PExposicao->ui();
    const BehaviourPanel::Ui &behaviour = client.PComportamento->ui();

    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8.5);
    document.setDefaultFont(font);
    const QImage ageing = client.PAtraso->ui().GraficoAtraso->grab().toImage();
    const QImage trend = behaviour.GraficoComportamento->grab().toImage();
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("crivex:ageing")), ageing);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("crivex:behaviour")), trend);

    QString html = QStringLiteral("<h2 style=\"color:#2D4B7A\">Ficha de crédito do pedido %1</h2>").arg(labelText(ui.LPedido));
    html += pairs({{QStringLiteral("Pedido"), labelText(ui.LPedido)},
                   {QStringLiteral("Data"), labelText(ui.LData)},
                   {QStringLiteral("Vendedor"), labelText(ui.LVendedor)},
                   {QStringLiteral("Tipo"), labelText(ui.LTipo)},
                   {QStringLiteral("Cliente"), labelText(ui.LCliente)},
                   {QStringLiteral("Pagamento"), labelText(ui.LPgtoStr)},
                   {QStringLiteral("Situação"), esc(window.OrderStatus)},
                   {QStringLiteral("Total"), labelText(ui.LTotalPedidoUnitario)}});
    html += section(QStringLiteral("Cliente"));
    html += pairs({{QStringLiteral("CPF/CNPJ"), labelText(client.LCnpj)},
                   {QStringLiteral("Inscrição"), labelText(client.LInscricao)},
                   {QStringLiteral("Fantasia"), labelText(client.LFantasia)},
                   {QStringLiteral("Cadastro"), labelText(client.LCadastro)},
                   {QStringLiteral("Endereço"), labelText(client.LEndereco) + QStringLiteral(", ") + labelText(client.LNumero)},
                   {QStringLiteral("Cidade"), labelText(client.LCidade) + QStringLiteral(" - ") + labelText(client.LUF)},
                   {QStringLiteral("Telefone"), labelText(client.LComercial) + QStringLiteral(" ") + labelText(client.LCelular)},
                   {QStringLiteral("Serasa"), esc(client.CSerasa->currentText())},
                   {QString(), labelText(client.LSaldo)},
                   {QString(), labelText(client.LPerdidos)}});
    html += section(QStringLiteral("Verificações"));
    html += checksTable(*client.PVerificacoes);
    html += section(QStringLiteral("Exposição"));
    html += pairs({{QStringLiteral("A vencer"), labelText(exposure.LExpVencer)},
                   {QStringLiteral("Vencido"), labelText(exposure.LExpVencido)},
                   {QStringLiteral("Aptos em aberto"), labelText(exposure.LExpAptos)},
                   {QStringLiteral("Este pedido"), labelText(exposure.LExpPedido)},
                   {QStringLiteral("Exposição total"), labelText(exposure.LExpTotal)},
                   {QStringLiteral("Limite"), labelText(exposure.LExpLimite)},
                   {QStringLiteral("Disponível"), labelText(exposure.LExpDisponivel)},
                   {QString(), labelText(exposure.LExpFalhas)}});
    html += section(QStringLiteral("Comportamento de pagamento (12 meses)"));
    html += pairs({{QStringLiteral("Atraso médio"), labelText(behaviour.LCompAtraso)},
                   {QStringLiteral("Em dia"), labelText(behaviour.LCompEmDia)},
                   {QStringLiteral("DSO"), labelText(behaviour.LCompDSO)},
                   {QStringLiteral("Último pagamento"), labelText(behaviour.LCompUltimo)}});
    if (!behaviour.LCompAviso->text().isEmpty())
        html += QStringLiteral("<p style=\"color:#B00000\">%1</p>").arg(labelText(behaviour.LCompAviso));
    html += QStringLiteral("<p align=\"center\"><img src=\"crivex:ageing\" width=\"%1\"></p>"
                           "<p align=\"center\"><img src=\"crivex:behaviour\" width=\"%1\"></p>")
                .arg(ChartWidth);
    html += section(QStringLiteral("Itens"));
    html += itemsTable(*ui.produtos->ui().Grade1);
    document.setHtml(html);
    // Without shaping "fi" stays two letters, which a search in the PDF finds (a ligature is one).
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat noLigatures;
    noLigatures.setFontStyleStrategy(QFont::PreferNoShaping);
    all.mergeCharFormat(noLigatures);

    PartialFile partial(path);
    {
        QPdfWriter writer(partial.path());
        writer.setTitle(QStringLiteral("Ficha de crédito %1").arg(ui.LPedido->text()));
        writer.setCreator(QStringLiteral("Crivex"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                         QPageLayout::Millimeter));
        writer.setResolution(150);
        document.print(&writer);
    }
    partial.replaceTarget();
}

void PrintCreditSheetAsked(TFormAnalise &window)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = QStringLiteral("ficha-%1.pdf").arg(window.ui().LPedido->text().trimmed().replace(u' ', u'-'));
    const std::optional<QString> path = Dialogs::current().saveFileName(
        &window, QStringLiteral("Imprimir"), QDir(folder).filePath(name), {QStringLiteral("Documento PDF (*.pdf)")});
    if (!path)
        return;
    try {
        WriteCreditSheet(window, *path);
    } catch (const Error &error) {
        Dialogs::current().information(&window, error.message());
    }
}

} // namespace crivex
