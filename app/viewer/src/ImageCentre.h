#pragma once
// The centre of a loaded image in patient coordinates (0, 0, 0 for an image
// without its record).

#include <cstdint>

void GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z);
