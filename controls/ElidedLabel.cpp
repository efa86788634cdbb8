#include "controls/ElidedLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace crivex {


ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::oneLine() const
{
    QString line = text();
    line.replace(u'\n', u' ');
    return line;
}

QSize ElidedLabel::chrome() const
{
    const QMargins m = contentsMargins();
    const int frame = 2 * frameWidth() + 2 * margin();
    return {m.left() + m.right() + frame, m.top() + m.bottom() + frame};
}

QSize ElidedLabel::sizeHint() const
{
    // One line: the label's own measure of it, which its painting follows.
    if (!text().contains(u'\n'))
        return QLabel::sizeHint();
    return QSize(fontMetrics().horizontalAdvance(oneLine()), fontMetrics().height()) + chrome();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A short text (a code, a date) stays whole; a longer one may be cut down to that much.
    const QSize whole = sizeHint();
    const int least = std::max(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
                               fontMetrics().horizontalAdvance(QString(wholeDigits_, u'0')))
                      + chrome().width();
    return {std::min(whole.width(), least), whole.height()};
}

QRect ElidedLabel::textRoom() const
{
    // Where a plain label lays its text: inside its margin and, in a frame, its indent.
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int indent = this->indent();
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

void ElidedLabel::setWholeDigits(int digits)
{
    wholeDigits_ = digits;
    updateGeometry();
}

bool ElidedLabel::elided() const
{
    return fontMetrics().horizontalAdvance(oneLine()) > textRoom().width();
}

bool ElidedLabel::event(QEvent *event)
{
    // The tooltip is the whole text while it is cut, whatever setText set last.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!elided() && !text().contains(u'\n')) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = textRoom();
    const QString shown = fontMetrics().elidedText(oneLine(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace crivex
