// The client search dialog on the demo's first branch: the search as the name is typed and on
// Enter, a name longer than the column, the sort that alternates per column, the keys and the
// row colours.

#include "app/ExceptionGuard.h"
#include "grid/DataGrid.h"
#include "orders/UBuscaNome.h"
#include "orders/UCrivex.h"
#include "platform/system/Errors.h"
#include "tests/orders/support_orders.h"
#include "tests/support/Ports.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// Walks the dataset from its first row and returns the names in the order the dataset holds them,
// which the sort test compares as they come. The walk moves the cursor and then leaves it on the
// first row, so a test that depends on the current row must not call this in between.
QStringList namesOf(ClientDataSet &rows)
{
    QStringList names;
    const Field &name = rows.fieldByName(QStringLiteral("NOME_RAZAO"));
    for (rows.first(); !rows.eof(); rows.next())
        names << name.asString();
    rows.first();
    return names;
}

QStringList titlesOf(DataGrid &grid)
{
    QStringList titles;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        titles << grid.model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

// Presses the header the way a user does: the field is mapped to its column, and the click lands 4
// pixels inside that section at half the header's height. The viewport receives the event, and
// sectionViewportPosition already accounts for horizontal scrolling.
void clickTitle(DataGrid &grid, const QString &field)
{
    QHeaderView *header = grid.horizontalHeader();
    const int column = grid.gridModel().columnOfField(field);
    QVERIFY(column >= 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

} // namespace

// The names are read once for the whole run by a plain query that bypasses the dialog, while
// window and dialog are built anew by init and dropped by cleanup around each test function and
// each data row. A test therefore starts with an empty name, a closed query and no column sorted
// yet.
class TestClientSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensEmptyWithItsTitles();
    void searchesAsTheNameIsTyped();
    void enterOnAnEmptyNameListsEveryClient();
    void nameLongerThanTheColumnFindsNothing_data();
    void nameLongerThanTheColumnFindsNothing();
    void webModeSearchesOnlyOnEnter();
    void titleClicksAlternateTheOrderPerColumn();
    void keysAndDoubleClick_data();
    void keysAndDoubleClick();
    void rowColours();

private:
    // Declared before the dialog because the dialog's query and transaction point into this
    // window; members are destroyed in reverse order, so the dialog goes first, as it does in
    // cleanup.
    std::unique_ptr<TFormPrincipal> form_;
    std::unique_ptr<TFormCliente> search_;
    QStringList allNames_;
};

void TestClientSearch::initTestCase()
{
    auto rows = Rows(Demo().mainDatabase, QStringLiteral("select nome_razao from clientes"));
    allNames_ = namesOf(*rows);
    // The tests need a second row to double-click and several names to narrow, so a nearly empty
    // demo stops the run here: after a failure in initTestCase no test function runs.
    QVERIFY(allNames_.size() > 5);
}

void TestClientSearch::init()
{
    form_ = ConnectedForm();
    search_ = std::make_unique<TFormCliente>();
    search_->Qry_Clientes.setDatabase(&form_->AIBZEL);
    search_->Tr_Clientes.setDefaultDatabase(&form_->AIBZEL);
    search_->show();
}

void TestClientSearch::cleanup()
{
    search_.reset();
    form_.reset();
}

void TestClientSearch::opensEmptyWithItsTitles()
{
    QCOMPARE(search_->windowTitle(), QStringLiteral("Localizar Cliente"));
    QCOMPARE(search_->ui().Label1->text(), QStringLiteral("Nome/Razão Social:"));
    QCOMPARE(search_->ui().BtOk->text(), QStringLiteral("OK"));
    QCOMPARE(search_->ui().BtCancelar->text(), QStringLiteral("Cancelar"));
    QVERIFY(!search_->Qry_Clientes.active());
    QCOMPARE(search_->ui().Grade2->model()->rowCount(), 0);
    const QStringList titles{QStringLiteral("Código"), QStringLiteral("Nome/Razão Social"), QStringLiteral("CPF/CNPJ"),
                             QStringLiteral("Cidade"), QStringLiteral("UF"), QStringLiteral("Telefone")};
    QCOMPARE(titlesOf(*search_->ui().Grade2), titles);
    QVERIFY(search_->ui().ENome->hasFocus() || QGuiApplication::focusObject() == nullptr);

    // The titles stay once rows come.
    QTest::keyClick(search_->ui().ENome, Qt::Key_Return);
    QCOMPARE(titlesOf(*search_->ui().Grade2), titles);
}

void TestClientSearch::searchesAsTheNameIsTyped()
{
    QLineEdit *name = search_->ui().ENome;
    QTest::keyClicks(name, QStringLiteral("bic"));
    QCOMPARE(name->text(), QStringLiteral("BIC"));
    QStringList expected;
    for (const QString &n : allNames_)
        if (n.contains(QStringLiteral("BIC")))
            expected << n;
    QVERIFY(!expected.isEmpty());
    QStringList found = namesOf(search_->Qry_Clientes);
    // Both sides are sorted because this test is about which clients are found, not about their
    // order.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(search_->ui().Grade2->model()->rowCount(), expected.size());

    // One more letter narrows the list without Enter.
    QTest::keyClicks(name, QStringLiteral("icletaria"));
    // The edit now holds BIC plus ICLETARIA, so each remaining name must contain the whole word.
    for (const QString &n : namesOf(search_->Qry_Clientes))
        QVERIFY2(n.contains(QStringLiteral("BICICLETARIA")), qPrintable(n));
    // Strictly fewer: the demo needs at least one client with BIC in the name but without the
    // whole word.
    QVERIFY(search_->Qry_Clientes.recordCount() < expected.size());
}

void TestClientSearch::enterOnAnEmptyNameListsEveryClient()
{
    QTest::keyClick(search_->ui().ENome, Qt::Key_Return);
    QVERIFY(search_->isVisible()); // Enter in the name searches; it does not close the dialog
    // The typed name goes between two percent signs, so an empty one gives a LIKE pattern that
    // matches any name.
    QCOMPARE(search_->Qry_Clientes.ParamByName(QStringLiteral("xnome_razao")).asString(), QStringLiteral("%%"));
    QCOMPARE(search_->Qry_Clientes.recordCount(), allNames_.size());
}

// The percent signs lengthen the pattern by two: 49 typed characters make 51, and 50 make 52. The
// last row starts with a real client's name, so a search that dropped the tail would find that
// client where nothing may be found.
void TestClientSearch::nameLongerThanTheColumnFindsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("49 characters") << QString(49, u'X');
    QTest::newRow("50 characters") << QString(50, u'X');
    QTest::newRow("80 characters") << QString(80, u'X');
    QTest::newRow("a client's name and more") << allNames_.front() + QString(60, u'Z');
}

void TestClientSearch::nameLongerThanTheColumnFindsNothing()
{
    QFETCH(QString, typed);
    search_->ui().ENome->setText(typed);
    QTest::keyClick(search_->ui().ENome, Qt::Key_Return);
    QVERIFY(search_->Qry_Clientes.active());
    QCOMPARE(search_->Qry_Clientes.recordCount(), 0);
}

void TestClientSearch::webModeSearchesOnlyOnEnter()
{
    // Through a web server where nothing listens: a search is a request that fails, so every
    // search shows as an error that reaches the application's handler.
    static QStringList errors;
    // The list is static so that the handler can reach it without a capture; it would keep its
    // contents from an earlier run, hence the clear.
    errors.clear();
    // Rethrowing is the way to look inside an exception_ptr. Only an HttpError is counted, and
    // anything else leaves the handler as it came.
    SetApplicationExceptionHandler([](QObject *, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const HttpError &e) {
            errors << e.message();
        }
    });
    const RefusingPort nobody;
    TKovaIBDatabase web;
    web.setLoginPrompt(false);
    web.setUseRegProps(false);
    web.KovaMultiTierProps().Active = true;
    web.KovaMultiTierProps().URL = QStringLiteral("http://127.0.0.1:%1").arg(nobody.port());
    web.setDatabaseName(Demo().mainDatabase);
    // Must succeed although nothing listens: the test relies on the search, not the connection,
    // making the first request.
    web.setConnected(true);
    TFormCliente search;
    search.Qry_Clientes.setDatabase(&web);
    search.Tr_Clientes.setDefaultDatabase(&web);
    search.show();

    QTest::keyClicks(search.ui().ENome, QStringLiteral("silva"));
    QCOMPARE(search.ui().ENome->text(), QStringLiteral("SILVA"));
    QCOMPARE(errors, QStringList());
    QTest::keyClick(search.ui().ENome, Qt::Key_Return);
    // The handler comes off before the count is checked, so a wrong count does not leave it in
    // place for the next test.
    SetApplicationExceptionHandler(nullptr);
    QCOMPARE(errors.size(), 1);
    QVERIFY(search.isVisible()); // the dialog stays open
}

void TestClientSearch::titleClicksAlternateTheOrderPerColumn()
{
    QTest::keyClick(search_->ui().ENome, Qt::Key_Return);
    DataGrid &grid = *search_->ui().Grade2;
    // The server sorts the expected names itself, so both lists follow the same collation rules.
    const auto serverOrder = [](const char *order) {
        auto rows = Rows(Demo().mainDatabase,
                         QStringLiteral("select nome_razao from clientes order by nome_razao ") + QLatin1String(order));
        return namesOf(*rows);
    };
    const QStringList ascending = serverOrder("asc");
    const QStringList descending = serverOrder("desc");

    clickTitle(grid, QStringLiteral("NOME_RAZAO"));
    QCOMPARE(namesOf(search_->Qry_Clientes), ascending);
    clickTitle(grid, QStringLiteral("NOME_RAZAO"));
    QCOMPARE(namesOf(search_->Qry_Clientes), descending);
    clickTitle(grid, QStringLiteral("NOME_RAZAO"));
    QCOMPARE(namesOf(search_->Qry_Clientes), ascending);
    QCOMPARE(grid.model()->rowCount(), ascending.size());
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome/Razão Social"));

    // Each column keeps its own turn: the first click on another column sorts ascending.
    clickTitle(grid, QStringLiteral("CODIGO"));
    const Field &code = search_->Qry_Clientes.fieldByName(QStringLiteral("CODIGO"));
    search_->Qry_Clientes.first();
    const int first = code.asInteger();
    search_->Qry_Clientes.last();
    QVERIFY(first < code.asInteger());
    // CODIGO is the first column selected, so it is sorted by position 1. After three clicks on
    // the name, a turn shared by both columns would have sorted descending here.
    QVERIFY(search_->Qry_Clientes.SQL().text().contains(QStringLiteral("ORDER BY 1")));
}

void TestClientSearch::keysAndDoubleClick_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("Esc in the name") << QStringLiteral("esc-name") << int(QDialog::Rejected);
    QTest::newRow("Esc in the grid") << QStringLiteral("esc-grid") << int(QDialog::Rejected);
    QTest::newRow("Enter in the grid") << QStringLiteral("enter-grid") << int(QDialog::Accepted);
    QTest::newRow("double click") << QStringLiteral("double-click") << int(QDialog::Accepted);
    QTest::newRow("OK") << QStringLiteral("ok") << int(QDialog::Accepted);
    QTest::newRow("Cancelar") << QStringLiteral("cancel") << int(QDialog::Rejected);
}

void TestClientSearch::keysAndDoubleClick()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    QTest::keyClick(search_->ui().ENome, Qt::Key_Return);
    DataGrid *grid = search_->ui().Grade2;
    if (action == QStringLiteral("esc-name")) {
        QTest::keyClick(search_->ui().ENome, Qt::Key_Escape);
    } else if (action == QStringLiteral("esc-grid")) {
        QTest::keyClick(grid, Qt::Key_Escape);
    } else if (action == QStringLiteral("enter-grid")) {
        QTest::keyClick(grid, Qt::Key_Return);
    } else if (action == QStringLiteral("double-click")) {
        // Row index 1 is the second row, and recNo counts from 1, hence the 2 below. The single
        // click comes before the double one as with a real mouse, and the dataset must follow it.
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(search_->Qry_Clientes.recNo(), 2);
    } else if (action == QStringLiteral("ok")) {
        search_->ui().BtOk->click();
    } else {
        search_->ui().BtCancelar->click();
    }
    QVERIFY(!search_->isVisible());
    QCOMPARE(search_->result(), result);
    // The result stays for the caller.
    QCOMPARE(search_->Qry_Clientes.recordCount(), allNames_.size());
}

void TestClientSearch::rowColours()
{
    // An empty dataset is enough for these checks, which vary only the row number and the
    // highlight flag: odd rows are white, even rows grey, and the highlight wins over the row's
    // own colour.
    ClientDataSet none;
    // The same two colours as every other grid: white, then #E3E3E3.
    QCOMPARE(Grade2GetCellParams(1, none, false), (CellColors{QColor(Qt::black), QColor(Qt::white)}));
    QCOMPARE(Grade2GetCellParams(2, none, false), (CellColors{QColor(Qt::black), QColor(0xE3, 0xE3, 0xE3)}));
    QCOMPARE(Grade2GetCellParams(3, none, false).background, QColor(Qt::white));
    QCOMPARE(Grade2GetCellParams(2, none, true), HighlightColors());
}

QTEST_MAIN(TestClientSearch)
#include "tst_clientsearch.moc"
