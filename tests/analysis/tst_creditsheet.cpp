#include "analysis/CreditSheet.h"
#include "analysis/credit/ChecksPanel.h"
#include "analysis/credit/ExposurePanel.h"
#include "analysis/pages/ClientPage.h"
#include "analysis/pages/ItemsPage.h"
#include "data/HostFiles.h"
#include "grid/DataGrid.h"
#include "platform/system/Dialogs.h"
#include "tests/analysis/support_analysis.h"
#include "tests/servers/support_servers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// The text of a PDF as poppler reads it, line by line (with layout: in the page's columns).
QString pdfLines(const QString &path, bool layout = false)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    layout ? QStringList{QStringLiteral("-layout"), path, QStringLiteral("-")}
                           : QStringList{path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The same in the page's columns, its lines' runs of blanks made one.
QString pdfText(const QString &path)
{
    return pdfLines(path, true).simplified();
}

QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The status and authorisation text of a group's order headers in a branch, put back as they
// were when it ends.
class KeptHeaders {
public:
    KeptHeaders(const QString &database, const QString &group) : database_(database)
    {
        const auto rows = Rows(database, QStringLiteral("select pedido, status, autorizacao from pedidos_mestre "
                                                        "where coddh like ? order by pedido"),
                               {QString(group + u'%')});
        for (rows->first(); !rows->eof(); rows->next())
            kept_.push_back({rows->fields(0).asInteger(), rows->fields(1).value(), rows->fields(2).value()});
    }
    ~KeptHeaders()
    {
        for (const Header &h : kept_)
            Execute(database_, QStringLiteral("update pedidos_mestre set status = ?, autorizacao = ? where pedido = ?"),
                    {h.status, h.text, h.order});
    }
    KeptHeaders(const KeptHeaders &) = delete;
    KeptHeaders &operator=(const KeptHeaders &) = delete;

    int order() const { return kept_.empty() ? 0 : kept_.front().order; }
    QString text() const { return kept_.empty() ? QString() : kept_.front().text.toString(); }
    void set(const QString &status, const QString &text) const
    {
        for (const Header &h : kept_)
            Execute(database_, QStringLiteral("update pedidos_mestre set status = ?, autorizacao = ? where pedido = ?"),
                    {status, text, h.order});
    }

private:
    struct Header {
        int order;
        QVariant status;
        QVariant text;
    };
    QString database_;
    std::vector<Header> kept_;
};

// The document of the client of a group's order in the first branch.
QString clientOf(const QString &group)
{
    return Rows(Demo().branches[0].database,
                QStringLiteral("select clientes.cpf_cnpj from pedidos_mestre, clientes where (clientes.codigo = "
                               "pedidos_mestre.cod_cliente) and (pedidos_mestre.coddh like ?)"),
                {QString(group + u'%')})
        ->fields(0)
        .asString();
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
    // A test that went the web way leaves the ini as the others expect it.
    void init() { WriteDemoIni(Demo().branches[0].name); }
    void theSheetHoldsWhatTheWindowShows();
    void aDecidedOrdersSheetSaysWhoDecidedAndWhy_data();
    void aDecidedOrdersSheetSaysWhoDecidedAndWhy();
    void eachOrderOfTheGroupWithItsOwnDecision_data();
    void eachOrderOfTheGroupWithItsOwnDecision();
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

void TestCreditSheet::aDecidedOrdersSheetSaysWhoDecidedAndWhy_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("stored"); // null: the demo's own text
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::addColumn<QStringList>("shownWhole"); // compared without blanks: may wrap anywhere
    QTest::addColumn<QString>("lineBreak"); // a pattern over the sheet's lines
    QTest::addColumn<bool>("web");          // through zel-webserver

    const demo::DemoFacts &f = Demo().facts;
    QTest::newRow("aprovado") << f.approvedGroup << QString() << QStringList() << QStringList() << QStringList()
                              << QString() << false;
    QTest::newRow("reaprovado") << f.reapprovedGroup << QString() << QStringList() << QStringList() << QStringList()
                                << QString() << false;
    QTest::newRow("cancelado") << f.cancelledGroup << QString() << QStringList() << QStringList() << QStringList()
                               << QString() << false;

    // 250 numbered words of 12 characters: the sheet shows the first 1500 characters and says so.
    QString longText;
    for (int word = 1; word <= 250; ++word)
        longText += QStringLiteral("palavra%1 ").arg(word, 4, 10, QLatin1Char('0'));
    longText += QStringLiteral("- CANCELADO POR: ROBERTO.CREDITO");
    QTest::newRow("texto longo") << f.cancelledGroup << longText
                                 << QStringList{QStringLiteral("palavra0001 palavra0002"),
                                                QStringLiteral("palavra0120 palavra0121"),
                                                QStringLiteral("texto cortado aqui: mostrados 1500 de %1 caracteres.")
                                                    .arg(longText.size())}
                                 << QStringList{QStringLiteral("palavra0126"), QStringLiteral("ROBERTO.CREDITO")}
                                 << QStringList() << QString() << false;

    const QString word = QStringLiteral("SEMESPACOS").repeated(16);
    const QString needsCare = QStringLiteral("AUTORIZADO POR: MARCIA.CREDITO |M| <b>Não</b> & \"já\" 'pago'; -- DROP TABLE x\r\n"
                                             "segunda   linha\x07 ÇÃÕ € ½\r\n") +
                              word + QStringLiteral(" fim");
    const QStringList needsCareShown{
        QStringLiteral("AUTORIZADO POR: MARCIA.CREDITO |M| <b>Não</b> & \"já\" 'pago'; -- DROP TABLE x"),
        QStringLiteral("segunda linha\uFFFD ÇÃÕ € ½")};
    for (const bool web : {false, true})
        QTest::newRow(web ? "caracteres que pedem cuidado, pelo servidor" : "caracteres que pedem cuidado")
            << f.approvedGroup << needsCare << needsCareShown << QStringList{QStringLiteral("texto cortado")}
            << QStringList{word + QStringLiteral("fim")} << QStringLiteral("DROP TABLE x\\s*\\n\\s*segunda") << web;
}

void TestCreditSheet::aDecidedOrdersSheetSaysWhoDecidedAndWhy()
{
    QFETCH(QString, group);
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    QFETCH(QStringList, shownWhole);
    QFETCH(QString, lineBreak);
    QFETCH(bool, web);

    std::unique_ptr<ServerProcess> server;
    if (web) {
        QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
        for (const QString &database : {Demo().mainDatabase, Demo().supportDatabase})
            arguments << QStringLiteral("--allow") << database;
        for (const auto &branch : Demo().branches)
            arguments << QStringLiteral("--allow") << branch.database;
        server = startWebServer(arguments, QProcessEnvironment::systemEnvironment(), {{demoUser, demoPassword, true}});
        WriteHostIniValues(Demo().iniPath, {{QStringLiteral("WebServerActive"), QStringLiteral("1")},
                                            {QStringLiteral("URLBase"), QStringLiteral("http://127.0.0.1:%1").arg(server->port())}});
    }
    const KeptHeaders headers(Demo().branches[0].database, group);
    QVERIFY(headers.order() > 0);
    if (stored.isNull()) {
        // The demo's text, whole.
        QVERIFY(!headers.text().isEmpty());
        shown << headers.text();
    } else {
        Execute(Demo().branches[0].database, QStringLiteral("update pedidos_mestre set autorizacao = ? where pedido = ?"),
                {stored, headers.order()});
    }
    Connections c;
    TFormAnalise form;
    form.SetUp(&c.support, &c.main, &c.order, group, clientOf(group), 0, true);
    form.resize(1366, 768);
    QVERIFY(form.OrderStatus == QStringLiteral("APTO") || form.OrderStatus == QStringLiteral("CANCELADO"));
    QCOMPARE(form.MainDb->webMode(), web);
    const QString path = dir_.filePath(QStringLiteral("decidido.pdf"));
    WriteCreditSheet(form, path);

    const int pages = pdfPages(path);
    QVERIFY2(pages >= 1 && pages <= 2, qPrintable(QString::number(pages)));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Decisão Autorização")), qPrintable(text.left(1500)));
    for (const QString &piece : shown)
        QVERIFY2(text.contains(piece.simplified()), qPrintable(piece + QStringLiteral(" not in: ") + text.left(3000)));
    for (const QString &piece : notShown)
        QVERIFY2(!text.contains(piece), qPrintable(piece));
    for (const QString &piece : shownWhole)
        QVERIFY2(withoutBlanks(text).contains(withoutBlanks(piece)), qPrintable(piece));
    if (!lineBreak.isEmpty())
        QVERIFY2(pdfLines(path).contains(QRegularExpression(lineBreak)), qPrintable(pdfLines(path).left(1500)));
}

void TestCreditSheet::eachOrderOfTheGroupWithItsOwnDecision_data()
{
    // Per branch of the split group: "STATUS|text", or empty to leave the order as the demo has it.
    QTest::addColumn<QStringList>("decisions");
    // One more order: "sem resposta" in a branch that does not answer, "sem o pedido" in a branch
    // that no longer has it.
    QTest::addColumn<QString>("extraKey");
    QTest::addColumn<bool>("eachOrder");      // each order named with its own decision

    const QString approved = QStringLiteral("APTO|AUTORIZADO POR: MARCIA.CREDITO |M| LIBERADO NOS DOIS CDS");
    QTest::newRow("nenhuma decidida") << QStringList{QString(), QString()} << QString() << false;
    QTest::newRow("a mesma em todos") << QStringList{approved, approved} << QString() << false;
    QTest::newRow("diferentes")
        << QStringList{approved, QStringLiteral("CANCELADO|ESTOQUE DO CD ESGOTADO - CANCELADO POR: ROBERTO.CREDITO")}
        << QString() << true;
    QTest::newRow("um CD sem resposta") << QStringList{approved, approved} << QStringLiteral("sem resposta") << true;
    QTest::newRow("um pedido que não existe mais")
        << QStringList{approved, approved} << QStringLiteral("sem o pedido") << true;
}

void TestCreditSheet::eachOrderOfTheGroupWithItsOwnDecision()
{
    QFETCH(QStringList, decisions);
    QFETCH(QString, extraKey);
    QFETCH(bool, eachOrder);

    const demo::DemoFacts &facts = Demo().facts;
    std::vector<std::unique_ptr<KeptHeaders>> headers;
    for (int branch = 0; branch < decisions.size(); ++branch) {
        headers.push_back(std::make_unique<KeptHeaders>(Demo().branches[size_t(branch)].database, facts.splitGroup));
        QVERIFY(headers.back()->order() > 0);
        if (!decisions[branch].isEmpty())
            headers.back()->set(decisions[branch].section(u'|', 0, 0), decisions[branch].section(u'|', 1));
    }
    Connections c;
    TFormAnalise form;
    form.SetUp(&c.support, &c.main, &c.order, facts.splitGroup, facts.starDocument, 0, true);
    const QString nowhere = dir_.filePath(QStringLiteral("nao-existe.fdb"));
    if (extraKey == QStringLiteral("sem resposta"))
        form.OrderKeys << OrderKey(999, nowhere);
    else if (extraKey == QStringLiteral("sem o pedido"))
        form.OrderKeys << OrderKey(999999, Demo().branches[0].database);
    const QString path = dir_.filePath(QStringLiteral("grupo.pdf"));
    WriteCreditSheet(form, path);
    const QString text = pdfText(path);
    QVERIFY(!text.isEmpty());

    const bool decided = std::any_of(decisions.begin(), decisions.end(), [](const QString &d) { return !d.isEmpty(); });
    QCOMPARE(text.contains(QStringLiteral("Decisão")), decided);
    for (int branch = 0; branch < decisions.size(); ++branch) {
        const QString label = QStringLiteral("Pedido %1 (CD %2)").arg(headers[size_t(branch)]->order()).arg(Demo().branches[size_t(branch)].name);
        const QString status = decisions[branch].section(u'|', 0, 0);
        const QString stored = decisions[branch].section(u'|', 1);
        QCOMPARE(text.contains(label), eachOrder);
        if (eachOrder)
            QVERIFY2(text.contains(label + QStringLiteral(" — situação: ") + status + u' ' + stored), qPrintable(text.left(2000)));
        else if (decided)
            QCOMPARE(text.count(stored), 1);
    }
    if (extraKey == QStringLiteral("sem resposta"))
        QVERIFY2(text.contains(QStringLiteral("Pedido 999 (CD %1) Não foi possível ler a decisão").arg(nowhere)),
                 qPrintable(text.left(2000)));
    else if (extraKey == QStringLiteral("sem o pedido"))
        QVERIFY2(text.contains(QStringLiteral("Pedido 999999 (CD %1) O pedido não existe mais no CD.")
                                   .arg(Demo().branches[0].name)),
                 qPrintable(text.left(2000)));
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
