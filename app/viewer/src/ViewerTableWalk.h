#pragma once
// The walk over the viewer table (ViewportGrid) from one viewer window.

#include <cstdint>

class TFORM_MAIN;

// From the start window, the first visible window one step (1 forward, -1
// back) away in the table, wrapping over the monitors in use; the start itself
// when every other one is hidden, null when the start is not in the table.
TFORM_MAIN* WalkViewerTable(TFORM_MAIN* start, int32_t step);
