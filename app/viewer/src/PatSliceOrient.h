#pragma once
// The orientation class of an image plane from its six direction cosines
// (row x, y, z, then column x, y, z): a code 1 to 12, 0 when undetermined.

#include <cstdint>

int32_t GetPatSliceOrient(const float (&cosines)[6]);
