#include "UiControllerCalls.h"

UiControllerCalls UiController;

TFORM_MAIN* ControllerActiveViewport()
{
    return UiController.ActiveViewport ? UiController.ActiveViewport() : nullptr;
}
