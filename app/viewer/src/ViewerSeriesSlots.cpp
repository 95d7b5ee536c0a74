/*
 * Flattens the viewer table into series slots, one per window kept, so a series shown twice is
 * listed twice.
 */
#include "ViewerSeriesSlots.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "MonitorLayouts.h"
#include "TFORM_MAIN.h"

std::vector<int32_t> ViewerSeriesSlots(const ViewerTable& viewers, bool visibleOnly)
{
    std::vector<int32_t> slots;
    for (const auto& monitor : viewers) {
        for (const TFORM_MAIN* viewer : monitor) {
            // The null test comes first, as an empty place has no slot to read.
            if (viewer == nullptr || viewer->SeriesSlot == NO_SERIES_SLOT)
                continue;
            if (visibleOnly && !ViewerVisible(viewer))
                continue;
            slots.push_back(viewer->SeriesSlot);
        }
    }
    return slots;
}
