#pragma once
// The Options value of a hanging's viewport, applied to the series its
// viewer shows: bit 1 synchronised scrolling, 2 and 4 a quarter turn either
// way, 8 the vertical flip, 16 the horizontal mirror, 32 inversion.

#include <cstdint>

class TFORM_MAIN;

// Whether every bit of `bits` is set in the options.
bool HasOptionBits(int32_t bits, int32_t options);

// Applies the options to the viewer's series: its scroll synchronisation,
// then inversion of every image not inverted yet, turns before mirrors on
// image 1's orientation given to every image; a viewer whose series changed
// is repainted. Nothing for a viewer without a series.
void ApplyViewportOptions(TFORM_MAIN* viewer, int32_t options);
