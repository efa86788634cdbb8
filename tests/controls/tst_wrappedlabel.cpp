// WrappedLabel in a window: a message wraps onto the lines its width needs, a word longer than
// a line is cut at the edge with the whole message in the tooltip, and no message raises the
// window's minimum width.

#include "controls/WrappedLabel.h"
#include "tests/controls/support_tooltip.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace crivex;
using crivex::test::HoverText;

class TestWrappedLabel : public QObject {
    Q_OBJECT

private slots:
    void wrapsWithinItsRoom_data();
    void wrapsWithinItsRoom();
};

void TestWrappedLabel::wrapsWithinItsRoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines"); // at least
    QTest::addColumn<bool>("cut");
    QTest::newRow("one line") << QStringLiteral("Sem resposta de: TAPIRAI.") << 1 << false;
    QTest::newRow("many words") << QStringLiteral("Exposição não calculada: ") + QStringLiteral("erro de rede ").repeated(20) << 3 << false;
    QTest::newRow("a word longer than a line")
        << QStringLiteral("Exposição não calculada: /srv/") + QString(200, u'x') + QStringLiteral(".fdb") << 2 << true;
}

void TestWrappedLabel::wrapsWithinItsRoom()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QWidget window;
    auto *box = new QVBoxLayout(&window);
    auto *label = new WrappedLabel(&window);
    box->addWidget(label);
    box->addStretch(1);
    const int emptyMinimum = window.minimumSizeHint().width();
    label->setText(text);
    constexpr int room = 240;
    window.resize(room, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.minimumSizeHint().width(), emptyMinimum);
    QCOMPARE(window.width(), room);
    QVERIFY(label->width() <= room);
    QVERIFY2(label->height() >= lines * label->fontMetrics().lineSpacing(), qPrintable(QString::number(label->height())));
    QCOMPARE(label->text(), text);
    QCOMPARE(label->overflows(), cut);
    QCOMPARE(HoverText(*label), cut ? text : QString());
    label->setToolTip(QStringLiteral("Sem resposta"));
    QCOMPARE(HoverText(*label), QStringLiteral("Sem resposta"));
}

QTEST_MAIN(TestWrappedLabel)
#include "tst_wrappedlabel.moc"
