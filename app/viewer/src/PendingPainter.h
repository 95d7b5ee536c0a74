#pragma once
// Services of the viewer windows that the tile painter calls and that are
// built with the synchronised scrolling (PendingPainter.cpp until then).

#include <cstdint>

// Moves the other visible windows that show synchronised series to the image
// nearest the slice location.
void SyncScrollOtherViewports(int32_t series, int32_t image, int32_t syncType, double sliceLocation);
