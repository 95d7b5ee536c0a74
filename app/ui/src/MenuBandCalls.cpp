#include "MenuBandCalls.h"

#include "NotYetBuilt.h"
#include "TNEWTOPFORM_R.h"
#include "TVistaOptik.h"

void ShowMenuBandForm(TNEWTOPFORM_R* band)
{
    if (band != nullptr)
        band->Show();
}

void RelayoutMonitors(TNEWTOPFORM_R*, TMonitorFormular*)
{
    NOT_YET_BUILT();
}

void ShowMenuBandSkin(TNEWTOPFORM_R* band, bool show)
{
    // The band's pin shows whether the top menu stays on screen.
    if (TVistaOptik* skin = SkinOf(band))
        skin->SetPinned(show);
}
