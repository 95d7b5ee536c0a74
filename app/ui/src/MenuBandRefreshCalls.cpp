#include "MenuBandRefreshCalls.h"

#include "NotYetBuilt.h"

void RefreshMenuBandSections(TNEWTOPFORM_R*)
{
    NOT_YET_BUILT();
}
