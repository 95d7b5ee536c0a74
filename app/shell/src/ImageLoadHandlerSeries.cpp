// Opening a series into one viewer window: the target window or the selected
// viewport.

#include "TNEWDATAFORM.h"
#include "ViewportServices.h"

#include "GuardedCall.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "QVLog.h"
#include "SeriesDisplaySetUp.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"

// Opens one series item in a viewer: it turns away items not shown as images, builds the image
// list, settles on a slot, loads the series there and puts its mini scout into the companion slot.
// With flag set, it also loads a missing first image, sets up the display and selects the
// viewport. The list has to be built before LoadSerie runs. Loading can fail or let messages in,
// so the slot is tested again before its records are used.
void TNEWDATAFORM::ImageLoadHandlerSeries(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler series called");
    TItemData* data = itemload::DataOf(item);
    if (data == nullptr || IsReportItem(data) || IsPDFItem(data) || IsSRItem(data) || IsRTStructItem(data)
        || IsRTPlanItem(data))
        return;
    if (!IsPRItem(data))
        FetchStudyPresentationStates(item);

    // Zero rows ends the open before a viewer is chosen, so an empty series does not displace what
    // a viewport shows.
    if (itemload::BuildImageList(*this, data) == 0) {
        itemload::MarkItemEmpty(item);
        return;
    }
    data->SetEmpty(0);

    TFORM_MAIN* target = viewer != nullptr ? viewer : ViewerGrid->GetActiveViewport();
    if (target == nullptr)
        return;
    target->FreePaintDC();
    itemopen::SetViewportState(OpenCalls, target->MonitorIndex, target->ViewerNumber,
                               data->HangingPlaced && !data->HangingMatched ? 1 : 0);

    int32_t slot = target->SeriesSlot;
    // A viewer that already holds a series keeps its slot, which is released first. NO_SERIES_SLOT
    // is both the mark for no series and the upper bound, so a viewer without one fails this test
    // and takes a free slot.
    if (slot >= 0 && slot < NO_SERIES_SLOT) {
        itemload::ReleaseQuietly(*this, slot);
    } else {
        slot = GetFreeSeriesSlot();
    }

    const bool local = !IsNavigatorItem(data);
    target->Loading = true;
    try {
        LoadSerie(target, slot, local, item);
    } catch (...) {
        // What was loaded stays; the viewer shows it.
    }
    // Tested only after LoadSerie, so that the call still runs with an unusable slot and can
    // report it.
    if (slot < 0 || slot >= NO_SERIES_SLOT) {
        // Every slot is taken (LoadSerie told the user).
        target->Loading = false;
        return;
    }
    // The catch above swallows a failed load, so the slot may hold nothing to link back to the
    // item.
    if (IsSeriesLoaded(slot)) {
        if (SerieBilder* record = Context.Store->HasSerieBilder(slot)) {
            record->ItemData = data;
            record->TreeItem = item;
        }
    }
    itemload::MarkItemLoaded(item);
    // Released even when no mini scout follows, or the scout of the slot's former series would
    // stay beside the new one. For slot 3 the companion is slot 4.
    itemload::ReleaseQuietly(*this, slot + COMPANION_SLOT_OFFSET);
    if (!IsScoutItem(data) && ShowMiniScout)
        itemload::LoadMiniScout(*this, item, slot, target, local);

    if (flag) {
        if (!IsSeriesLoaded(slot)) {
            target->Loading = false;
            return;
        }
        // Null means image 1 is not loaded yet; one marked HDO_FAILED is tried again.
        const HGLOBAL first = Context.Store->PeekHDO(slot, 1);
        if (first == nullptr || IsHdo(first, HDO_FAILED)) {
            target->LoadImage(slot, 1);
            const int32_t companion = slot + COMPANION_SLOT_OFFSET;
            if (ShowMiniScout && IsSeriesLoaded(companion) && Context.Store->HasSerieBilder(companion)->ImageCount >= 1)
                target->LoadImage(companion, 1);
            // LoadImage lets messages in: the series may be gone after it.
            if (!IsSeriesLoaded(slot)) {
                target->Loading = false;
                return;
            }
            GuardedCall("AddScanlineInfoToStruct", [&] { Loader->AddScanlineInfoToStruct(slot, 1); });
            GuardedCall("AddOverlayInfoToStruct", [&] { AddOverlayInfoToStruct(slot, 1, false); });
            GuardedCall("AddOverlayInfoToStruct", [&] { AddOverlayInfoToStruct(slot, 1, true); });
            SeriesDisplaySetUp(*this, *target, slot);
            LastActiveSeries = slot;
            LastActiveImage = 1;
            if (DataChange* change = Context.Store->HasDataChange(slot, 1))
                change->ActiveImage = true;
            ViewerGrid->SelectViewport(target, nullptr, true, true);
            target->DrawTileFrames();
            Viewports->PrefetchShownSeries();
        }
    }

    if (LoadAllMultiFrames && itemload::FirstImageHasFrames(Context.Store, target->SeriesSlot))
        target->RequestAllImages();
    if (Context.Store != nullptr)
        Context.Store->checkForOutsourcing();
    itemopen::RepaintActivePage(OpenCalls);
}
