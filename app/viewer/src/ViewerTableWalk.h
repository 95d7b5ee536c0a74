#pragma once
// The walk over a viewer table from one viewer window.

#include "ControllerGlobals.h"

#include <cstdint>

class TFORM_MAIN;

// From the start window, the first visible window one step (1 forward, -1
// back) away in the table of viewers, wrapping over the monitors in use; the start itself
// when every other one is hidden, null when the start is not in the table.
TFORM_MAIN* WalkViewerTable(const ViewerTable& viewers, TFORM_MAIN* start, int32_t step);
