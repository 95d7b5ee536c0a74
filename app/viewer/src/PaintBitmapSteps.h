#pragma once
// Steps of the bitmap paint that the pictures inside a tile repeat on copies
// of their own: the 24-bit conversion, the preparation for the smoothing
// filter and the copy of a part of a bitmap.

#include "LeadBitmap.h"

#include <cstdint>
#include <vector>

// One paint's working copy of a part of the frame bitmap. Its pixel buffer
// is the one the previous paint on this thread left behind, and goes back
// when the paint ends, so that repaints at the same size allocate nothing.
class PaintCopyBitmap
{
public:
    PaintCopyBitmap();
    ~PaintCopyBitmap();
    PaintCopyBitmap(const PaintCopyBitmap&) = delete;
    PaintCopyBitmap& operator=(const PaintCopyBitmap&) = delete;

    BITMAPHANDLE Bitmap;
};

// To 24 bits per pixel, keeping the two paint adjustments of `from`.
void ConvertPaintCopyTo24(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from);

// Ready for the smoothing filter as Setting24BitSmooth asks: a grey picture
// as its grey levels (8 bits that resample and paint exactly as the 24-bit
// conversion, at a third of the work), any other in 24 bits.
void PreparePaintCopyForSmoothing(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from);

// Paints the rectangle black (left, top, right, bottom in display
// coordinates: y = 0 is the top row; cut to the bitmap), with the pixels a
// black brush drawn through L_CreateLeadDC leaves: 24-bit pixels become
// black, 8-bit pixels whose palette colour is not black become the entry
// nearest to black (the lowest of equally near ones). Without the 32-bit
// round trip of the drawing surface, so the paint copies no more than it
// resamples.
void BlackenPaintCopy(BITMAPHANDLE& bitmap, const RECT& rect);

// The rectangle (left, top counted from the bottom, width, height) of the
// bitmap into target; where nothing of the bitmap lies inside, a black
// target of that size.
void CopyPaintRect(BITMAPHANDLE& target, const BITMAPHANDLE& source, int32_t left, int32_t top, int32_t width,
                   int32_t height);
