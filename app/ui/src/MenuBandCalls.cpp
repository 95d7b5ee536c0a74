#include "MenuBandCalls.h"

#include "NotYetBuilt.h"

void ShowMenuBandForm(TNEWTOPFORM_R*)
{
    NOT_YET_BUILT();
}

void RelayoutMonitors(TNEWTOPFORM_R*, TMonitorFormular*)
{
    NOT_YET_BUILT();
}

void ShowMenuBandSkin(TNEWTOPFORM_R*, bool)
{
    NOT_YET_BUILT();
}
