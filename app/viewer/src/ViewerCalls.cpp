/*
 * Answers the controller form's questions about one viewer window and accepts null in each: a null
 * viewer counts as not shown, gets no pie and is on monitor 0.
 */
#include "ViewerCalls.h"

#include "TFORM_MAIN.h"

bool ViewerWindowShown(TFORM_MAIN* viewer)
{
    return viewer != nullptr && viewer->isVisible();
}

void DrawLoadingPie(TFORM_MAIN* viewer)
{
    if (viewer != nullptr)
        viewer->DrawLoadingPie();
}

int32_t ViewerWindowMonitor(TFORM_MAIN* viewer)
{
    return viewer != nullptr ? viewer->MonitorIndex : 0;
}

// ViewportDrops::DragOverViewports: app/shell ViewportDragDrop.cpp.

// GetActiveViewport: ViewerGridSelection.cpp; ToggleMonitorLayout: app/shell
// MonitorLayoutsRegular.cpp.
