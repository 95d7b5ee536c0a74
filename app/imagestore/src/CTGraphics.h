#pragma once
// A one-pixel line with smoothed edges, drawn by reading and blending single
// pixels of a drawing surface, without a pen: the thumbnail marks use it.

#include "DeviceContext.h"
#include "GdiTypes.h"

#include <cstdint>

class CTGraphics
{
public:
    CTGraphics() = default;
    virtual ~CTGraphics() = default;

    // An anti-aliased line (Wu's method): the ends are plain pixels, each step
    // in between splits the colour over the two pixels closest to the ideal
    // line by distance. Drawing from either end gives the same result, and
    // nothing is written outside the surface's image.
    void DrawLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour);
};

// The absolute value; the most negative value gives the largest positive one
// instead of overflowing.
int32_t IntAbs(int32_t value);
