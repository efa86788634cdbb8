// ElidedLabel in a window: a text longer than its room is painted cut with "…" and shown whole
// in its tooltip, and however long the text, the window's minimum width stays where it was.

#include "controls/ElidedLabel.h"
#include "tests/controls/support_tooltip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>

using namespace crivex;
using crivex::test::HoverText;

namespace {

void frame(QLabel &label)
{
    label.setFrameShape(QFrame::StyledPanel);
    label.setFrameShadow(QFrame::Sunken);
    label.setContentsMargins(4, 1, 4, 1);
}

} // namespace

class TestElidedLabel : public QObject {
    Q_OBJECT

private slots:
    void cutToItsRoom_data();
    void cutToItsRoom();
    void ownTooltipIsKept();
};

void TestElidedLabel::cutToItsRoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("framed");
    QTest::addColumn<bool>("cut");
    const QString error = QStringLiteral("Memo não carregado: ") + QString(600, u'x');
    QTest::newRow("a short message") << QStringLiteral("Memo salvo.") << false << false;
    QTest::newRow("a CNPJ in a box") << QStringLiteral("65803328000191") << true << false;
    QTest::newRow("a long error") << error << false << true;
    QTest::newRow("a long client in a box") << QStringLiteral("9 - ") + QString(80, u'W') << true << true;
    QTest::newRow("an error on two lines")
        << QStringLiteral("Não foi possível consultar o CD REMOTO.\nError reading data from the connection.") << false << true;
}

void TestElidedLabel::cutToItsRoom()
{
    QFETCH(QString, text);
    QFETCH(bool, framed);
    QFETCH(bool, cut);
    QWidget window;
    auto *box = new QHBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto *label = new ElidedLabel(&window);
    if (framed)
        frame(*label);
    box->addWidget(label);
    label->setText(text);
    constexpr int room = 220;
    window.resize(room, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // However long the text, the window needs no more than fourteen digits' room for it.
    const int atMost = [&] {
        label->setText(QString(14, u'0'));
        return window.minimumSizeHint().width();
    }();
    label->setText(text + text + text);
    if (cut)
        QCOMPARE(window.minimumSizeHint().width(), atMost);
    QVERIFY(window.minimumSizeHint().width() <= atMost);
    label->setText(text);
    QVERIFY(window.minimumSizeHint().width() <= atMost);
    QCOMPARE(window.width(), room);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->elided(), cut);

    // Painted as a plain label painting the text cut with "…" to the room it has.
    QLabel reference;
    if (framed)
        frame(reference);
    reference.setTextFormat(Qt::PlainText);
    reference.setAlignment(label->alignment());
    // A framed label indents its text by half an x.
    const int indent = framed ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    const QRect textRoom = label->contentsRect().adjusted(indent, 0, 0, 0);
    QString oneLine = text;
    oneLine.replace(u'\n', u' ');
    reference.setText(cut ? label->fontMetrics().elidedText(oneLine, Qt::ElideRight, textRoom.width()) : text);
    if (cut)
        QVERIFY2(reference.text().endsWith(u'…') && reference.text().size() < text.size(), qPrintable(reference.text()));
    reference.resize(label->size());
    QCOMPARE(label->grab().toImage().convertToFormat(QImage::Format_RGB32),
             reference.grab().toImage().convertToFormat(QImage::Format_RGB32));

    QCOMPARE(HoverText(*label), cut ? text : QString());
}

// A tooltip the window gives the label stays its tooltip, cut or not.
void TestElidedLabel::ownTooltipIsKept()
{
    QWidget window;
    auto *box = new QHBoxLayout(&window);
    auto *label = new ElidedLabel(&window);
    box->addWidget(label);
    label->setText(QString(300, u'x'));
    label->setToolTip(QStringLiteral("Clique para mostrar"));
    window.resize(200, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(label->elided());
    QCOMPARE(HoverText(*label), QStringLiteral("Clique para mostrar"));
}

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
