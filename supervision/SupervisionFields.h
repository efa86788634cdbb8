#pragma once

// The kinds of answer field of the questionnaire, and the texts they are stored as.

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace crivex {
class AmountEdit;
class PhoneEdit;
} // namespace crivex

namespace crivex {

// The control named name under window; a window without it is a programming fault.
template <class W>
W &ControlNamed(QWidget &window, const char *name)
{
    W *widget = window.findChild<W *>(QString::fromLatin1(name));
    if (!widget)
        throw std::logic_error(std::string("the window has no control ") + name + " of that kind");
    return *widget;
}

// A drop-down list with exactly the items "SIM" and "NÃO", showing initial.
QComboBox *NewYesNoList(const char *name, const QString &initial, QWidget *parent);
QCheckBox *NewBox(const char *name, const QString &caption, QWidget *parent);
// A one-line field that turns typed letters into capitals (text set by the program stays as it
// is).
QLineEdit *NewCapitalisingEdit(const char *name, QWidget *parent);
// A read-only field of the client summary: it can be selected and copied but is left out of
// the tab order.
QLineEdit *NewSummaryEdit(const char *name, QWidget *parent);
// A phone field (PhoneEdit): "(99) 9999-9999", or "(99)99999-9999" for a nine-digit number.
PhoneEdit *NewPhoneEdit(const char *name, QWidget *parent);
// A multi-line text with a vertical scroll bar; Tab moves on instead of typing a tab.
QPlainTextEdit *NewLinesEdit(const char *name, int visibleLines, QWidget *parent);
// An amount with two decimals, right-aligned, blank when there is none (AmountEdit).
AmountEdit *NewAmountEdit(const char *name, QWidget *parent);
// A whole number between minimum and maximum.
QSpinBox *NewCounter(const char *name, int minimum, int maximum, QWidget *parent);
QDateEdit *NewDatePicker(const char *name, QWidget *parent);

// A multi-line text with CR LF between lines, and the other way round.
QString LinesText(const QPlainTextEdit &edit);
void SetLinesText(QPlainTextEdit &edit, const QString &text);
// Selects the item equal to value, else the fallback item.
void SetYesNo(QComboBox &list, const QString &value, bool fallbackYes);

} // namespace crivex
