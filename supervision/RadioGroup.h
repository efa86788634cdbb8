#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace crivex {

// A titled group of options of which at most one is selected, laid out in columns. ItemIndex is
// the 0-based position of the selected option, -1 when none is.
class RadioGroup : public QGroupBox {
public:
    RadioGroup(const QString &title, const QStringList &items, int columns, QWidget *parent);

    int itemIndex() const;
    // An index outside the options selects none.
    void setItemIndex(int index);
    int count() const { return int(buttons_.size()); }
    QRadioButton *button(int index) const { return buttons_.at(size_t(index)); }

private:
    QButtonGroup *group_;
    std::vector<QRadioButton *> buttons_;
};

} // namespace crivex
