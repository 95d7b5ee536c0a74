#include "LayoutShellCalls.h"

#include "NotYetBuilt.h"

void TopLoadSetMonitorLayout(int32_t, int32_t)
{
    NOT_YET_BUILT();
}

void MarkMonitorLayoutButtons(int32_t, int32_t)
{
    NOT_YET_BUILT();
}

void MarkTileLayoutButtons(int32_t)
{
    NOT_YET_BUILT();
}

void PaintSkinHeader(TImage*)
{
    NOT_YET_BUILT();
}

double SkinScaleFactor()
{
    NOT_YET_BUILT();
    return 1.0;
}

void SelectSeriesTreeItem(TElTreeItem*)
{
    NOT_YET_BUILT();
}

void SyncToMprPoint(TFORM_MAIN*, TImage*)
{
    NOT_YET_BUILT();
}
