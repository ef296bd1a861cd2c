#pragma once

#include "platform/ole/hresult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace ole {

// A number written as text, as automation reads one into a number: spaces around it, a sign,
// decimal digits with at most one point, and an exponent (e or E, with its own sign). Kept
// exactly, digit for digit, so rounding it never meets the error of a binary fraction. The
// point is always ".", whatever the locale: the recorder's values come from scripts and
// settings written once for every studio.
struct DecimalText
{
    bool negative = false;
    // The significant digits, '0' to '9', without leading or trailing zeros; empty for zero.
    QByteArray digits;
    // Where the point stands, counted in digits from the first one: the value is
    // 0.digits × 10^point.
    std::int64_t point = 0;

    bool isZero() const { return digits.isEmpty(); }
};

// The number the text holds; none when it is not one.
std::optional<DecimalText> readDecimalText(const QString &text);

// The number rounded to a whole one as automation rounds (a half goes to the even neighbour),
// when it lies within [min, max]: S_OK, or DISP_E_OVERFLOW.
HRESULT roundToWhole(const DecimalText &number, std::int32_t min, std::int32_t max,
                     std::int32_t *out);

} // namespace ole
