#pragma once
// The displacements of the black shadow copies that overlay strokes and texts
// get before they are drawn in their colour: indices 0 to 7 are the eight
// neighbours at distance 1, 8 to 15 the same directions at distance 2.

#include <cstdint>

// The number of offsets; the screen uses the first 8, the printer all of them.
constexpr int32_t ShadowOffsetCount = 16;

// dx and dy of copy `index`; an index outside 0 to 15 leaves both as they were.
void GetShadowOffset(int32_t index, int32_t& dx, int32_t& dy);
