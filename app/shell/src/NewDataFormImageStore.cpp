// The controller form's operations that go with the image store: slot and
// image guards, releasing series, the default text size, the display forms
// of dates and times, forgetting a deleted tree item, the importer's
// thumbnail of slot 0 and the magnification check of a mammogram.

#include "TNEWDATAFORM.h"

#include "DefaultTextSize.h"
#include "DicomDisplayFormats.h"
#include "ImageStoreState.h"
#include "MammoMagnification.h"
#include "OfflineThumbnails.h"
#include "PrintPagesKeepSeries.h"
#include "QVLog.h"
#include "ScanlineReset.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TreeItemReleaseHook.h"
#include "ViewerSeriesSlots.h"
#include "WindowChoice.h"

#include <algorithm>
#include <climits>

namespace {

// The store, or null with an ERROR line when the start-up has not made it.
TDataMan* store(TDataMan* dataMan, const char* operation)
{
    // Only logs and hands the pointer back, so the caller still has to test the result for null.
    if (dataMan == nullptr)
        QV_LOG(QV_LOG_ERROR, operation << ": no image store");
    return dataMan;
}

} // namespace

bool TNEWDATAFORM::IsSeriesLoaded(int32_t series)
{
    return Context.Store != nullptr && Context.Store->IsSeriesLoaded(series);
}

bool TNEWDATAFORM::IsImageLoaded(int32_t series, int32_t image)
{
    return Context.Store != nullptr && Context.Store->IsImageLoaded(series, image);
}

bool TNEWDATAFORM::IsReconstructionSource(int32_t series)
{
    return Context.Store != nullptr && Context.Store->IsReconstructionSource(series);
}

// Sets Requested to false on the change records of the images in the viewers' series slots.
// ViewerSeriesSlotsCall, when set, supplies the slots in place of the free function.
void TNEWDATAFORM::ClearShownRequestFlags()
{
    TDataMan* dataMan = store(Context.Store, "ClearShownRequestFlags");
    if (dataMan == nullptr)
        return;
    const std::vector<int32_t> shown =
        ViewerSeriesSlotsCall ? ViewerSeriesSlotsCall(false) : ::ViewerSeriesSlots(Context.Viewers, false);
    for (int32_t slot : shown) {
        // A listed slot may have no series loaded, and the series record is dereferenced below
        // without a check.
        if (!IsSeriesLoaded(slot))
            continue;
        // Images count from 1, so the loop includes count itself. The cap keeps the index within
        // MAX_IMAGE_NUMBER, and an image without a change record is skipped.
        const int32_t count = std::min(dataMan->HasSerieBilder(slot)->ImageCount, MAX_IMAGE_NUMBER);
        for (int32_t image = 1; image <= count; ++image)
            if (DataChange* change = dataMan->HasDataChange(slot, image))
                change->Requested = false;
    }
}

void TNEWDATAFORM::ReleaseSeries(int32_t series)
{
    if (!IsSeriesLoaded(series))
        return;
    // Read before the unload, while the series record is known to exist; the release call at the
    // end still needs the pointer.
    TItemData* itemData = Context.Store->HasSerieBilder(series)->ItemData;
    Context.Store->UnloadSeries(series);
    // Reset whichever series was active, so a release always leaves no last active series or
    // image.
    LastActiveSeries = -1;
    LastActiveImage = -1;
    ClearShownRequestFlags();
    if (OnSeriesReleasedCall)
        OnSeriesReleasedCall(itemData);
    else
        OnSeriesReleased(itemData);
}

void TNEWDATAFORM::ReleaseUnprintedSeries()
{
    // Cleared even when every series turns out to be kept for the print pages.
    LastOpenedTreeItem = nullptr;
    for (int32_t slot = 0; slot < MAX_SERIES; ++slot) {
        if (!IsSeriesLoaded(slot))
            continue;
        const bool kept = PrintPagesKeepSeriesCall ? PrintPagesKeepSeriesCall(slot) : ::PrintPagesKeepSeries(slot);
        if (kept)
            continue;
        // Must be read before ReleaseSeries, since the slot's record cannot be looked up once it
        // is unloaded.
        TItemData* itemData = Context.Store->HasSerieBilder(slot)->ItemData;
        ReleaseSeries(slot);
        if (OnSeriesReleasedCall)
            OnSeriesReleasedCall(itemData);
        else
            OnSeriesReleased(itemData);
        if (OnItemReleasedCall)
            OnItemReleasedCall(itemData);
        else
            OnItemReleased(itemData);
    }
    if (ResetScanlineParamsCall)
        ResetScanlineParamsCall();
    else
        ::ResetScanlineParams();
    // ReleaseSeries resets these only when it releases something; here they are reset even if no
    // slot was released.
    LastActiveSeries = -1;
    LastActiveImage = -1;
}

void TNEWDATAFORM::RemoveLoadedImage(int32_t series, int32_t image)
{
    if (!IsImageLoaded(series, image))
        return;
    Context.Store->UnloadImage(series, image);
    // Taking out an image can leave the series unloaded, so this is asked again before its record
    // is dereferenced.
    if (!IsSeriesLoaded(series))
        return;
    const int32_t count = Context.Store->HasSerieBilder(series)->ImageCount;
    if (count == 0)
        return;
    // The same number stays active unless it is now past the end: removing image 2 of 5 leaves 4
    // and gives 2, removing image 5 of 5 gives 4.
    const int32_t next = std::min(image, count);
    if (DataChange* change = Context.Store->GetDataChange(series, next))
        change->ActiveImage = true;
    LastActiveImage = next;
}

void TNEWDATAFORM::BeforeSeriesLoad(TElTreeItem*) {}

// ------------------------------------------------------------ text size

void TNEWDATAFORM::SetDefaultTextSize()
{
    // Without a first monitor DefaultFontSize keeps the value it had.
    if (MonitorCount < 1 || !MonitorTable[0]) {
        QV_LOG(QV_LOG_ERROR, "SetDefaultTextSize: no monitor configured");
        return;
    }
    // Multiplied in 64 bits, because a large desktop can pass the 32-bit range: 50000 by 50000 is
    // 2500000000 and is clamped to 2147483647, while 1920 by 1080 passes unchanged as 2073600.
    const int64_t pixels = static_cast<int64_t>(MonitorTable[0]->Width) * MonitorTable[0]->Height;
    DefaultFontSize = DefaultTextSizeForPixels(static_cast<int32_t>(std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX)));
}

TQVString TNEWDATAFORM::FormatDicomDate(const TQVString& text)
{
    // The leading :: selects the free function; without it the member would call itself without
    // end.
    return ::FormatDicomDate(text);
}

TQVString TNEWDATAFORM::FormatDicomTime(const TQVString& text)
{
    return ::FormatDicomTime(text);
}

void TNEWDATAFORM::ForgetDeletedTreeItem(TElTreeItem* item, TItemData* data)
{
    if (item == nullptr && data == nullptr) {
        return;
    }
    ForgetTreeItemInSeries(Context.Store, item, data);
    // Compared by address only, so the form does not keep a pointer to an item that is being
    // deleted.
    if (item != nullptr && LastOpenedTreeItem == item) {
        LastOpenedTreeItem = nullptr;
    }
    // This hook has no fallback: when it is not set, the viewers are not told.
    if (ForgetTreeItemInViewersCall) {
        ForgetTreeItemInViewersCall(item, data);
    }
}

TQVString TNEWDATAFORM::MakeOfflineThumbnail(const TQVString& fileName, bool marker, bool toTemp)
{
    // The callback burns the overlays into the thumbnail's bitmap through AddOverlayData, with
    // testOnly false so that it is not just a test.
    return ::MakeOfflineThumbnail(Context.Store, ImagingEntries, fileName, marker, toTemp, ThumbMultiFrameCenter,
                                  [this](HGLOBAL hdo, BITMAPHANDLE& bitmap) { AddOverlayData(hdo, &bitmap, false); });
}

bool TNEWDATAFORM::IsMammoMagnification(HGLOBAL object, TElTreeItem*)
{
    return ::IsMammoMagnification(ImagingEntries, object);
}

TQVString TNEWDATAFORM::DumpObjectText(HGLOBAL object)
{
    return ::DumpObjectText(object);
}

void TNEWDATAFORM::SwapBytePairs(uint8_t* block, size_t length)
{
    ::SwapBytePairs(block, length);
}
