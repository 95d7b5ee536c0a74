#include "CTGraphics.h"

#include "GdiDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Writes old x weight + colour x (1 - weight) into the pixel, channel by
// channel, each product cut toward zero.
void blendPixel(HDC dc, int64_t x, int64_t y, float weight, COLORREF colour)
{
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max() ||
        y < std::numeric_limits<int32_t>::min() || y > std::numeric_limits<int32_t>::max())
        return;
    const COLORREF old = GetPixel(dc, static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (old == CLR_INVALID)
        return;
    auto channel = [weight](uint8_t o, uint8_t c) {
        const int32_t v = static_cast<int32_t>(static_cast<float>(o) * weight) +
                          static_cast<int32_t>(static_cast<float>(c) * (1.0f - weight));
        return static_cast<uint8_t>(std::clamp(v, 0, 255));
    };
    SetPixel(dc, static_cast<int32_t>(x), static_cast<int32_t>(y),
             RGB(channel(GetRValue(old), GetRValue(colour)), channel(GetGValue(old), GetGValue(colour)),
                 channel(GetBValue(old), GetBValue(colour))));
}

} // namespace

void CTGraphics::DrawLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour)
{
    if (dc == nullptr || dc->Image() == nullptr)
        return;
    SetPixel(dc, x1, y1, colour);
    const int64_t dx = int64_t(x2) - x1;
    const int64_t dy = int64_t(y2) - y1;
    // The walk runs along the major axis (y when both are as long), from the
    // smaller end; `along` and `across` are the ends' coordinates on the two
    // axes and plot puts a walk position back into (x, y).
    const bool alongX = std::llabs(dx) > std::llabs(dy);
    if (!alongX && dy == 0)
        return;
    int64_t a0 = alongX ? x1 : y1;
    int64_t c0 = alongX ? y1 : x1;
    int64_t a1 = alongX ? x2 : y2;
    int64_t c1 = alongX ? y2 : x2;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(c0, c1);
    }
    const int64_t extent = alongX ? dc->Image()->width() : dc->Image()->height();
    auto plot = [&](int64_t along, int64_t across, float weight) {
        if (alongX)
            blendPixel(dc, along, across, weight, colour);
        else
            blendPixel(dc, across, along, weight, colour);
    };
    const float g = static_cast<float>(c1 - c0) / static_cast<float>(a1 - a0);
    float t = static_cast<float>(c0) + g;
    // Steps before the picture change nothing: the position is carried over
    // them at once; those past it end the walk.
    int64_t a = a0 + 1;
    if (a < -1) {
        t = static_cast<float>(c0) + g * static_cast<float>(-1 - a0);
        a = -1;
    }
    for (; a <= a1 - 1 && a <= extent; ++a) {
        const auto i = static_cast<int64_t>(t);
        const float f = t - static_cast<float>(i);
        plot(a, i, f);
        plot(a, i + 1, 1.0f - f);
        t += g;
    }
    // Both given ends, whichever way the walk ran (the end after the
    // exchange alone would leave the start of a reversed line out).
    SetPixel(dc, x2, y2, colour);
}

int32_t IntAbs(int32_t value)
{
    if (value == std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::max();
    return value < 0 ? -value : value;
}
