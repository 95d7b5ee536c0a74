#include "ViewerControllerCalls.h"

#include "PendingPainter.h"
#include "TDataMan.h"

ViewerUpwardCalls ViewerUpCalls;

IViewerController* ViewerController()
{
    return ViewerUpCalls.Controller ? ViewerUpCalls.Controller() : nullptr;
}

TFORM_MAIN* ControllerActiveViewport()
{
    IViewerController* controller = ViewerController();
    return controller != nullptr ? controller->GetActiveViewport() : nullptr;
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
