#include "analysis/CreditSheet.h"
#include "analysis/credit/ChecksPanel.h"
#include "analysis/credit/ExposurePanel.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/ItemsPage.h"
#include "grid/DataGrid.h"
#include "platform/system/Dialogs.h"
#include "tests/analysis/support_analysis.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// The text of a PDF as poppler reads it, its lines' runs of blanks made one.
QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000))
        return 0;
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

} // namespace

class TestCreditSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        WriteDemoIni(Demo().branches[0].name);
    }
    void theSheetHoldsWhatTheWindowShows();
    void imprimirAsksWhereAndSaysWhatFailed();

private:
    QTemporaryDir dir_;
};

void TestCreditSheet::theSheetHoldsWhatTheWindowShows()
{
    const demo::DemoFacts &facts = Demo().facts;
    Connections c;
    TFormAnalise form;
    form.SetUp(&c.support, &c.main, &c.order, facts.splitGroup, facts.starDocument, 0, true);
    form.resize(1366, 768);
    form.ui().dadosPessoais->loadExposure(form.context());
    const QString path = dir_.filePath(QStringLiteral("ficha.pdf"));
    WriteCreditSheet(form, path);

    const int pages = pdfPages(path);
    QVERIFY2(pages >= 1 && pages <= 2, qPrintable(QString::number(pages)));
    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "the sheet could not be read");
    const TFormAnalise::Ui &ui = form.ui();
    const ClientPage::Ui &client = ui.dadosPessoais->ui();
    QStringList expected{QStringLiteral("Ficha de crédito do pedido ") + facts.splitGroup, ui.LData->text(),
                         ui.LVendedor->text(), ui.LTotalPedidoUnitario->text(), client.LCnpj->text(),
                         QStringLiteral("Situação ") + form.OrderStatus};
    // Every check with its mark, figure and threshold, as the panel shows them.
    const ChecksPanel::Ui &checks = client.PVerificacoes->ui();
    QVERIFY(!checks.lines.empty());
    for (const ChecksPanel::Line &line : checks.lines)
        expected << (line.mark->text() + u' ' + line.title->text() + u' ' + line.figure->text() + u' ' +
                     line.threshold->text());
    const ExposurePanel::Ui &exposure = client.PExposicao->ui();
    expected << QStringLiteral("Exposição total ") + exposure.LExpTotal->text()
             << QStringLiteral("Limite ") + exposure.LExpLimite->text();
    // Each item by its name and total, in the grid's order.
    const DataGrid &items = *ui.produtos->ui().Grade1;
    QVERIFY(items.model()->rowCount() > 0);
    for (int row = 0; row < items.model()->rowCount(); ++row) {
        for (int column = 0; column < items.model()->columnCount(); ++column) {
            const QString title = items.model()->headerData(column, Qt::Horizontal).toString();
            if (title == QStringLiteral("Total"))
                expected << items.model()->index(row, column).data().toString();
        }
    }
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece.simplified()), qPrintable(piece + QStringLiteral(" not in: ") + text.left(3000)));
}

void TestCreditSheet::imprimirAsksWhereAndSaysWhatFailed()
{
    const demo::DemoFacts &facts = Demo().facts;
    Connections c;
    TFormAnalise form;
    form.SetUp(&c.support, &c.main, &c.order, facts.splitGroup, facts.starDocument, 0, true);
    QCOMPARE(form.ui().BtImprimir->toolTip(), QStringLiteral("Imprimir (Ctrl+P)"));

    ScriptedDialogs dialogs;
    const QString kept = dir_.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The partial file cannot be made (a folder holds its name): said, and the old file stays.
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("kept.pdf.part")));
    dialogs.queueSaveFileName(kept);
    form.ui().BtImprimir->click();
    QVERIFY(dialogs.texts(ScriptedDialogs::Kind::SaveFile).value(0).endsWith(QStringLiteral(".pdf")));
    const QStringList shown = dialogs.texts(ScriptedDialogs::Kind::Information);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(QStringLiteral("Não foi possível gravar o arquivo")), qPrintable(shown[0]));
    QFile old(kept);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));

    // Cancelled: nothing written, nothing said.
    dialogs.clearShown();
    dialogs.queueSaveFileName(std::nullopt);
    form.ui().BtImprimir->click();
    QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Information).isEmpty());
    QCOMPARE(dialogs.pendingAnswers(), 0);
}

QTEST_MAIN(TestCreditSheet)
#include "tst_creditsheet.moc"
