#include "ViewerControllerCalls.h"

#include "PendingPainter.h"

ViewerUpwardCalls ViewerUpCalls;

IViewerController* ViewerController()
{
    return ViewerUpCalls.Controller ? ViewerUpCalls.Controller() : nullptr;
}

ViewerControllerProgramCalls ViewerControllerCalls;

void SyncScrollOtherViewports(int32_t series, int32_t image, int32_t onlySync, double sliceValue)
{
    if (ViewerControllerCalls.SyncScrollOtherViewports)
        ViewerControllerCalls.SyncScrollOtherViewports(series, image, onlySync != 0, sliceValue);
}
