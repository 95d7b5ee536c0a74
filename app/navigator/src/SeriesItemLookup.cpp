// Finding the navigator item of a loaded series, built with the worklist
// page and patient stepping.

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

TElTreeItem* TNEWDATAFORM::FindSeriesItemInNavigator(int32_t)
{
    NOT_YET_BUILT();
    return nullptr;
}
