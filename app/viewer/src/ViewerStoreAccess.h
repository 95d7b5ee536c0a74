#pragma once
// Small helpers the viewer's files share for reading the image store.

#include "TDataMan.h"

#include <cstdint>

// The display changes of an image that is loaded, else null.
inline DataChange* LoadedDataChange(int32_t series, int32_t image)
{
    if (DataMan == nullptr || !DataMan->IsImageLoaded(series, image))
        return nullptr;
    return DataMan->HasDataChange(series, image);
}

// -value, with INT32_MIN giving INT32_MAX instead of overflowing.
inline int32_t NegatedSaturating(int32_t value)
{
    return value == INT32_MIN ? INT32_MAX : -value;
}
