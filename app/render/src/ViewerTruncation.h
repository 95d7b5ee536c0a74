#pragma once
// Cutting floating-point pixel positions to integers the way the viewer does:
// toward zero, saturated at the ends of the 32-bit range, NaN giving 0, so
// that a degenerate value never turns into undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
