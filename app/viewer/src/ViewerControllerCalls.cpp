#include "ViewerControllerCalls.h"

ViewerUpwardCalls ViewerUpCalls;

IViewerController* ViewerController()
{
    return ViewerUpCalls.Controller ? ViewerUpCalls.Controller() : nullptr;
}
