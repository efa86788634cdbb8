#pragma once

class QWidget;

namespace crivex {

// Moves a window so that its frame is centred on the available area of its screen (the
// desktop, not the window that opened it). Call it once the window is shown.
void CentreOnScreen(QWidget &window);

} // namespace crivex
