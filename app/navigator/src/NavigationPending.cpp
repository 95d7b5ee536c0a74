#include "NavigationPending.h"

#include "NotYetBuilt.h"

KVSideBar* CreateNavigationSideBar(TNavigationForm*, TVistaOptik*, int32_t)
{
    NOT_YET_BUILT();
    return nullptr;
}

void ReadLocalFavourites()
{
    NOT_YET_BUILT();
}

void ReadLocalDicomPrinters()
{
    NOT_YET_BUILT();
}
