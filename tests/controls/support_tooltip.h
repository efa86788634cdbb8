#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

namespace crivex::test {

// The text the tooltip shows after hovering the middle of the label, "" when it shows none.
inline QString HoverText(QLabel &label)
{
    QToolTip::hideText();
    const QPoint centre = label.rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, label.mapToGlobal(centre));
    QApplication::sendEvent(&label, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace crivex::test
