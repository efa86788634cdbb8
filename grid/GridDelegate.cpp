#include "grid/GridDelegate.h"

#include <QApplication>
#include <QPainter>

namespace crivex {

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index); // takes the brushes of the colour roles
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

GridHeader::GridHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QAbstractItemModel *itemModel = model();
    const QVariant background =
        itemModel ? itemModel->headerData(logicalIndex, orientation(), Qt::BackgroundRole)
                  : QVariant();
    if (!rect.isValid() || !background.isValid() || !background.canConvert<QBrush>()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    const QBrush brush = qvariant_cast<QBrush>(background);
    painter->save();
    painter->fillRect(rect, brush);
    painter->setPen(brush.color().darker(140));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QFont titleFont = font();
    const QVariant fontValue = itemModel->headerData(logicalIndex, orientation(), Qt::FontRole);
    if (fontValue.canConvert<QFont>())
        titleFont = qvariant_cast<QFont>(fontValue).resolve(font());
    painter->setFont(titleFont);

    const QVariant foreground =
        itemModel->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    painter->setPen(foreground.canConvert<QColor>() ? qvariant_cast<QColor>(foreground)
                                                    : palette().color(QPalette::ButtonText));

    Qt::Alignment alignment = defaultAlignment();
    const QVariant alignValue =
        itemModel->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    if (alignValue.isValid())
        alignment = Qt::Alignment(alignValue.toInt());

    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    const QString text =
        itemModel->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    painter->drawText(textRect, int(alignment),
                      QFontMetrics(titleFont).elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

} // namespace crivex
