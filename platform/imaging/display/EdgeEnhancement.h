#pragma once
// Edge enhancement of a display bitmap: a 3 x 3 sharpening kernel whose
// centre is strength x 8 and whose other coefficients are -strength (they add
// up to 0), filtered over a copy that is then added to the picture.

#include "ImagingEntries.h"
#include "LeadBitmap.h"

#include <cstdint>

// The kernel block as the filter takes it: size 20, divisor, bias 0,
// dimension 3, then the nine coefficients row by row (56 bytes in all).
struct EdgeKernelBlock {
    SPATIALFLT Header;
    int32_t Coefficients[9];
    int32_t Trailing = 0;
};
static_assert(sizeof(EdgeKernelBlock) == 56, "the kernel block is 56 bytes");

EdgeKernelBlock BuildEdgeKernel(int32_t strength, int32_t divisor);

// Sharpens the frame bitmap in place: an inverted image is inverted back
// first so the filter sees the picture as stored and inverted again after;
// a copy is filtered with the kernel and added to the bitmap, whose grey
// values are then held to 0..250 by the library's `normalize` (may be null).
// A divisor of 0 filters nothing. False when the bitmap has no pixels.
bool ApplyEdgeFilter(pBITMAPHANDLE frame, int32_t strength, int32_t divisor, bool inverted,
                     TP_NormalizeColors normalize);
