#pragma once

#include <QChar>
#include <QString>

namespace crivex {

// ---- text fitting ------------------------------------------------------------------------------

// Fits text to width characters for fixed-width codes: side 'A' pads in front with padChar,
// side 'D' pads behind; any other side leaves a short text as it is. A longer text is cut to its
// first width characters whatever the side (a width below one gives "").
QString PadText(QChar padChar, QChar side, const QString &text, int width);

} // namespace crivex
