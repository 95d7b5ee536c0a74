#pragma once
// Overlay strokes and texts are drawn a few times in black, shifted, before
// the coloured pass, so they stay readable on any image. The first eight
// shifts surround the pixel one step away; the next eight repeat the
// directions two steps away for the thicker printed halo.

#include <cstdint>

// The number of offsets; the screen uses the first 8, the printer all of them.
constexpr int32_t ShadowOffsetCount = 16;

// dx and dy of copy `index`; an index outside 0 to 15 leaves both as they were.
void GetShadowOffset(int32_t index, int32_t& dx, int32_t& dy);
