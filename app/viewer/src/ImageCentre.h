#pragma once
// The centre of a loaded image in patient coordinates (0, 0, 0 for an image
// without its record or without a store).

#include <cstdint>

class TDataMan;

void GetImageCentre(const TDataMan* store, int32_t series, int32_t image, float& x, float& y, float& z);
