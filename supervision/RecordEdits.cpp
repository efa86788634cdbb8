#include "supervision/RecordEdits.h"

#include "app/ExceptionGuard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace crivex {

namespace {

const QString TenDigits = QStringLiteral("(##) ####-####");
const QString ElevenDigits = QStringLiteral("(##)#####-####");

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitCount(const QString &text)
{
    return int(std::count_if(text.begin(), text.end(), isDigit));
}

const QString &patternFor(qsizetype digits)
{
    return digits >= PhoneDigitsMax ? ElevenDigits : TenDigits;
}

// Where the caret goes when that many digits of the form stand before it: at the next digit's
// place, past the form's own characters.
int caretAfterDigits(const QString &pattern, int digits)
{
    int seen = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'#')
            continue;
        if (seen == digits)
            return i;
        ++seen;
    }
    return int(pattern.size());
}

} // namespace

QString PhoneForm(const QString &digits)
{
    const QString kept = digits.left(PhoneDigitsMax);
    const QString &pattern = patternFor(kept.size());
    QString form;
    form.reserve(pattern.size());
    qsizetype next = 0;
    for (const QChar c : pattern) {
        if (c != u'#')
            form += c;
        else
            form += next < kept.size() ? kept[next++] : QChar(u' ');
    }
    return form;
}

PhoneEdit::PhoneEdit(QWidget *parent) : QLineEdit(parent)
{
    setText(PhoneForm(QString()));
    // textEdited comes only from the analyst (typing, pasting, cutting, undoing), never from setText.
    connect(this, &QLineEdit::textEdited, this, GuardedSlot(this, [this](const QString &text) { reform(text); }));
}

void PhoneEdit::setStored(const std::optional<QString> &text)
{
    // Shown exactly as stored: a text in the phone form reads as it is, any other is kept until
    // the analyst edits it.
    setText(text ? *text : PhoneForm(QString()));
    setCursorPosition(0);
}

void PhoneEdit::reform(const QString &edited)
{
    const int caret = cursorPosition();
    QString digits;
    int before = 0;
    for (int i = 0; i < edited.size(); ++i) {
        if (!isDigit(edited[i]))
            continue;
        digits += edited[i];
        if (i < caret)
            ++before;
    }
    digits.truncate(PhoneDigitsMax);
    before = std::min(before, int(digits.size()));
    setText(PhoneForm(digits));
    setCursorPosition(caretAfterDigits(patternFor(digits.size()), before));
}

void PhoneEdit::keyPressEvent(QKeyEvent *event)
{
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (erases && !command && !hasSelectedText()) {
        // The key takes the nearest digit, stepping over the form's parentheses, space and hyphen.
        const QString shown = text();
        int at = cursorPosition();
        if (event->key() == Qt::Key_Backspace) {
            while (at > 0 && !isDigit(shown[at - 1]))
                --at;
            if (at == 0)
                return event->accept();
        } else {
            while (at < shown.size() && !isDigit(shown[at]))
                ++at;
            if (at == shown.size())
                return event->accept();
        }
        setCursorPosition(at);
    } else if (!command && event->text().size() == 1 && event->text()[0].isPrint()) {
        // Only digits go in, and no more than a phone has.
        if (!isDigit(event->text()[0]) || digitCount(text()) - digitCount(selectedText()) >= PhoneDigitsMax)
            return event->accept();
    }
    QLineEdit::keyPressEvent(event);
}

AmountEdit::AmountEdit(QWidget *parent) : QDoubleSpinBox(parent)
{
    // A value set while blank (by the program, or a step) is an amount from then on.
    connect(this, &QDoubleSpinBox::valueChanged, this, GuardedSlot(this, [this] {
                if (blank_) {
                    blank_ = false;
                    showValue();
                }
            }));
}

void AmountEdit::setAmount(std::optional<double> amount)
{
    const QSignalBlocker quiet(this);
    blank_ = !amount;
    setValue(amount.value_or(0.0));
    showValue();
}

std::optional<double> AmountEdit::amount() const
{
    if (blank_)
        return std::nullopt;
    return value();
}

QString AmountEdit::textFromValue(double value) const
{
    return blank_ ? QString() : QDoubleSpinBox::textFromValue(value);
}

double AmountEdit::valueFromText(const QString &text) const
{
    // A cleared field keeps the value behind it; only the blank mark changes.
    return text.trimmed().isEmpty() ? value() : QDoubleSpinBox::valueFromText(text);
}

QValidator::State AmountEdit::validate(QString &input, int &pos) const
{
    blank_ = input.trimmed().isEmpty();
    return blank_ ? QValidator::Acceptable : QDoubleSpinBox::validate(input, pos);
}

void AmountEdit::stepBy(int steps)
{
    blank_ = false;
    QDoubleSpinBox::stepBy(steps);
    showValue();
}

void AmountEdit::showValue()
{
    lineEdit()->setText(textFromValue(value()));
}

} // namespace crivex
