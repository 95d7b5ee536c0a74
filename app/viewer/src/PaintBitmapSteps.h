#pragma once
// Steps of the bitmap paint that the pictures inside a tile repeat on copies
// of their own: the 24-bit conversion, the preparation for the smoothing
// filter and the copy of a part of a bitmap.

#include "LeadBitmap.h"

#include <cstdint>

// To 24 bits per pixel, keeping the two paint adjustments of `from`.
void ConvertPaintCopyTo24(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from);

// Ready for the smoothing filter as Setting24BitSmooth asks: a grey picture
// as its grey levels (8 bits that resample and paint exactly as the 24-bit
// conversion, at a third of the work), any other in 24 bits.
void PreparePaintCopyForSmoothing(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from);

// The rectangle (left, top counted from the bottom, width, height) of the
// bitmap into target; where nothing of the bitmap lies inside, a black
// target of that size.
void CopyPaintRect(BITMAPHANDLE& target, const BITMAPHANDLE& source, int32_t left, int32_t top, int32_t width,
                   int32_t height);
