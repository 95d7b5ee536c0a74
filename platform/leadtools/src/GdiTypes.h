#pragma once
// The handles of a drawing surface and of a palette; the plain drawing value
// types come from the window layer.

#include "WinGdiTypes.h"

#include <cstdint>
#include <vector>

class DeviceContext;

// A logical palette. The handle does not own it: whoever makes a palette
// keeps it in a std::unique_ptr<GdiPalette> and lets it go after it has been
// selected out of every drawing surface.
struct GdiPalette {
    std::vector<RGBQUAD> Entries;
};
using HPALETTE = GdiPalette*;

// A drawing surface (see DeviceContext.h). The handle does not own it.
using HDC = DeviceContext*;
