#pragma once
// The shadow rule of everything the tile painter writes or strokes over an
// image: black copies at the shadow offsets first, then the text or stroke in
// its own colour, so that it stays readable on any picture.

#include "DeviceContext.h"
#include "GdiTypes.h"
#include "TQVString.h"

#include <cstdint>

// How many shadow copies a drawing gets: 16 when it goes to the printer,
// else 8 (the offsets 0 to n - 1 of GetShadowOffset).
int32_t ShadowCopyCount(bool printing);

// Writes the text at (x, y) as shadow text: the copies in black at their
// offsets, then the text in its colour at the plain position. The font, the
// alignment, the background mode and the background colour are the
// surface's; its text colour is left at the text's colour.
void ShadowTextOut(HDC dc, int32_t x, int32_t y, const TQVString& text, COLORREF colour, bool printing);
