// Emptying every viewer of one monitor.

#include "MonitorLayoutEngines.h"

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ProgramContext.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <exception>
#include <functional>

namespace {

// Releases one slot; a failure is logged and the caller goes on.
void ReleaseIgnoringFailure(const ProgramContext& context, const std::function<void(int32_t)>& release, int32_t slot)
{
    // The store is asked first, so a slot holding nothing is passed over quietly; this lets the
    // caller try the companion slot without knowing whether it was ever filled.
    if (context.Store == nullptr || !context.Store->IsSeriesLoaded(slot))
        return;
    try {
        release(slot);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "ClearMonitorViewports: series " << slot << " not released: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_WARN, "ClearMonitorViewports: series " << slot << " not released");
    }
}

} // namespace

void MonitorLayoutEngines::ClearMonitorViewports(int32_t monitor)
{
    ViewerTable& viewers = m_context.Viewers;
    if (monitor < 0 || monitor >= MonitorCount || static_cast<size_t>(monitor) >= viewers.size())
        return;
    for (TFORM_MAIN* viewer : viewers[static_cast<size_t>(monitor)]) {
        if (viewer == nullptr || viewer->SeriesSlot == NO_SERIES_SLOT)
            continue;
        // The number is kept in a local variable, so both releases work on the same slot whatever
        // happens to the viewer's own field while they run.
        const int32_t slot = viewer->SeriesSlot;
        ReleaseIgnoringFailure(m_context, m_releaseSeries, slot);
        ReleaseIgnoringFailure(m_context, m_releaseSeries, slot + COMPANION_SLOT_OFFSET);
        // The slot is emptied even if a release failed, and before the calls below, so that scroll
        // range, drawing and tiles are worked out for a viewer without a series.
        viewer->SeriesSlot = NO_SERIES_SLOT;
        viewer->FreePaintDC();
        viewer->UpdateScrollRange();
        viewer->DrawEmptyViewport();
        viewer->TileLayoutCode = 1;
        viewer->LayoutTiles(1);
        ProcessLayoutMessages();
    }
}
