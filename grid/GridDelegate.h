#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace crivex {

// Paints every cell in the colours the model answers (ForegroundRole, BackgroundRole). The
// model already answers white on pure blue for the highlighted row, so the style's own
// selection and focus painting are left out: they would cover the grid's colours. A cell whose
// text does not fit its column shows the whole text as its tooltip.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The cell's text when the style has to cut it to paint it in the cell, else "".
    QString cutText(const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

// Column titles: a section whose model answers a BackgroundRole is painted flat in it, with the
// model's ForegroundRole and FontRole (styles draw gradients over a title's colour otherwise);
// other sections are painted by the style.
class GridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace crivex
