#pragma once
// The small value types of drawing that windows, monitors, display bitmaps and
// drawing surfaces share: colours, palette entries, rectangles and points.

#include <cstdint>

// A colour as the settings store it: red + 256 * green + 65536 * blue. With
// the top byte 0x01 the low byte is an index into the selected palette
// (PALETTEINDEX form), e.g. 0x010000FE is palette entry 254.
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr COLORREF PALETTEINDEX(uint32_t index) { return 0x01000000u | (index & 0xFFFFu); }
constexpr bool IsPaletteIndexColor(COLORREF c) { return (c >> 24) == 0x01; }
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t((c >> 16) & 0xFF); }

// One palette entry, stored blue, green, red, reserved.
struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};
static_assert(sizeof(RGBQUAD) == 4);

// A rectangle that excludes its right and bottom edge.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

// The only raster operation the bitmap paint knows: copy the source.
constexpr uint32_t SRCCOPY = 0x00CC0020u;
