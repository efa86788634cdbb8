// Qt's own texts (standard buttons, the input dialog's) in Portuguese among the windows' texts.

#include "app/QtTranslations.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

using namespace crivex;

// Checks that Qt's own widgets show Portuguese button texts once InstallQtTranslations has run. It
// runs once, ahead of the tests, because each test builds its widgets afterwards and they take
// their texts at that point. One test walks a table of standard buttons, the other reads the
// buttons of a shown input dialog.
class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtTranslations(); }
    void standardButtons_data();
    void standardButtons();
    void inputDialog();
};

void TestQtTranslations::standardButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Cancelar");
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("&Sim");
    QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("&Não");
}

void TestQtTranslations::standardButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QDialogButtonBox box{QDialogButtonBox::StandardButton(button)};
    // The mnemonic's "&" is part of the text, so "&Sim" also fixes the shortcut key.
    QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text(), text);
}

// The one-line input dialog of "Por Pedido": its buttons read "OK" and "Cancelar".
void TestQtTranslations::inputDialog()
{
    QInputDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList texts;
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        texts << button->text();
    // findChildren follows the object tree, and button order varies with the platform's style, so
    // sorting keeps the comparison independent of both.
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("OK")}));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
