#pragma once
// Text output on a drawing surface with the surface's text state: the
// selected font, the text colour, the alignment of the reference point, the
// background mode and the background colour.

#include "DeviceContext.h"
#include "GdiTypes.h"

#include <QRect>

#include <cstdint>
#include <string>

// Text alignment flags: the horizontal part (left, right, centre) and the
// vertical part (top, bottom, baseline) of the reference point.
enum : uint32_t {
    TA_LEFT = 0,
    TA_TOP = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

// Writes the text with its reference point at (x, y) as the surface's
// alignment says. With an opaque background mode the text's box is filled
// with the background colour first. False for an unusable surface.
bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text);

// The box TextOut fills for the text at (x, y) with the surface's font and
// alignment; empty for an unusable surface or an empty text.
QRect TextBox(HDC dc, int32_t x, int32_t y, const std::string& text);
