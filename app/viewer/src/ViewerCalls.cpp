#include "ViewerCalls.h"

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

bool ViewerWindowShown(TFORM_MAIN*)
{
    NOT_YET_BUILT();
    return false;
}

void DrawLoadingPie(TFORM_MAIN*)
{
    NOT_YET_BUILT();
}

int32_t ViewerWindowMonitor(TFORM_MAIN*)
{
    NOT_YET_BUILT();
    return 0;
}

void TNEWDATAFORM::DragOverViewports(int32_t, int32_t, int32_t)
{
    NOT_YET_BUILT();
}

TFORM_MAIN* TNEWDATAFORM::GetActiveViewport()
{
    NOT_YET_BUILT();
    return nullptr;
}
