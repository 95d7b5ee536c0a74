#pragma once
// The orientation class of an image plane from its six direction cosines
// (row x, y, z, then column x, y, z): TNEWDATAFORM::GetPatSliceOrient, a
// code 1 to 12, 21, 22, 23, 32 or 33; 0 when undetermined.

#include <cstdint>

int32_t GetPatSliceOrient(const float (&cosines)[6]);
