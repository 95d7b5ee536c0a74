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
    int64_t ax = x1;
    int64_t ay = y1;
    int64_t bx = x2;
    int64_t by = y2;
    const int64_t dx = bx - ax;
    const int64_t dy = by - ay;
    SetPixel(dc, x1, y1, colour);
    const int64_t width = dc->Image()->width();
    const int64_t height = dc->Image()->height();
    if (std::llabs(dx) > std::llabs(dy)) {
        if (dx < 0) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const float g = static_cast<float>(by - ay) / static_cast<float>(bx - ax);
        float t = static_cast<float>(ay) + g;
        // Columns left of the picture change nothing; the position is carried
        // over them at once, those right of it end the walk.
        int64_t x = ax + 1;
        if (x < -1) {
            t = static_cast<float>(ay) + g * static_cast<float>(-1 - ax);
            x = -1;
        }
        for (; x <= bx - 1 && x <= width; ++x) {
            const auto i = static_cast<int64_t>(t);
            const float f = t - static_cast<float>(i);
            blendPixel(dc, x, i, f, colour);
            blendPixel(dc, x, i + 1, 1.0f - f, colour);
            t += g;
        }
    } else if (dy != 0) {
        if (dy < 0) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const float g = static_cast<float>(bx - ax) / static_cast<float>(by - ay);
        float t = static_cast<float>(ax) + g;
        int64_t y = ay + 1;
        if (y < -1) {
            t = static_cast<float>(ax) + g * static_cast<float>(-1 - ay);
            y = -1;
        }
        for (; y <= by - 1 && y <= height; ++y) {
            const auto i = static_cast<int64_t>(t);
            const float f = t - static_cast<float>(i);
            blendPixel(dc, i, y, f, colour);
            blendPixel(dc, i + 1, y, 1.0f - f, colour);
            t += g;
        }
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
