#include "ViewerControllerCalls.h"

#include "PendingPainter.h"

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
    return ViewerUpCalls.WindowContext ? ViewerUpCalls.WindowContext() : ViewerContext{};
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
