#include "ViewerControllerCalls.h"

#include "PendingPainter.h"
#include "TDataMan.h"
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
    ViewerContext context = ViewerUpCalls.WindowContext ? ViewerUpCalls.WindowContext() : ViewerContext{};
    // Without a controller form a window still reads the program's store.
    if (context.Store == nullptr)
        context.Store = &DataMan;
    return context;
}

const TImagingEntries* ControllerImagingEntries()
{
    return NewViewerContext().Imaging;
}

void SyncScrollOtherViewports(int32_t series, int32_t image, int32_t onlySync, double sliceValue)
{
    if (ViewerUpCalls.SyncScrollOtherViewports)
        ViewerUpCalls.SyncScrollOtherViewports(series, image, onlySync != 0, sliceValue);
}
