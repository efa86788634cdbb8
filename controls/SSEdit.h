#pragma once

#include "platform/system/Currency.h"

#include <QColor>
#include <QLineEdit>

#include <functional>

namespace crivex {

enum class TEditType : quint8 { etString, etInteger, etFloat };
enum class TEditAlign : quint8 { etAlignRight, etAlignLeft, etAlignCenter, etAlignNone, etAlignValue };

// A line edit with focus-dependent colours, a drawn two-pixel border, a key that moves the focus
// on, and optional typing rules and formatting on exit for text, whole and decimal numbers.
class TEditXP : public QLineEdit {
    Q_OBJECT

public:
    explicit TEditXP(QWidget *parent = nullptr);

    // Called from the focus handlers, so a window hands in a guarded callback.
    using Notify = std::function<void()>;
    void setOnEnter(Notify handler) { onEnter_ = std::move(handler); }
    // Runs before the exit formatting.
    void setOnExit(Notify handler) { onExit_ = std::move(handler); }

    QColor ColorOnFocus() const { return colorOnFocus_; }
    void setColorOnFocus(const QColor &colour);
    QColor ColorOnNotFocus() const { return colorOnNotFocus_; }
    void setColorOnNotFocus(const QColor &colour);
    QColor ColorNotEnabled() const { return colorNotEnabled_; }
    void setColorNotEnabled(const QColor &colour);
    TEditType EditType() const { return editType_; }
    void setEditType(TEditType type) { editType_ = type; }
    QChar EditKeyByTab() const { return editKeyByTab_; }
    void setEditKeyByTab(QChar key) { editKeyByTab_ = key; }
    TEditAlign EditAlign() const { return editAlign_; }
    void setEditAlign(TEditAlign align) { editAlign_ = align; }
    qint32 EditLengthAlign() const { return editLengthAlign_; }
    void setEditLengthAlign(qint32 length) { editLengthAlign_ = length; }
    qint32 ValueInteger() const { return valueInteger_; }
    void setValueInteger(qint32 value) { valueInteger_ = value; }
    long double ValueFloat() const { return valueFloat_; }
    void setValueFloat(long double value) { valueFloat_ = value; }
    qint32 EditPrecision() const { return editPrecision_; }
    void setEditPrecision(qint32 decimals) { editPrecision_ = decimals; }
    bool FirstCharUpper() const { return firstCharUpper_; }
    void setFirstCharUpper(bool on) { firstCharUpper_ = on; }

    bool isHot() const { return hot_; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    virtual void DoEnter();
    virtual void DoExit();
    // The typing rules for one typed character: false discards it; the rules may replace it.
    virtual bool KeyPress(QChar &key);

    void setBackground(const QColor &colour);
    void moveFocusOn() { focusNextChild(); }

private:
    void applyStateBackground();

    Notify onEnter_;
    Notify onExit_;
    QColor colorOnFocus_;
    QColor colorOnNotFocus_;
    QColor colorNotEnabled_;
    QColor background_;
    TEditType editType_ = TEditType::etString;
    QChar editKeyByTab_ = u'\r';
    TEditAlign editAlign_ = TEditAlign::etAlignNone;
    qint32 editLengthAlign_ = 0;
    qint32 valueInteger_ = 0;
    long double valueFloat_ = 0;
    qint32 editPrecision_ = 0;
    bool firstCharUpper_ = false;
    QString decimalSeparator_;
    bool hot_ = false;
    bool entered_ = false;
};

// An amount edit: the value is money (four exact decimals) shown through a display format and
// coloured by its sign; every typed key is filtered. Its text and the number rules of TEditXP
// are not its own to set.
class TEditCurrencyXP : public TEditXP {
    Q_OBJECT

public:
    explicit TEditCurrencyXP(QWidget *parent = nullptr);

    quint16 DecimalPlaces() const { return decimalPlaces_; }
    void setDecimalPlaces(quint16 places);
    QString DisplayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString &format);
    QColor NegColor() const { return negColor_; }
    void setNegColor(const QColor &colour);
    QColor PosColor() const { return posColor_; }
    void setPosColor(const QColor &colour);
    // Parses the text first, so that what the user is typing counts.
    Currency Value();
    void setValue(Currency value);

    // The text as the value; a text that is no number beeps and keeps the value.
    void ParseText();
    // The value as the text, in the colour of its sign.
    void FormatText();

protected:
    void DoEnter() override;
    void DoExit() override;
    bool KeyPress(QChar &key) override;
    // The system's information beep; tests count it.
    virtual void beep();

private:
    using QLineEdit::setEchoMode;
    using QLineEdit::setText;
    using TEditXP::setEditAlign;
    using TEditXP::setEditLengthAlign;
    using TEditXP::setEditPrecision;
    using TEditXP::setEditType;
    using TEditXP::setFirstCharUpper;
    using TEditXP::setValueFloat;
    using TEditXP::setValueInteger;

    void pressDefaultButtons();

    quint16 decimalPlaces_ = 2;
    QString displayFormat_ = QStringLiteral("R$ ,0.00;-R$ ,0.00");
    QColor negColor_ = Qt::red;
    QColor posColor_ = Qt::blue;
    Currency value_;
};

} // namespace crivex
