#include "platform/system/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

namespace crivex {

void CentreOnScreen(QWidget &window)
{
    if (const QScreen *desk = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(desk->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace crivex
