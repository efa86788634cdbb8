#pragma once

#include <QWidget>

namespace crivex {

// The small yellow notice shown while a request to the web server runs: borderless, 300 x 40,
// 10 pixels from the left of the screen and 100 above its bottom, kept on top, never taking the
// focus. It is painted once when shown; nothing repaints it while the request blocks.
class WebWaitWindow : public QWidget {
public:
    WebWaitWindow();

    // Shows the window and paints it at once.
    void showNow();

    static QString text() { return QStringLiteral("Conectando ao WebServer"); }
    static QString caption() { return QStringLiteral("Aguarde..."); }
};

} // namespace crivex
