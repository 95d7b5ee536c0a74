#pragma once
// The magnifier's state, one per process: shared by the magnifier window, the
// tile mouse handlers and the tile painter's magnifier rectangles. GUI thread
// only.

#include <cstdint>

struct MagnifierState
{
    // Centre in the coordinates of tile 1 of the viewer it is over.
    int32_t CentreX = -1;
    int32_t CentreY = -1;
    // The image the magnifier shows.
    int32_t Series = -1;
    int32_t Image = -1;
    // Size of that viewer's tile 1 when the centre was last set.
    int32_t TileWidth = 0;
    int32_t TileHeight = 0;
    // Kept for the life of the process.
    float ZoomFactor = 3.0f;
    // The window's size in pixels.
    int32_t Width = 300;
    int32_t Height = 300;
};

extern MagnifierState Magnifier;
