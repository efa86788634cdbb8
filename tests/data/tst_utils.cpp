/*
 * Checks PadText against a table: each row gives a pad character, a side letter, a text and a
 * width with the expected text, and padText() runs once per row.
 */
#include "data/Utils.h"

#include <QTest>

using namespace crivex;

class TestUtils : public QObject {
    Q_OBJECT

private slots:
    void padText_data();
    void padText();
};

void TestUtils::padText_data()
{
    QTest::addColumn<QChar>("padChar");
    QTest::addColumn<QChar>("side");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // Two characters in width 4 leave two zeros to add; 'A' puts them in front, 'D' behind.
    QTest::newRow("in front") << QChar(u'0') << QChar(u'A') << "12" << 4 << "0012";
    QTest::newRow("behind") << QChar(u'0') << QChar(u'D') << "12" << 4 << "1200";
    // Cutting keeps the left part on both sides: "12345" loses its 5 even where 'A' would pad in
    // front.
    QTest::newRow("cut, in front side") << QChar(u'0') << QChar(u'A') << "12345" << 4 << "1234";
    QTest::newRow("cut, behind side") << QChar(u'0') << QChar(u'D') << "12345" << 4 << "1234";
    QTest::newRow("exact width") << QChar(u'0') << QChar(u'A') << "1234" << 4 << "1234";
    QTest::newRow("empty text") << QChar(u'0') << QChar(u'A') << "" << 4 << "0000";
    QTest::newRow("client code") << QChar(u'0') << QChar(u'A') << "4711" << 8 << "00004711";
    // Neither 'X' nor lower-case 'a' pads, yet the cut to the width still applies.
    QTest::newRow("other side unpadded") << QChar(u'0') << QChar(u'X') << "12" << 4 << "12";
    QTest::newRow("other side still cut") << QChar(u'0') << QChar(u'X') << "12345" << 4 << "1234";
    QTest::newRow("side is case-sensitive") << QChar(u'0') << QChar(u'a') << "12" << 4 << "12";
    QTest::newRow("space padding") << QChar(u' ') << QChar(u'D') << "ab" << 4 << "ab  ";
    // A width of zero or less empties the text.
    QTest::newRow("width zero") << QChar(u'0') << QChar(u'A') << "12" << 0 << "";
    QTest::newRow("negative width") << QChar(u'0') << QChar(u'A') << "12" << -3 << "";
}

void TestUtils::padText()
{
    QFETCH(QChar, padChar);
    QFETCH(QChar, side);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(PadText(padChar, side, text, width), expected);
}

QTEST_APPLESS_MAIN(TestUtils)
#include "tst_utils.moc"
