// The shared-phone check: which phones it looks for, and on the demo's main database whether the
// warning opens and what it lists.

#include "grid/DataGrid.h"
#include "grid/TextUtils.h"
#include "orders/UCrivex.h"
#include "orders/UFones.h"
#include "tests/orders/support_orders.h"
#include "tests/support/Digits.h"
#include "tests/support/ModalDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// Phone texts as the clients table stores them, punctuation included where there is any. The brace
// lists in phonesOf and warningOnTheDemo rely on the member order home, business, mobile, so
// swapping two members would still compile and mix up the numbers.
struct Phones {
    QString home;
    QString business;
    QString mobile;
};

// Walks the client table row by row and compares documents by their digits only, so the argument
// must hold digits alone while the stored document may be punctuated.
Phones phonesOf(const QString &documentDigits)
{
    auto rows = Rows(Demo().mainDatabase,
                     QStringLiteral("select cpf_cnpj, telefone_residencial, telefone_comercial, celular from clientes"));
    for (; !rows->eof(); rows->next()) {
        if (digitsOf(rows->fields(0).asString()) == documentDigits)
            return {rows->fields(1).asString(), rows->fields(2).asString(), rows->fields(3).asString()};
    }
    // Aborting the test program, instead of returning empty phones, keeps a missing demo client
    // from passing unnoticed as a row that expects no warning.
    qFatal("no client with that document");
}

// The documents the procedure lists for the phones, as the database answers it.
int procedureRows(const Phones &phones)
{
    // The count starts from the numbers SharedPhonesToCheck picks, so it follows its replacement
    // of short phones; phonesToCheck pins those rules separately, with fixed numbers.
    const auto patterns = SharedPhonesToCheck(phones.home, phones.business, phones.mobile);
    if (!patterns)
        return 0;
    auto rows = Rows(Demo().mainDatabase, QStringLiteral("select count(*) from p_cliente_fone(?, ?, ?)"),
                     {DigitPattern(patterns->home), DigitPattern(patterns->business), DigitPattern(patterns->mobile)});
    return rows->fields(0).asInteger();
}

} // namespace

// QTest handles a data column by its metatype; the macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<crivex::SharedPhoneNumbers>)

class TestSharedPhones : public QObject {
    Q_OBJECT

private slots:
    void phonesToCheck_data();
    void phonesToCheck();
    void warningOnTheDemo_data();
    void warningOnTheDemo();
    void warningLayout();
};

void TestSharedPhones::phonesToCheck_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("business");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<std::optional<SharedPhoneNumbers>>("checked");

    const auto numbers = [](const char *h, const char *b, const char *m) {
        return std::optional<SharedPhoneNumbers>(
            SharedPhoneNumbers{QString::fromLatin1(h), QString::fromLatin1(b), QString::fromLatin1(m)});
    };
    QTest::newRow("three phones, punctuated")
        << "(14) 3441-0987" << "14 3322-5140" << "(14)99182-7364" << numbers("1434410987", "1433225140", "14991827364");
    // The eight zeros count wherever they stand: here they lead the number, in the row for a
    // zeroed mobile phone they follow the area code. A home phone emptied this way takes the
    // business phone.
    QTest::newRow("eight zeros make a phone empty")
        << "0000000012" << "1433225140" << "14991827364" << numbers("1433225140", "1433225140", "14991827364");
    QTest::newRow("short home phone takes the business phone")
        << "3441" << "1433225140" << "14991827364" << numbers("1433225140", "1433225140", "14991827364");
    // A missing business phone also discards a good home phone: 1434410987 has all its ten digits,
    // yet 14991827364 is expected in all three places.
    QTest::newRow("short business phone: the mobile everywhere")
        << "1434410987" << "5140" << "14991827364" << numbers("14991827364", "14991827364", "14991827364");
    QTest::newRow("only a mobile phone") << "" << "" << "(14)99182-7364"
                                         << numbers("14991827364", "14991827364", "14991827364");
    // The mobile phone decides alone whether anything is checked. With seven digits it gives no
    // result, although the home and business phones are complete.
    QTest::newRow("short mobile phone: nothing checked")
        << "1434410987" << "1433225140" << "9182-736" << std::optional<SharedPhoneNumbers>();
    QTest::newRow("zeros for a mobile phone") << "1434410987" << "1433225140" << "(14) 00000000"
                                              << std::optional<SharedPhoneNumbers>();
    QTest::newRow("no phone") << "" << "" << "" << std::optional<SharedPhoneNumbers>();
}

void TestSharedPhones::phonesToCheck()
{
    QFETCH(QString, home);
    QFETCH(QString, business);
    QFETCH(QString, mobile);
    QFETCH(std::optional<SharedPhoneNumbers>, checked);
    const auto result = SharedPhonesToCheck(home, business, mobile);
    // QCOMPARE leaves the function on a mismatch, so once the flags agree a value in checked means
    // result has one too and may be dereferenced.
    QCOMPARE(result.has_value(), checked.has_value());
    if (checked) {
        QCOMPARE(result->home, checked->home);
        QCOMPARE(result->business, checked->business);
        QCOMPARE(result->mobile, checked->mobile);
    }
}

void TestSharedPhones::warningOnTheDemo_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("business");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<bool>("shown");

    const demo::DemoFacts &facts = Demo().facts;
    const Phones shared = phonesOf(facts.sharedPhoneDocument);
    const Phones star = phonesOf(facts.starDocument);
    QTest::newRow("phones other clients have") << shared.home << shared.business << shared.mobile << true;
    QTest::newRow("only the shared mobile phone") << QString() << QString() << shared.mobile << true;
    QTest::newRow("shared phones but a short mobile phone")
        << shared.home << shared.business << QStringLiteral("99182") << false;
    QTest::newRow("phones only the client has (one row)") << star.home << star.business << star.mobile << false;
}

void TestSharedPhones::warningOnTheDemo()
{
    QFETCH(QString, home);
    QFETCH(QString, business);
    QFETCH(QString, mobile);
    QFETCH(bool, shown);
    const int expectedRows = procedureRows({home, business, mobile});
    // The demo data is tested against the row's claim before any dialog. The client itself is
    // among the rows counted, so a count of 1 means nobody else has the phones and only 2 or more
    // may open the warning.
    QCOMPARE(expectedRows > 1, shown);

    auto form = ConnectedForm();
    QStringList documents;
    QStringList titles;
    bool opened = false;
    // The watcher is set up before CheckSharedPhones runs because the grid is read, and OK
    // pressed, from inside the callback while the dialog is open. The results go into locals of
    // this function that the callback holds by reference.
    QTimer *watch = whenDialogOpens([&](QWidget *dialog) {
        opened = true;
        auto *fones = qobject_cast<TFormFones *>(dialog);
        QVERIFY(fones);
        DataGrid &grid = *fones->ui().GradeFones;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            titles << grid.model()->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            documents << digitsOf(grid.model()->index(r, 1).data().toString());
        fones->ui().BtOk->click();
    });
    CheckSharedPhones(form->AIBZEL, home, business, mobile);
    delete watch; // still there when no dialog opened

    QCOMPARE(opened, shown);
    if (!shown)
        return;
    QCOMPARE(titles, (QStringList{QStringLiteral("Código"), QStringLiteral("CPF/CNPJ"),
                                  QStringLiteral("Nome/Razão Social"), QStringLiteral("CD")}));
    QCOMPARE(documents.size(), expectedRows);
    QVERIFY(documents.contains(Demo().facts.sharedPhoneDocument));
}

void TestSharedPhones::warningLayout()
{
    TFormFones fones;
    QCOMPARE(fones.windowTitle(), QStringLiteral("Clientes com os mesmos telefones"));
    QCOMPARE(fones.ui().Label1->text(),
             QStringLiteral("Os seguintes clientes foram encontrados com os mesmos telefones cadastrados. \n"
                            "Convém analisar cada um deles a fim de avaliar se não são os mesmos clientes."));
    QVERIFY(fones.ui().Label1->font().bold());
    QCOMPARE(fones.ui().Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(fones.ui().Label1->font().pointSizeF() > fones.font().pointSizeF());
    QCOMPARE(fones.ui().BtOk->text(), QStringLiteral("OK"));
    QVERIFY(fones.ui().BtOk->isDefault());
    // A title click sorts the rows in memory, ascending.
    QVERIFY(fones.ui().GradeFones->sortOnTitleClick());
    // The field names stand in the order of the titles checked in warningOnTheDemo; CPF_CNPJ in
    // second place is the column 1 the callback reads there.
    QCOMPARE(fones.ui().GradeFones->gridModel().columns(),
             (QStringList{QStringLiteral("CODIGO"), QStringLiteral("CPF_CNPJ"), QStringLiteral("NOME_RAZAO"),
                          QStringLiteral("CD")}));
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestSharedPhones)
#include "tst_sharedphones.moc"
