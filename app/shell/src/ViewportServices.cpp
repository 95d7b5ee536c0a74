// Services of the controller form around the viewer windows: the series
// loader's prefetch for every shown series, emptying all viewports and
// removing the active image or the series from the selected viewport.

#include "ViewportServices.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "LogNames.h"
#include "ProgramContext.h"
#include "QVLog.h"
#include "SeriesLoader.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "ViewerWindowGrid.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// Every viewer window of every monitor in monitor and window order.
template <class Visit>
void forEachViewer(ViewerTable& viewers, Visit&& visit)
{
    for (auto& row : viewers)
        for (TFORM_MAIN* viewer : row)
            if (viewer != nullptr)
                visit(viewer);
}

} // namespace

ViewportServices::ViewportServices(ProgramContext& context, ViewerWindowGrid& grid, ViewportServiceCalls calls)
    : m_context(context), m_grid(grid), m_calls(std::move(calls))
{
}

bool ViewportServices::isSeriesLoaded(int32_t series) const
{
    return m_context.Store != nullptr && m_context.Store->IsSeriesLoaded(series);
}

bool ViewportServices::isImageLoaded(int32_t series, int32_t image) const
{
    return m_context.Store != nullptr && m_context.Store->IsImageLoaded(series, image);
}

// ---- prefetching -----------------------------------------------------------

void ViewportServices::PrefetchShownSeries()
{
    if (!PrefetchImages)
        return;
    const bool wasBusy = ItemOpening;
    ItemOpening = false;
    const std::shared_ptr<SeriesLoader> loader = m_context.Loader.lock();
    forEachViewer(m_context.Viewers, [&](TFORM_MAIN* viewer) {
        if (loader != nullptr && isSeriesLoaded(viewer->SeriesSlot))
            loader->PrefetchAround(viewer->SeriesSlot, 1);
    });
    if (wasBusy)
        ItemOpening = true;
}

// ---- emptying viewports ----------------------------------------------------

void ViewportServices::ClearAllViewports()
{
    // Emptied viewports hold no mammography layout any more: the next
    // mammography button takes the study of the viewport then selected.
    m_calls.ForgetMammographyStudy();
    // The series released below free their annotations: one still being
    // drawn must not be reached by the next pointer move over a viewer.
    TFORM_MAIN::ResetAnnotationState();
    m_calls.ReleaseUnprintedSeries();
    forEachViewer(m_context.Viewers, [](TFORM_MAIN* viewer) {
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
    TFORM_MAIN* viewer = m_grid.GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const int32_t active = viewer->GetActiveImageIndex();
    if (!isImageLoaded(series, active))
        return;
    // Named before the removal, which may free the series' record.
    const std::string name = SeriesLogName(m_context.Store->HasSerieBilder(series), series);
    m_calls.RemoveLoadedImage(series, active);
    QV_LOG(QV_LOG_INFO, "Image " << active << " of " << name << " deleted from the viewer");
    if (!isSeriesLoaded(series) || m_context.Store->HasSerieBilder(series)->ImageCount <= 0)
        viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->FreePaintDC();
    viewer->ScoutRedrawFlag = true;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(1, true);
    m_grid.RefreshScoutLines(-1, nullptr);
}

void ViewportServices::UnLoadSeries()
{
    QV_LOG(QV_LOG_TRACE, "ExecDeleteSeries");
    TFORM_MAIN* viewer = m_grid.GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const std::string name =
        SeriesLogName(m_context.Store != nullptr ? m_context.Store->HasSerieBilder(series) : nullptr, series);
    viewer->FreePaintDC();
    GuardedCall("UnLoadSeries", [&] { m_calls.ReleaseSeries(series); });
    GuardedCall("UnLoadSeries (scout)", [&] { m_calls.ReleaseSeries(series + COMPANION_SLOT_OFFSET); });
    viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(0, true);
    QV_LOG(QV_LOG_INFO, "The " << name << " removed from its viewport");
}

void ViewportServices::RunEncryptTest() {}
