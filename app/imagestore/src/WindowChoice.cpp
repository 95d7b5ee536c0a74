// Which of an image's own windows is used first, and the byte-order repair of
// the pixel data of two CT models that store them big-endian.

#include "WindowChoice.h"

#include "GlobalMemory.h"
#include "ImageReadingSupport.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <algorithm>
#include <utility>

namespace {

// The list's order decides, not the order of `kinds`: with {5, 6}, a list holding kind 6 before
// kind 5 gives the 6. Null entries are skipped, and the result points into the list's own entries,
// or is null when none matches.
VoiLutParam* firstOfKind(const TVoiLutParamList& list, std::initializer_list<uint8_t> kinds)
{
    for (VoiLutParam* entry : list)
        if (entry != nullptr && std::find(kinds.begin(), kinds.end(), entry->Kind) != kinds.end())
            return entry;
    return nullptr;
}

} // namespace

// Each step runs only while nothing is chosen yet, so the order of the steps is the order of
// preference, and a setting without a matching entry falls through to the next.
void SelectInitialWindow(TDataMan* store, int32_t series, int32_t image)
{
    DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr;
    if (change == nullptr)
        return;
    const TVoiLutParamList& list = change->VoiLutParmList;
    VoiLutParam* chosen = nullptr;
    if (VOILutPreferAgfa)
        chosen = firstOfKind(list, {5, 6});
    if (chosen == nullptr && VOILutPreferLUT)
        chosen = firstOfKind(list, {1});
    // Applies only when the list has no entry of kind 0; it then takes kind 1 even with
    // VOILutPreferLUT off.
    if (chosen == nullptr && VOILutEmptyCWLUT && firstOfKind(list, {0}) == nullptr)
        chosen = firstOfKind(list, {1});
    if (chosen == nullptr && VOILutMaxPixel)
        chosen = firstOfKind(list, {3});
    if (chosen == nullptr && VOILutHistogram)
        chosen = firstOfKind(list, {4});
    if (chosen == nullptr && !list.empty())
        chosen = list.front();
    // Reached with an empty list or a null front entry; the record then keeps its former window
    // and flag.
    if (chosen == nullptr)
        return;
    change->CurrentVoiLut = chosen;
    change->WindowSelected = true;
}

// The choice is carried over by position, not by kind: if image 1 uses its third entry, position
// is 2 and this image takes its own third entry.
void SelectWindowLikeFirstImage(TDataMan* store, int32_t series, int32_t image)
{
    DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr;
    if (change == nullptr)
        return;
    // Stays 0, the first window, when image 1 has no record or its current window is not in its
    // list.
    size_t position = 0;
    if (const DataChange* first = store->HasDataChange(series, 1)) {
        for (size_t k = 0; k < first->VoiLutParmList.size(); ++k)
            if (first->CurrentVoiLut != nullptr && first->VoiLutParmList[k] == first->CurrentVoiLut)
                position = k;
    }
    // An image with fewer windows than that keeps its current one, yet is still marked as selected
    // and changed below.
    if (position < change->VoiLutParmList.size())
        change->CurrentVoiLut = change->VoiLutParmList[position];
    change->WindowSelected = true;
    change->WindowChanged = true;
    for (int32_t frame = 0; frame < change->FrameCount; ++frame)
        if (tagFrameDataEx* frameData = store->GetFrameData(series, image, frame))
            frameData->FrameWindowChanged = true;
}

// Works in place, so a second pass restores the old order. With length 5, bytes 0 to 3 are swapped
// and byte 4 stays; `p + 1 < length` also holds for length 0, where `length - 1` would wrap.
void SwapBytePairs(uint8_t* block, size_t length)
{
    if (block == nullptr)
        return;
    for (size_t p = 0; p + 1 < length; p += 2)
        std::swap(block[p], block[p + 1]);
}

// Nothing here records that the swap was done, so a second call on the same object would turn the
// bytes back.
void SwapToshibaPixelData(TDataMan* store, const TImagingEntries& entries, int32_t series, int32_t image)
{
    if (store == nullptr || entries.P_GetDOString == nullptr)
        return;
    DataChange* change = store->HasDataChange(series, image);
    HGLOBAL handle = imagereading::RealHandle(*store, series, image);
    if (change == nullptr || handle == nullptr)
        return;

    // One byte more than the length passed, so the zeroed end terminates the text for the
    // string_view.
    char model[121] = {};
    if (entries.P_GetDOString(handle, 0x0008, 0x1090, model, 120) < 0)
        return;
    const std::string_view name(model);
    if (name.find("Xvision/EX") == std::string_view::npos && name.find("Xpress/EX") == std::string_view::npos)
        return;
    char creator[120] = {};
    // A swap needs a text in the first element and none in the second; the second overrules the
    // first.
    bool swap = entries.P_GetDOString(handle, 0x0009, 0x0010, creator, 119) > 0;
    char marker[120] = {};
    if (entries.P_GetDOString(handle, 0x0009, 0x1001, marker, 119) > 0)
        swap = false;
    if (!swap)
        return;

    // Every complete pair of the pixel value, and nothing behind it. Without
    // a known pixel value (none, or deflated) nothing is swapped: the bytes
    // from 0 on would be the header.
    const size_t size = GlobalSize(handle);
    if (change->PixelDataOffset <= 0 || entries.P_GetDOOffsetEx == nullptr) {
        QV_LOG(QV_LOG_WARN, "SwapToshibaPixelData: no pixel data offset, nothing swapped (serie:" << series
                                                                                                 << ", image: " << image
                                                                                                 << ")");
        return;
    }
    const size_t start = static_cast<size_t>(change->PixelDataOffset);
    // Also keeps `size - start` below from wrapping around.
    if (start >= size)
        return;
    // Starting at -1 makes a length the call leaves unset count as unknown.
    int32_t valueLength = -1;
    if (entries.P_GetDOOffsetEx(handle, &valueLength) < 0 || valueLength < 0) {
        QV_LOG(QV_LOG_WARN, "SwapToshibaPixelData: no pixel data length, nothing swapped (serie:" << series
                                                                                                 << ", image: " << image
                                                                                                 << ")");
        return;
    }
    // In a block of 1000 bytes with start 200, a value length of 900 is cut to 800, while 500
    // leaves the bytes from 700 on untouched.
    const size_t length = std::min(size - start, static_cast<size_t>(valueLength));
    auto* bytes = static_cast<uint8_t*>(GlobalLock(handle));
    if (bytes == nullptr) {
        QV_LOG(QV_LOG_ERROR, "SwapToshibaPixelData: cannot lock the object (serie:" << series << ", image: " << image
                                                                                   << ")");
        return;
    }
    SwapBytePairs(bytes + start, length);
    GlobalUnlock(handle);
}
