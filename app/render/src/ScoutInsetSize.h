#pragma once
// The size of the scout inset in a tile.

#include "TQVString.h"

#include <cstdint>

class TDataMan;

// Width (axis "x") or height (any other axis) of the scout inset for a tile
// extent; 0 when it cannot be computed.
int32_t GetScoutInsetSize(TDataMan& store, const TQVString& axis, int32_t tileExtent, bool printFlag,
                          int32_t scoutImage, int32_t scoutSeries, int32_t bitmapHeight, int32_t bitmapWidth,
                          int32_t secondTileExtent);
