// The keys of the order list, of the analysis window (with and without the review queue) and of
// its reason dialog:
// every button and menu entry has one, no key is bound twice in a window, and the tooltip or the
// menu shows it; the list's entries take their keys only while the button that holds them works.

#include "analysis/decision/UMotivo.h"
#include "analysis/pages/MemoPage.h"
#include "analysis/UAnalisePedido.h"
#include "grid/DataGrid.h"
#include "orders/ReviewQueue.h"
#include "orders/UCrivex.h"
#include "platform/system/Dialogs.h"
#include "tests/orders/support_orders.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace crivex;
using namespace crivex::test;

namespace {


QString keyText(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QString nameOf(const QObject *object)
{
    const QObject *parent = object->parent();
    while (parent && parent->objectName().isEmpty())
        parent = parent->parent();
    return object->objectName() + u'@' + (parent ? QString::fromLatin1(parent->metaObject()->className()).section(u':', -1) : QString());
}

// Every key the window binds, with what binds it.
QMultiMap<QString, QString> bindingsOf(QWidget &window)
{
    QMultiMap<QString, QString> bindings;
    for (const QShortcut *shortcut : window.findChildren<QShortcut *>())
        bindings.insert(keyText(shortcut->key()), nameOf(shortcut->parent()));
    for (const QAction *action : window.findChildren<QAction *>()) {
        if (!action->shortcut().isEmpty())
            bindings.insert(keyText(action->shortcut()), action->objectName());
    }
    return bindings;
}

// The key a tooltip names at its end, "Texto (Ctrl+X)"; empty when it names none.
QString keyOfToolTip(const QString &toolTip)
{
    if (!toolTip.endsWith(u')'))
        return {};
    const qsizetype open = toolTip.lastIndexOf(QStringLiteral(" ("));
    return open < 0 ? QString() : toolTip.mid(open + 2, toolTip.size() - open - 3);
}

// withoutAction: buttons that do nothing when pressed, so that a key for them would do nothing.
void checkKeys(QWidget &window, const QStringList &withoutAction = {})
{
    const QMultiMap<QString, QString> bindings = bindingsOf(window);
    QStringList twice;
    for (const QString &key : bindings.uniqueKeys()) {
        if (bindings.count(key) > 1)
            twice << key + QStringLiteral(": ") + QStringList(bindings.values(key)).join(QStringLiteral(", "));
    }
    QCOMPARE(twice.join(u'\n'), QString());

    QStringList unbound;
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (!qobject_cast<const QPushButton *>(button) && !qobject_cast<const QToolButton *>(button))
            continue; // check boxes are choices, not actions
        // The scroll arrows of a tab bar and the clear button of an edit are Qt's own.
        if (qobject_cast<const QTabBar *>(button->parent()) || qobject_cast<const QLineEdit *>(button->parent()) ||
            withoutAction.contains(button->objectName()))
            continue;
        const QString key = keyOfToolTip(button->toolTip());
        const auto own = button->findChildren<QShortcut *>(Qt::FindDirectChildrenOnly);
        if (key.isEmpty() || !bindings.contains(key) || (!own.isEmpty() && keyText(own.front()->key()) != key))
            unbound << nameOf(button) + QStringLiteral(" \"") + button->toolTip() + u'"';
    }
    for (const QAction *action : window.findChildren<QAction *>()) {
        if (action->isSeparator() || action->menu() || action->text().isEmpty())
            continue;
        if (action->shortcut().isEmpty())
            unbound << action->objectName() + QStringLiteral(" \"") + action->text() + u'"';
    }
    for (const QShortcut *shortcut : window.findChildren<QShortcut *>()) {
        const auto *owner = qobject_cast<const QWidget *>(shortcut->parent());
        QStringList toolTips{owner ? owner->toolTip() : QString()};
        if (const auto *pages = qobject_cast<const QTabWidget *>(owner)) {
            for (int page = 0; page < pages->count(); ++page)
                toolTips << pages->tabToolTip(page);
        }
        if (std::none_of(toolTips.begin(), toolTips.end(),
                         [&](const QString &tip) { return keyOfToolTip(tip) == keyText(shortcut->key()); }))
            unbound << nameOf(shortcut->parent()) + QStringLiteral(" does not show ") + keyText(shortcut->key());
    }
    QCOMPARE(unbound.join(u'\n'), QString());
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void everyActionHasItsOwnKey_data();
    void everyActionHasItsOwnKey();
    void listEntriesTakeKeysWhileTheButtonWorks();
    void pagesByAltAndTheirNumber();
};

void TestKeys::everyActionHasItsOwnKey_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("order list") << "list";
    QTest::newRow("analysis window") << "analysis";
    QTest::newRow("analysis window in the review queue") << "queue";
    QTest::newRow("reason dialog") << "reason";
}

void TestKeys::everyActionHasItsOwnKey()
{
    QFETCH(QString, window);
    if (window == QStringLiteral("reason")) {
        TFormMotivo reason;
        checkKeys(reason);
        return;
    }
    TFormPrincipal list(nullptr);
    if (window == QStringLiteral("list")) {
        checkKeys(list);
        QVERIFY(!list.ModoFila1->isChecked());
        QCOMPARE(list.ModoFila1->text(), QStringLiteral("Modo Fila de Análise"));
        return;
    }
    TFormAnalise analysis;
    ReviewQueue queue(list.CS_Pedidos, [](OrderQueue &) { return false; }, &list);
    if (window == QStringLiteral("queue"))
        analysis.UseOrderQueue(queue);
    QCOMPARE(analysis.findChild<QPushButton *>(QStringLiteral("BtProximo")) != nullptr, window == QStringLiteral("queue"));
    // "Consultar CPF ou CNPJ" and the memo's "Consultar" have no action.
    checkKeys(analysis, {QStringLiteral("BtConsultarCNPJ"), QStringLiteral("BtConsultar")});
}

void TestKeys::listEntriesTakeKeysWhileTheButtonWorks()
{
    WriteDemoIni(Demo().branches[0].name);
    auto form = ConnectedForm();
    int opened = 0;
    form->setOrderAnalysisOpener([&opened](auto &&...) { ++opened; });
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    // Before the first load the button, and so its menu, does not work.
    QTest::keyClick(form->Grade, Qt::Key_F2);
    QCOMPARE(opened, 0);

    form->StartOrderList();
    QVERIFY(form->BtAnalisar->isEnabled());
    QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), Demo().facts.flaggedGroup));
    ScriptedDialogs dialogs;
    dialogs.queueConfirm(false);
    QTest::keyClick(form->Grade, Qt::Key_F2);
    QCOMPARE(opened, 1);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Deseja atualizar a lista agora?")});

    // F5 is Consultar: the list loads again.
    QSignalSpy loads(form.get(), &TFormPrincipal::orderListLoaded);
    QTest::keyClick(form->eValor, Qt::Key_F5);
    QCOMPARE(loads.count(), 1);
}

void TestKeys::pagesByAltAndTheirNumber()
{
    // Pages that load nothing when shown: the window has no order here.
    TFormAnalise form;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTabWidget *pages = form.ui().AdvOfficePager1;
    QCOMPARE(pages->tabToolTip(TFormAnalise::PageObsPedido), QStringLiteral("Obs. Pedido (Alt+6)"));
    QTest::keyClick(&form, Qt::Key_6, Qt::AltModifier);
    QCOMPARE(pages->currentIndex(), int(TFormAnalise::PageObsPedido));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_2, Qt::AltModifier);
    QCOMPARE(pages->currentIndex(), int(TFormAnalise::PageMemo));
    QTest::keyClick(form.ui().memo->ui().R1, Qt::Key_1, Qt::AltModifier);
    QCOMPARE(pages->currentIndex(), int(TFormAnalise::PageDadosPessoais));
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
