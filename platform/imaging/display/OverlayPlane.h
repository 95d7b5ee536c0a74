#pragma once
// Burning a DICOM overlay plane into a display bitmap. The bits are packed
// without row padding (a row is exactly Columns bits), least significant
// bit first in each byte. The overlay's first row and column lie on the
// image pixel its origin names (1\1: the top-left pixel, which is bitmap row
// Height - 1), and what lies outside the image is cut off. Every bit read is
// bounded by the length of the value the bits come from, since the files are
// not trusted.

#include "GdiTypes.h"
#include "LeadBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct OverlayPlane {
    const uint8_t* Bits = nullptr;
    size_t Length = 0;        // bytes at Bits (the Overlay Data value's length)
    int32_t Rows = 0;
    int32_t Columns = 0;
    // Overlay Origin: the image row and column (counted from 1) of the
    // overlay's first pixel.
    int32_t OriginRow = 1;
    int32_t OriginColumn = 1;
};

// Whether the overlay marks the image pixel in column x of image row y (both
// counted from 0, rows from the top): false outside the overlay and for bits
// beyond the value; the overlay is not scaled.
bool OverlayBitAt(const OverlayPlane& plane, int32_t x, int32_t y);

// Draws the plane: marked pixels become 255 (8-bit) or the colour C stored as
// the bytes C >> 16, (C >> 8) & 0xFF, C & 0xFF (24-bit), with black borders
// around them when `border` is set. False when the bitmap has no pixels or a
// depth other than 8 and 24; true otherwise, also when nothing was marked.
bool DrawOverlayPlane(pBITMAPHANDLE bitmap, const OverlayPlane& plane, COLORREF colour, bool border);

// The overlay bits kept in the pixel values at `bitPosition` (0..15), as a
// packed plane of rows x columns bits. Samples are read as 16-bit little-endian
// values at (i * columns + j) * bytesPerPixel, and only where the two bytes lie
// within the pixel data; the last row and the last column are not examined.
// Empty when the values describe no plane.
std::vector<uint8_t> ExtractEmbeddedOverlayBits(const uint8_t* pixels, size_t length, int32_t rows, int32_t columns,
                                                int32_t bytesPerPixel, int32_t bitPosition);
