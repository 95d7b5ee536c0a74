#pragma once
// The grey palettes of the viewers, with the marker colours of the settings
// in their top entries.

#include "WinGdiTypes.h"

#include <cstdint>

// Fill n entries of a palette: a grey ramp (black to white, or white to
// black), then entries n - 5 .. n - 3 the colours colActiveControls,
// colAktiveScanline and colScanline, n - 2 black and n - 1 white. False,
// with an ERROR line and the palette untouched, for n < 5 or no palette.
bool BuildGreyPalette(int32_t n, RGBQUAD* palette);
bool BuildInverseGreyPalette(int32_t n, RGBQUAD* palette);
