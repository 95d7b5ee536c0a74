// Operations of the viewer windows that the repaint driver and the viewport
// services call and that are built with the mouse tools.

#include "TFORM_MAIN.h"

#include "NotYetBuilt.h"

bool TFORM_MAIN::SetMouseStatus(int32_t, QWidget*)
{
    NOT_YET_BUILT();
    return false;
}

void TFORM_MAIN::storeAndCloseAnnotation()
{
    NOT_YET_BUILT();
}
