#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace crivex::test {

// An active window holding the control under test, a plain edit after it in tab order (where
// the focus goes on) and a default button.
template <typename Control> struct EditForm {
    QWidget window;
    Control *edit = new Control(&window);
    QLineEdit *next = new QLineEdit(&window);
    QPushButton *ok = new QPushButton(QStringLiteral("OK"), &window);
    int okClicks = 0;

    EditForm()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        layout->addWidget(ok);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    void enter() { edit->setFocus(Qt::TabFocusReason); }
    void leave() { next->setFocus(Qt::TabFocusReason); }
    // Typed by the user, as far as the control lets each key through.
    void type(const QString &keys)
    {
        enter();
        for (const QChar c : keys) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, char(c.unicode()));
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
        }
    }
    // Put in without typing (as a paste would), then the control is left.
    void pasteAndLeave(const QString &text)
    {
        enter();
        static_cast<QLineEdit *>(edit)->setText(text);
        leave();
    }
};

} // namespace crivex::test
