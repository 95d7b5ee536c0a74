#pragma once
// What the controller form asks of the viewer windows (TFORM_MAIN). Built
// with the viewer windows.

#include <cstdint>

class TFORM_MAIN;

// Whether the viewer window is shown.
bool ViewerWindowShown(TFORM_MAIN* viewer);
// TFORM_MAIN::DrawLoadingPie: the loading-progress pie at the window's top left.
void DrawLoadingPie(TFORM_MAIN* viewer);
// The monitor (from 0) the viewer window is on.
int32_t ViewerWindowMonitor(TFORM_MAIN* viewer);
