#pragma once
// The walks over a viewer table: from one viewer window, and over the windows in use.

#include "ControllerGlobals.h"

#include <cstdint>
#include <vector>

class TFORM_MAIN;

// From the start window, the first visible window one step (1 forward, -1
// back) away in the table of viewers, wrapping over the monitors in use; the start itself
// when every other one is hidden, null when the start is not in the table.
TFORM_MAIN* WalkViewerTable(const ViewerTable& viewers, TFORM_MAIN* start, int32_t step);

// The windows of the monitors in use (the first MonitorCount rows of the table), monitor by
// monitor and place by place; empty places are left out.
std::vector<TFORM_MAIN*> ViewersInUse(const ViewerTable& viewers);
