#pragma once
// Whether the image store holds a series or an image, for the rendering
// steps that read its records.

#include "TDataMan.h"

#include <cstdint>

inline bool IsStoredSeriesLoaded(const TDataMan& store, int32_t series)
{
    return store.IsSeriesLoaded(series);
}

inline bool IsStoredImageLoaded(const TDataMan& store, int32_t series, int32_t image)
{
    return store.IsImageLoaded(series, image);
}
