// Services of the controller form around the viewer windows: the series
// loader's prefetch for every shown series, emptying all viewports and
// removing the active image or the series from the selected viewport.

#include "ViewportServices.h"

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "LogNames.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"

#include <string>

namespace {

// Every viewer window of every monitor in monitor and window order.
template <class Visit>
void forEachViewer(Visit&& visit)
{
    for (auto& row : ViewportGrid)
        for (TFORM_MAIN* viewer : row)
            if (viewer != nullptr)
                visit(viewer);
}

} // namespace

ViewportServices::ViewportServices(TNEWDATAFORM& form) : m_form(form) {}

// ---- prefetching -----------------------------------------------------------

void ViewportServices::PrefetchShownSeries()
{
    if (!PrefetchImages)
        return;
    const bool wasBusy = ItemOpening;
    ItemOpening = false;
    forEachViewer([&](TFORM_MAIN* viewer) {
        if (m_form.IsSeriesLoaded(viewer->SeriesSlot))
            m_form.Loader->PrefetchAround(viewer->SeriesSlot, 1);
    });
    if (wasBusy)
        ItemOpening = true;
}

// ---- emptying viewports ----------------------------------------------------

void ViewportServices::ClearAllViewports()
{
    // Emptied viewports hold no mammography layout any more: the next
    // mammography button takes the study of the viewport then selected.
    m_form.MammographyStudyItem = nullptr;
    m_form.ReleaseUnprintedSeries();
    forEachViewer([](TFORM_MAIN* viewer) {
        viewer->Selected = false;
        viewer->SeriesSlot = NO_SERIES_SLOT;
        // The slot's next series must not come back as this one's picture.
        viewer->FreePaintDC();
        viewer->RepaintTiles(0, true);
        viewer->UpdateScrollRange();
    });
    QV_LOG(QV_LOG_INFO, "Viewports emptied");
}

void ViewportServices::DeleteActiveImage()
{
    TFORM_MAIN* viewer = m_form.ViewerGrid->GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const int32_t active = viewer->GetActiveImageIndex();
    if (!m_form.IsImageLoaded(series, active))
        return;
    // Named before the removal, which may free the series' record.
    const std::string name = SeriesLogName(DataMan->HasSerieBilder(series), series);
    m_form.RemoveLoadedImage(series, active);
    QV_LOG(QV_LOG_INFO, "Image " << active << " of " << name << " deleted from the viewer");
    if (!m_form.IsSeriesLoaded(series) || DataMan->HasSerieBilder(series)->ImageCount <= 0)
        viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->FreePaintDC();
    viewer->ScoutRedrawFlag = true;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(1, true);
    m_form.ViewerGrid->RefreshScoutLines(-1, nullptr);
}

void ViewportServices::UnLoadSeries()
{
    QV_LOG(QV_LOG_TRACE, "ExecDeleteSeries");
    TFORM_MAIN* viewer = m_form.ViewerGrid->GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const std::string name = SeriesLogName(DataMan != nullptr ? DataMan->HasSerieBilder(series) : nullptr, series);
    viewer->FreePaintDC();
    GuardedCall("UnLoadSeries", [&] { m_form.ReleaseSeries(series); });
    GuardedCall("UnLoadSeries (scout)", [&] { m_form.ReleaseSeries(series + COMPANION_SLOT_OFFSET); });
    viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(0, true);
    QV_LOG(QV_LOG_INFO, "The " << name << " removed from its viewport");
}

void ViewportServices::RunEncryptTest() {}
