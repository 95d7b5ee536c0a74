// The slot a newly loaded series goes into, and the first image of a series
// that a viewer window was just given: into memory, with the geometry of the
// other images, the overlay texts, the series' display set-up and a paint.

#include "TNEWDATAFORM.h"

#include "GuardedCall.h"
#include "OutputDebugString.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "SeriesDisplaySetUp.h"

#include <algorithm>

int32_t TNEWDATAFORM::GetFreeSeriesSlot()
{
    for (int32_t slot = 0; slot < MAX_SERIES; slot += 2)
        if (!IsSeriesLoaded(slot))
            return slot;
    QV_LOG(QV_LOG_ERROR, "MAX_SERIES reached!");
    return NO_SERIES_SLOT;
}

void TNEWDATAFORM::LoadViewportSeries(TForm* viewer)
{
    TFORM_MAIN* window = dynamic_cast<TFORM_MAIN*>(viewer);
    if (window == nullptr) {
        OutputDebugStringA("VP == NULL");
        return;
    }
    const int32_t series = window->SeriesSlot;
    if (series < 0 || series >= NO_SERIES_SLOT) {
        OutputDebugStringA("iLoadedSeries == MAX_SERIES-1");
        return;
    }
    if (Context.Store == nullptr || !IsSeriesLoaded(series))
        return;
    if (Context.Store->PeekHDO(series, 1) != nullptr) {
        OutputDebugStringA("HDO != NULL");
        return;
    }

    window->LoadImage(series, 1);
    const int32_t companion = series + COMPANION_SLOT_OFFSET;
    if (ShowMiniScout && IsSeriesLoaded(companion) && Context.Store->HasSerieBilder(companion)->ImageCount >= 1)
        window->LoadImage(companion, 1);

    // LoadImage may process messages; the series may be gone after it.
    if (!IsSeriesLoaded(series))
        return;
    const int32_t count = std::min(Context.Store->HasSerieBilder(series)->ImageCount, MAX_IMAGE_NUMBER);
    for (int32_t image = 2; image <= count; ++image) {
        // An image already read (a prefetch ran while LoadImage processed
        // messages) keeps the geometry of its own object.
        DataChange* change = Context.Store->HasDataChange(series, image);
        if (change == nullptr || Context.Store->PeekHDO(series, image) != nullptr)
            continue;
        GuardedCall("AddScanlineInfoToStruct",
                    [&] { Loader->ReadGeometryTags(change->ServerDataset.get(), series, image); });
    }
    GuardedCall("AddOverlayInfoToStruct", [&] { AddOverlayInfoToStruct(series, 1, false); });
    GuardedCall("AddOverlayInfoToStruct", [&] { AddOverlayInfoToStruct(series, 1, true); });

    SeriesDisplaySetUp(*this, *window, series);
}

void SeriesDisplaySetUp(TNEWDATAFORM& form, TFORM_MAIN& viewer, int32_t series)
{
    TFORM_MAIN* window = &viewer;
    const int32_t companion = series + COMPANION_SLOT_OFFSET;
    SerieBilder* record = form.Context.Store != nullptr ? form.Context.Store->HasSerieBilder(series) : nullptr;
    if (record == nullptr)
        return;
    if (form.Loader->IsMRCTorPT(series, 1)) {
        if (DataChange* first = form.Context.Store->HasDataChange(series, 1))
            first->FollowsSeriesChanges = true;
        record->ShowAllScoutLines = ScoutAllLines;
        window->ScoutInsetShown = ScoutImageInImageNew;
        record->ShareChanges = true;
    }
    record->ShowAnnotationLegend = AnnoLegend;
    record->ShowOverlayPlanes = true;
    record->ShowPRGraphics = true;
    if (form.IsMammoItem(record->ItemData)) {
        window->SwitchButtonsOn = false;
        window->ScoutInsetShown = false;
        window->AlignSeriesImages();
    }
    form.ChooseScoutImage(series, companion);
    window->Loading = false;
    window->ScoutRedrawFlag = true;
    window->RepaintTiles(0, true);
}
