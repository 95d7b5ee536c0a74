#pragma once
// Replaying a loaded image's stored rotations and mirrors on its frame
// bitmaps; keepSize: the display width and height stay as they are.

#include <cstdint>

void ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize);
