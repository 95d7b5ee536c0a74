#pragma once
// Whether the image store holds a series or an image, for the rendering
// steps that read its records: nothing without an image store.

#include "TDataMan.h"

#include <cstdint>

inline bool IsStoredSeriesLoaded(int32_t series)
{
    return DataMan != nullptr && DataMan->IsSeriesLoaded(series);
}

inline bool IsStoredImageLoaded(int32_t series, int32_t image)
{
    return DataMan != nullptr && DataMan->IsImageLoaded(series, image);
}
