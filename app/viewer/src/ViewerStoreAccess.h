#pragma once
// Small helpers the viewer's files share for reading the image store.

#include "TDataMan.h"

#include <algorithm>
#include <cstdint>

// Whether the store holds the series, or the image of the series.
inline bool SeriesInStore(int32_t series)
{
    return DataMan != nullptr && DataMan->IsSeriesLoaded(series);
}
inline bool ImageInStore(int32_t series, int32_t image)
{
    return DataMan != nullptr && DataMan->IsImageLoaded(series, image);
}

// The display changes of an image that is loaded, else null.
inline DataChange* LoadedDataChange(int32_t series, int32_t image)
{
    if (DataMan == nullptr || !DataMan->IsImageLoaded(series, image))
        return nullptr;
    return DataMan->HasDataChange(series, image);
}

// The frame record of the image's current frame (frame 0 when the current
// frame lies outside the image) of a loaded image, else null.
inline tagFrameDataEx* CurrentFrameData(int32_t series, int32_t image)
{
    const DataChange* change = LoadedDataChange(series, image);
    if (change == nullptr)
        return nullptr;
    int32_t frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    return DataMan->GetFrameData(series, image, frame);
}

// -value, with INT32_MIN giving INT32_MAX instead of overflowing.
inline int32_t NegatedSaturating(int32_t value)
{
    return value == INT32_MIN ? INT32_MAX : -value;
}
