// The mammography hanging, built with the mammography layouts.

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::ImageLoadHandlerMammo(TElTreeItem*, TFORM_MAIN*, bool, int32_t, bool)
{
    NOT_YET_BUILT();
}
