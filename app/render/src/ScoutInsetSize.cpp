// The size of the scout inset: a quarter of the tile (at most 200 pixels on
// the screen) in the scout picture's proportions. The painter draws the
// inset in it and the mouse handlers recognise a click into it by it.

#include "ScoutInsetSize.h"

#include "ImageStoreRecords.h"
#include "LoadedImages.h"
#include "TDataMan.h"
#include "WindowValues.h"

#include <cmath>

namespace {

// The inset takes this share of the tile's extent ...
constexpr double InsetTileShare = 0.25;
// ... and on the screen at most this many pixels.
constexpr int32_t MaxScreenInsetWidth = 200;

} // namespace

int32_t GetScoutInsetSize(TDataMan& store, const TQVString& axis, int32_t tileExtent, bool printFlag,
                          int32_t scoutImage, int32_t scoutSeries, int32_t bitmapHeight, int32_t bitmapWidth,
                          int32_t secondTileExtent)
{
    if (!IsStoredImageLoaded(store, scoutSeries, scoutImage))
        return 0;
    double height = bitmapHeight;
    if (IsAsymPixelSpacing(store, scoutSeries, scoutImage)) {
        const DataChange* change = store.HasDataChange(scoutSeries, scoutImage);
        const double rowSpacing = change != nullptr ? std::fabs(double(change->RowSpacing)) : 0.0;
        const double ratio = rowSpacing != 0.0 ? std::fabs(double(change->ColumnSpacing)) / rowSpacing : 0.0;
        if (ratio != 0.0)
            height /= ratio;
    }
    if (height <= 0.0 || bitmapWidth <= 0 || tileExtent <= 0 || secondTileExtent <= 0)
        return 0;
    int32_t width = static_cast<int32_t>(tileExtent * InsetTileShare);
    if (!printFlag && width > MaxScreenInsetWidth)
        width = MaxScreenInsetWidth;
    if (axis == "x")
        return width;
    return static_cast<int32_t>(std::trunc(width * height / bitmapWidth));
}
