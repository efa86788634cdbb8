#pragma once

// Keys for the actions of a window, so that an analyst can work without the mouse: the key
// fires anywhere in the window while its control is visible and enabled, and the control's
// tooltip (or its menu entry) shows it.

#include <QKeySequence>
#include <QString>

class QAbstractButton;
class QAction;
class QShortcut;
class QWidget;

namespace crivex {

// "Texto (Ctrl+X)", in the key names a menu shows.
QString ShortcutToolTip(const QString &text, const QKeySequence &keys);

// Pressing keys clicks the button (through its own clicked connections). The tooltip keeps its
// text, or takes the button's caption when it has none, and names the keys.
QShortcut *BindButtonKeys(QAbstractButton *button, const QKeySequence &keys);

// Pressing keys runs handler while owner is visible; owner's tooltip is text with the keys.
QShortcut *BindWidgetKeys(QWidget *owner, const QKeySequence &keys, const QString &text);

// The action's menu entry shows keys; the action is also added to window, since an entry of a
// menu that is not open sees no key.
void BindActionKeys(QAction *action, const QKeySequence &keys, QWidget *window);

} // namespace crivex
