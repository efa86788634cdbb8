#pragma once

// The answer fields of the questionnaire that must give back exactly what the record held until
// the analyst changes them: a phone written before its field had today's form, an amount the
// record never had.

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QString>

#include <optional>

namespace crivex {

// The most digits a phone has: two of the area code and nine of a mobile number.
constexpr int PhoneDigitsMax = 11;

// The stored form of a phone's digits, always 14 characters, blanks as spaces: up to ten
// digits in "(99) 9999-9999", eleven (a nine-digit mobile number) in "(99)99999-9999", which is
// as wide; nothing as "(  )     -    ". Digits beyond eleven are dropped.
QString PhoneForm(const QString &digits);

// A phone field: typing and deleting work on the digits, the text is always their PhoneForm.
// A stored text that is not in that form is shown exactly as stored and kept until the analyst
// edits the field.
class PhoneEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit PhoneEdit(QWidget *parent = nullptr);

    // The stored text; none (a null column, no record) shows the empty form.
    void setStored(const std::optional<QString> &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reform(const QString &edited);
};

// An amount with two decimals that can also be blank: a record without the amount shows an
// empty field and stays without it until the analyst types one (or steps the value); an
// amount cleared by the analyst is blank again.
class AmountEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit AmountEdit(QWidget *parent = nullptr);

    void setAmount(std::optional<double> amount);
    // Nothing while blank.
    std::optional<double> amount() const;
    bool isBlank() const { return blank_; }

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void stepBy(int steps) override;

private:
    void showValue();

    // Follows what the analyst types (validate sees every edit of the text).
    mutable bool blank_ = false;
};

} // namespace crivex
