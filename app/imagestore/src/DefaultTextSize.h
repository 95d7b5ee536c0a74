#pragma once
// The program-wide default text size chosen from a monitor's pixel count:
// the nearest of seven reference pixel counts wins, a tie going to the
// smaller one.

#include <cstdint>

// 10, 12, ..., 22 for a pixel count (width x height of the first monitor).
int32_t DefaultTextSizeForPixels(int32_t pixelCount);
