#pragma once
// How an image lies in a tile: tile-relative units and the mapping between
// tile points and image points through the image's turn slots. Shared by the
// viewer's paint and the annotations, whose points live in both spaces.
//
// Tile-relative unit: 100000 = the tile's width; vertical values are
// converted with the width too. Image points are in hundredths of a pixel.

#include <cstdint>

// One of an image's four display-change slots: it acts when Active is 1;
// kind 2 selects the slot's other operation. Slot k stands for the pair of
// orientation values (o(2k+1), o(2k+2)): active when the first is 1, kind 2
// when the second is 2. The values are a permutation, so exactly one slot is
// active.
struct TileTurnSlot {
    int16_t Active = 0;
    int16_t Kind = 0;
};
struct TileTurnSlots {
    TileTurnSlot Slot[4];
};

// v / (100000 / max(w, 2)) and v x (100000 / max(w, 2)). Kept as double so
// each caller truncates once, at the end.
double TileRelativeToPixels(int32_t tileWidth, double value);
double TilePixelsToRelative(int32_t tileWidth, double value);

// Tile point (x, y) -> image point in hundredths of a pixel, plus 1; the
// inverse of ImagePointToTile (the slots are undone in reverse order). The
// image's height and width are its current (turned) size; pan in tile pixels;
// a zoom factor that is not positive counts as 1.
void TilePointToImage(int32_t& x, int32_t& y, const TileTurnSlots& turns, float zoom, int32_t panY,
                      int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                      int32_t tileWidth);
// Image point in hundredths of a pixel -> tile point.
void ImagePointToTile(int32_t& x, int32_t& y, const TileTurnSlots& turns, float zoom, int32_t panY,
                      int32_t panX, int32_t imageHeight, int32_t imageWidth, int32_t tileHeight,
                      int32_t tileWidth);
