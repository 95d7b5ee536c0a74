// The window values of an image and the test for non-square pixels.

#include "SettingsGlobals.h"
#include "LoadedImages.h"
#include "TDataMan.h"
#include "WindowKinds.h"
#include "WindowValues.h"

#include "QVNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::string WindowValueText(double value)
{
    if (!std::isfinite(value))
        return "0";
    const double whole = std::round(value);
    if (std::fabs(value - whole) <= 1e-9 * std::max(1.0, std::fabs(value)))
        return qvnum::intText(static_cast<long long>(whole));
    // Four significant digits, and two decimals at least beside a whole part
    // of more digits: a centre of 1000.5 is shown as the picture uses it,
    // not rounded to a neighbour.
    const int wholeDigits = std::fabs(value) < 1.0 ? 0 : int(std::floor(std::log10(std::fabs(value)))) + 1;
    return qvnum::generalText(value, std::max(4, wholeDigits + 2));
}

bool IsLookupTableWindow(const VoiLutParam* entry)
{
    return entry != nullptr && (entry->Kind == VOI_KIND_LOOKUP_TABLE || entry->Kind == VOI_KIND_NAMED_TABLE);
}

bool IsAutomaticWindow(const VoiLutParam* entry)
{
    return entry != nullptr && entry->Kind >= VOI_KIND_AUTO_USED && entry->Kind <= VOI_KIND_AUTO_HISTOGRAM;
}

bool IsManualWindow(const VoiLutParam* entry)
{
    return entry != nullptr && entry->Kind == VOI_KIND_WINDOW && std::strcmp(entry->Name, "Manuell") == 0;
}

void SetImageWindowValues(TDataMan& store, int32_t series, int32_t image, double width, double centre)
{
    if (!IsStoredImageLoaded(store, series, image))
        return;
    tagCW* cw = store.GetCWStruct(series, image);
    DataChange* change = store.HasDataChange(series, image);
    if (cw == nullptr || change == nullptr)
        return;
    cw->Centre = centre;
    cw->Width = width;
    change->WindowChanged = true;
    for (int32_t frame = 0; frame < change->FrameCount; ++frame)
        if (tagFrameDataEx* frameData = store.GetFrameData(series, image, frame))
            frameData->FrameWindowChanged = true;
}

bool UsesWindowLevel(TDataMan& store, int32_t series, int32_t image)
{
    const DataChange* change =
        IsStoredImageLoaded(store, series, image) ? store.HasDataChange(series, image) : nullptr;
    if (change == nullptr)
        return true;
    if (change->ColorImage)
        return false;
    return !IsLookupTableWindow(change->CurrentVoiLut);
}

bool IsAsymPixelSpacing(TDataMan& store, int32_t series, int32_t image)
{
    if (!FixAsymPixelSpacing)
        return false;
    const DataChange* change =
        IsStoredImageLoaded(store, series, image) ? store.HasDataChange(series, image) : nullptr;
    if (change == nullptr)
        return false;
    // The threshold is a 32-bit value; the difference is taken in double.
    const double difference = std::fabs(std::fabs(double(change->ColumnSpacing)) - std::fabs(double(change->RowSpacing)));
    return difference > double(static_cast<float>(AsymPixelSpacing));
}
