#pragma once
// Which of an image's own windows is used first, and the byte-order repair of
// the pixel data of two CT models that store them big-endian.

#include "ImagingEntries.h"

#include <cstddef>
#include <cstdint>

class TDataMan;

// The image's first window by the preferences of the settings (a vendor's
// window, a LUT, the maximum-pixel or histogram window, else the first);
// nothing for an image without a record or without windows.
void SelectInitialWindow(TDataMan* store, int32_t series, int32_t image);
// The image takes the window at the position image 1 of the series uses, and
// every frame is marked as having a changed window.
void SelectWindowLikeFirstImage(TDataMan* store, int32_t series, int32_t image);
// Swaps the byte pairs of the pixel data of the two CT models that store them
// big-endian; a WARN or ERROR line where the data cannot be reached.
void SwapToshibaPixelData(TDataMan* store, const TImagingEntries& entries, int32_t series, int32_t image);
// Exchanges the two bytes of every complete pair of the block.
void SwapBytePairs(uint8_t* block, size_t length);
