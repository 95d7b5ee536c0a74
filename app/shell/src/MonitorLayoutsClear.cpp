// Emptying every viewer of one monitor.

#include "MonitorLayoutEngines.h"

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"

#include <exception>

namespace {

// Releases one slot; a failure is logged and the caller goes on.
void ReleaseIgnoringFailure(TNEWDATAFORM& form, int32_t slot)
{
    if (!form.IsSeriesLoaded(slot))
        return;
    try {
        form.ReleaseSeries(slot);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "ClearMonitorViewports: series " << slot << " not released: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_WARN, "ClearMonitorViewports: series " << slot << " not released");
    }
}

} // namespace

void MonitorLayoutEngines::ClearMonitorViewports(int32_t monitor)
{
    if (monitor < 0 || monitor >= MonitorCount || static_cast<size_t>(monitor) >= ViewportGrid.size())
        return;
    for (TFORM_MAIN* viewer : ViewportGrid[static_cast<size_t>(monitor)]) {
        if (viewer == nullptr || viewer->SeriesSlot == NO_SERIES_SLOT)
            continue;
        const int32_t slot = viewer->SeriesSlot;
        ReleaseIgnoringFailure(m_form, slot);
        ReleaseIgnoringFailure(m_form, slot + COMPANION_SLOT_OFFSET);
        viewer->SeriesSlot = NO_SERIES_SLOT;
        viewer->FreePaintDC();
        viewer->UpdateScrollRange();
        viewer->DrawEmptyViewport();
        viewer->TileLayoutCode = 1;
        viewer->LayoutTiles(1);
        ProcessLayoutMessages();
    }
}
