#pragma once
// The plane a dataset's geometry gives, as the slice sort reads it.

#include <cstdint>

class IQVDataset;

// 60 axial, 61 coronal, 62 sagittal, 63 undetermined.
int32_t SlicePlaneKeyOf(IQVDataset* dataset);
