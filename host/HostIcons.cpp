#include "host/HostIcons.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace crivex::host {

namespace {

// Drawn rather than loaded, so the list looks the same on every machine (and under the
// offscreen platform, which has no icon theme): a tile in its own colour with its number.
QIcon drawIcon(int index)
{
    QIcon icon;
    const QColor colour = QColor::fromHsv((index * 360 / HostIconCount + 200) % 360, 170, 200);
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colour.darker(150));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setPixelSize(size * 9 / 16);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::number(index));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon HostIcon(int index)
{
    if (index < 0 || index >= HostIconCount)
        return {};
    return drawIcon(index);
}

} // namespace crivex::host
