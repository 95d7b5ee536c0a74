// The walks over the viewer table: the one the Tab key and its Shift form take from
// one viewer window to the next or previous one, and the one over the windows in use.

#include "ViewerTableWalk.h"

#include "ControllerGlobals.h"
#include "MonitorLayouts.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"

#include <algorithm>

namespace {

// The grid place of a viewer window; false when it is not in the table.
bool findInViewerTable(const ViewerTable& viewers, const TFORM_MAIN* viewer, int32_t& monitor, int32_t& index)
{
    if (viewer == nullptr)
        return false;
    for (size_t m = 0; m < viewers.size(); ++m) {
        for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
            if (viewers[m][j] == viewer) {
                monitor = static_cast<int32_t>(m);
                index = static_cast<int32_t>(j);
                return true;
            }
        }
    }
    return false;
}

} // namespace

// From the start window, steps through the table in one direction (wrapping
// over the monitors in use) to the first visible window; the start itself
// when every other one is hidden.
TFORM_MAIN* WalkViewerTable(const ViewerTable& viewers, TFORM_MAIN* start, int32_t step)
{
    int32_t m = 0;
    int32_t j = 0;
    if (!findInViewerTable(viewers, start, m, j))
        return nullptr;
    const int32_t monitors = std::clamp(MonitorCount, m + 1, static_cast<int32_t>(viewers.size()));
    const int32_t perMonitor = static_cast<int32_t>(ViewportsPerMonitor);
    const int32_t total = monitors * perMonitor;
    int32_t place = m * perMonitor + j;
    for (int32_t k = 0; k < total; ++k) {
        place = ((place + step) % total + total) % total;
        TFORM_MAIN* next =
            viewers[static_cast<size_t>(place / perMonitor)][static_cast<size_t>(place % perMonitor)];
        if (next == start || (next != nullptr && ViewerVisible(next)))
            return next;
    }
    return start;
}

std::vector<TFORM_MAIN*> ViewersInUse(const ViewerTable& viewers)
{
    std::vector<TFORM_MAIN*> inUse;
    const size_t monitors = std::min(static_cast<size_t>(std::max(MonitorCount, 0)), viewers.size());
    for (size_t m = 0; m < monitors; ++m)
        for (TFORM_MAIN* viewer : viewers[m])
            if (viewer != nullptr)
                inUse.push_back(viewer);
    return inUse;
}
