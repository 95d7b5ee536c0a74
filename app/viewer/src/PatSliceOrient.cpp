// The orientation class of an image plane from its row and column direction
// cosines: the exact axis-aligned planes first, then the same tests on the
// rounded cosines.

#include "PatSliceOrient.h"

#include "QVLog.h"

#include <array>
#include <cmath>

namespace {

// An orientation cosine rounded to the nearest whole number, halves away
// from zero; false when it has none.
bool roundCosine(float value, float& rounded)
{
    if (value == 0.0f || value == 1.0f || value == -1.0f) {
        rounded = value;
        return true;
    }
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9f)
        return false;
    rounded = std::trunc(value >= 0.0f ? value + 0.5f : value - 0.5f);
    return true;
}

int32_t classifyCosines(const std::array<float, 6>& v, bool rounded)
{
    const float rx = v[0], ry = v[1], rz = v[2], cx = v[3], cy = v[4], cz = v[5];
    if (rx == 1 && cy == 1)
        return 1;
    if (rx == -1 && cy == 1)
        return 4;
    if (rx == -1 && cy == -1)
        return 7;
    if (rx == 1 && cy == -1)
        return 10;
    // Rounded, a row that also leans along x is told apart by the x part.
    if (ry == 1 && cz == -1)
        return !rounded ? 2 : rx == -1 ? 23 : rx == 1 ? 22 : 2;
    if (ry == 1 && cz == 1)
        return 5;
    if (ry == -1 && cz == -1)
        return !rounded ? 8 : rx == -1 ? 33 : rx == 1 ? 32 : 8;
    if (ry == -1 && cz == 1)
        return 11;
    if (rx == 1 && cz == -1)
        return 3;
    if (rx == -1 && cz == 1)
        return 6;
    if (rx == -1 && cz == -1)
        return 9;
    if (rx == 1 && cz == 1)
        return 12;
    if (rx == 0 && ry == 0 && rz == -1 && cx == 0 && cy == 1 && cz == 0)
        return 21;
    return 0;
}

} // namespace

int32_t GetPatSliceOrient(const float (&cosines)[6])
{
    QV_LOG(QV_LOG_TRACE, "GetPatSliceOrient");
    try {
        std::array<float, 6> values{cosines[0], cosines[1], cosines[2], cosines[3], cosines[4], cosines[5]};
        if (const int32_t exact = classifyCosines(values, false); exact != 0)
            return exact;
        for (float& value : values) {
            if (!roundCosine(value, value))
                return 0;
        }
        return classifyCosines(values, true);
    } catch (...) {
        // The class of a plane is a hint only: any failure leaves it
        // undetermined.
        return 0;
    }
}
