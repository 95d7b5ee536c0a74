/*
 * Defines the image load handler, whose whole body is NOT_YET_BUILT.
 */
#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::ImageLoadHandler(TElTreeItem*, TFORM_MAIN*, bool)
{
    NOT_YET_BUILT();
}
