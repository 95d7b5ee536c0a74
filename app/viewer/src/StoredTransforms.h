#pragma once
// Replaying a loaded image's stored rotations and mirrors on its frame
// bitmaps; keepSize: the display width and height stay as they are. Nothing
// without a store.

#include <cstdint>

class TDataMan;

void ApplyStoredTransforms(TDataMan* store, int32_t series, int32_t image, bool keepSize);
