#pragma once
// What the image store and the navigator ask of the viewer window table.

#include "ControllerGlobals.h"

#include <cstdint>
#include <vector>

// The series slots of the table's viewer windows of every monitor (16 each), in
// monitor and window order; with visibleOnly, only of the windows that exist
// and are visible. Windows showing no series (slot 999) are left out.
std::vector<int32_t> ViewerSeriesSlots(const ViewerTable& viewers, bool visibleOnly);
