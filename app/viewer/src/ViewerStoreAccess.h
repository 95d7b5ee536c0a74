#pragma once
// Small helpers the viewer's files share for reading an image store (null:
// none).

#include "TDataMan.h"

#include <algorithm>
#include <cstdint>

// Whether the store holds the series, or the image of the series.
inline bool SeriesInStore(const TDataMan* store, int32_t series)
{
    return store != nullptr && store->IsSeriesLoaded(series);
}
inline bool ImageInStore(const TDataMan* store, int32_t series, int32_t image)
{
    return store != nullptr && store->IsImageLoaded(series, image);
}

// The display changes of an image that is loaded, else null.
inline DataChange* LoadedDataChange(TDataMan* store, int32_t series, int32_t image)
{
    if (store == nullptr || !store->IsImageLoaded(series, image))
        return nullptr;
    return store->HasDataChange(series, image);
}

// The frame record of the image's current frame (frame 0 when the current
// frame lies outside the image) of a loaded image, else null.
inline tagFrameDataEx* CurrentFrameData(TDataMan* store, int32_t series, int32_t image)
{
    const DataChange* change = LoadedDataChange(store, series, image);
    if (change == nullptr)
        return nullptr;
    int32_t frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    return store->GetFrameData(series, image, frame);
}

// -value, with INT32_MIN giving INT32_MAX instead of overflowing.
inline int32_t NegatedSaturating(int32_t value)
{
    return value == INT32_MIN ? INT32_MAX : -value;
}
