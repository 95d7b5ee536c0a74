/*
 * Forwards to the call slots in ViewerUpCalls, testing each first because calling an empty
 * std::function throws. An unset slot gives null or an empty context, which the functions built on
 * top pass on as null.
 */
#include "ViewerControllerCalls.h"

#include "ViewerWindowGrid.h"

ViewerUpwardCalls ViewerUpCalls;

IViewerController* ViewerController()
{
    return ViewerUpCalls.Controller ? ViewerUpCalls.Controller() : nullptr;
}

ViewerWindowGrid* ControllerViewerGrid()
{
    return ViewerUpCalls.Grid ? ViewerUpCalls.Grid() : nullptr;
}

TFORM_MAIN* ControllerActiveViewport()
{
    ViewerWindowGrid* grid = ControllerViewerGrid();
    return grid != nullptr ? grid->GetActiveViewport() : nullptr;
}

ViewerContext NewViewerContext()
{
    return ViewerUpCalls.WindowContext ? ViewerUpCalls.WindowContext() : ViewerContext{};
}

const TImagingEntries* ControllerImagingEntries()
{
    return NewViewerContext().Imaging;
}
