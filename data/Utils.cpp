#include "data/Utils.h"

#include <algorithm>

namespace crivex {

// ---- text fitting ------------------------------------------------------------------------------

QString PadText(QChar padChar, QChar side, const QString &text, int width)
{
    const qsizetype target = std::max(width, 0);
    if (text.size() < target) {
        const QString padding(target - text.size(), padChar);
        if (side == u'A')
            return padding + text;
        if (side == u'D')
            return text + padding;
        return text;
    }
    return text.left(target);
}

} // namespace crivex
