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

    // Both end pixels in the colour; every pixel between them shared between
    // the two neighbours that straddle the exact position, the nearer one
    // taking more of the colour. The direction of the line does not matter.
    // Pixels outside the surface's image are left alone.
    void DrawLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour);
};

// The absolute value; the most negative value gives the largest positive one
// instead of overflowing.
int32_t IntAbs(int32_t value);
