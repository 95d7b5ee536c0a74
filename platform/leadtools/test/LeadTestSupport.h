#pragma once
// Small fixtures for the display bitmap tests: bitmaps built from rows as
// displayed (top row first) and pixel access in display coordinates.

#include "LeadBitmap.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace leadtest {

// An allocated 8-bit bitmap; rows lists the displayed rows, top first.
inline BITMAPHANDLE Grey8(const std::vector<std::vector<uint8_t>>& rows)
{
    BITMAPHANDLE b;
    const int32_t h = int32_t(rows.size());
    const int32_t w = int32_t(rows.front().size());
    L_InitBitmap(&b, sizeof(BITMAPHANDLE), w, h, 8);
    L_AllocateBitmap(&b, 1);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            b.Data[size_t(h - 1 - y) * b.BytesPerLine + x] = rows[size_t(y)][size_t(x)];
        }
    }
    return b;
}

struct Bgr {
    uint8_t b, g, r;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

// An allocated 24-bit bitmap filled with one colour.
inline BITMAPHANDLE Colour24(int32_t w, int32_t h, Bgr c)
{
    BITMAPHANDLE b;
    L_InitBitmap(&b, sizeof(BITMAPHANDLE), w, h, 24);
    L_AllocateBitmap(&b, 1);
    for (size_t i = 0; i + 2 < b.Data.size(); i += 3) {
        b.Data[i] = c.b;
        b.Data[i + 1] = c.g;
        b.Data[i + 2] = c.r;
    }
    return b;
}

// Pixel at column x of displayed row y (0 = top).
inline uint8_t At8(const BITMAPHANDLE& b, int32_t x, int32_t y)
{
    return b.Data[size_t(b.Height - 1 - y) * b.BytesPerLine + x];
}
inline Bgr At24(const BITMAPHANDLE& b, int32_t x, int32_t y)
{
    const uint8_t* p = b.Data.data() + size_t(b.Height - 1 - y) * b.BytesPerLine + size_t(x) * 3;
    return Bgr{p[0], p[1], p[2]};
}
inline void Set24(BITMAPHANDLE& b, int32_t x, int32_t y, Bgr c)
{
    uint8_t* p = b.Data.data() + size_t(b.Height - 1 - y) * b.BytesPerLine + size_t(x) * 3;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

// The displayed rows of an 8-bit bitmap, top first.
inline std::vector<std::vector<uint8_t>> Rows8(const BITMAPHANDLE& b)
{
    std::vector<std::vector<uint8_t>> rows(size_t(b.Height), std::vector<uint8_t>(size_t(b.Width)));
    for (int32_t y = 0; y < b.Height; ++y) {
        for (int32_t x = 0; x < b.Width; ++x) {
            rows[size_t(y)][size_t(x)] = At8(b, x, y);
        }
    }
    return rows;
}

} // namespace leadtest
