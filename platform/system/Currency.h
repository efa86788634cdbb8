#pragma once

#include "platform/system/Errors.h"

#include <QtGlobal>

#include <cmath>
#include <compare>

namespace crivex {

// Money as the original platform held it: a 64-bit integer of ten-thousandths, exact to four
// decimals.
class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromScaled(qint64 scaled) { return Currency(scaled); }
    // Rounded to the nearest ten-thousandth; a value outside the range is a ConversionError.
    static Currency fromDouble(double value)
    {
        const double scaled = std::round(value * Scale);
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
            throw ConversionError(QStringLiteral("O valor %1 não cabe em uma moeda.").arg(value));
        return Currency(qint64(scaled));
    }

    constexpr qint64 scaled() const { return scaled_; }
    constexpr double toDouble() const { return double(scaled_) / Scale; }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    constexpr explicit Currency(qint64 scaled) : scaled_(scaled) {}
    qint64 scaled_ = 0;
};

} // namespace crivex
