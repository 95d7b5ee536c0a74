// Steps of the tile paint and viewer services that are built with the
// overlays and synchronised scrolling.

#include "PendingPainter.h"

#include "NotYetBuilt.h"
#include "TFORM_MAIN.h"

void SyncScrollOtherViewports(int32_t, int32_t, int32_t, double)
{
    NOT_YET_BUILT();
}

void TFORM_MAIN::PaintSlabProjection(TilePaint&, int32_t, BITMAPHANDLE&)
{
    NOT_YET_BUILT();
}
