// The distances of screen points the 3D cursor measures with.

#include "ScreenDistances.h"

#include <algorithm>
#include <cmath>
#include <limits>

double PointLineDistance(int32_t x1, int32_t y1, int32_t py, int32_t px, int32_t y2, int32_t x2)
{
    // 32-bit arithmetic wraps as the original's did; computed unsigned so the
    // wrap is defined.
    const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    // This is the cross product of the line and the point, twice the area of their triangle, so
    // dividing by the line's length leaves the height. For (0, 0) to (10, 0) and the point (3, 4)
    // it is 10 * 4 = 40, and 40 / 10 gives 4.
    const int32_t numerator = static_cast<int32_t>((u(y1) - u(y2)) * u(px) + (u(x2) - u(x1)) * u(py) + (u(x1) * u(y2) - u(x2) * u(y1)));
    const float n = static_cast<float>(numerator);
    const float dx = static_cast<float>(x2) - static_cast<float>(x1);
    const float dy = static_cast<float>(y2) - static_cast<float>(y1);
    const float d = std::sqrt(dx * dx + dy * dy);
    // Guards the division: d is also zero for different ends that round to the same float.
    if (d == 0.0f)
        return PointDistance(x1, y1, py, px);
    return std::fabs(n / d);
}

double PointDistance(int32_t x1, int32_t y1, int32_t py, int32_t px)
{
    const float dx = static_cast<float>(x1) - static_cast<float>(px);
    const float dy = static_cast<float>(y1) - static_cast<float>(py);
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(distance))
        return 16777215.0;
    return distance;
}

int32_t AbsDifference(int32_t a, int32_t b)
{
    // Taken in 64 bits because the extremes overflow 32: -2147483648 and 1 differ by 2147483649,
    // which is returned as 2147483647.
    const int64_t difference = int64_t{a} - int64_t{b};
    const int64_t magnitude = difference < 0 ? -difference : difference;
    return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}
