// Annotation gestures of the tile press and release, built with the
// annotations: until then each reports "not handled", so that the press and
// release go on with their other steps.

#include "TFORM_MAIN.h"

#include "NotYetBuilt.h"

void TFORM_MAIN::storeAndCloseAnnotation()
{
    NOT_YET_BUILT();
}

bool TFORM_MAIN::PressCornerIcons(TImage*, int32_t, int32_t)
{
    NOT_YET_BUILT();
    return false;
}

bool TFORM_MAIN::PressLayerList(TImage*, TShiftState, int32_t, int32_t)
{
    NOT_YET_BUILT();
    return false;
}

bool TFORM_MAIN::PressAnnotationTool(TImage*, TShiftState, int32_t, int32_t)
{
    NOT_YET_BUILT();
    return false;
}

bool TFORM_MAIN::ReleaseDragImage()
{
    NOT_YET_BUILT();
    return false;
}

bool TFORM_MAIN::ReleaseAsSecondClick(TImage*, TShiftState, int32_t, int32_t)
{
    NOT_YET_BUILT();
    return false;
}

bool TFORM_MAIN::IsAnnotationNameSelected(const TQVString&)
{
    NOT_YET_BUILT();
    return false;
}
