// Steps of the tile paint that are built with the reconstruction.

#include "PendingPainter.h"

#include "NotYetBuilt.h"
#include "TFORM_MAIN.h"

void TFORM_MAIN::PaintSlabProjection(TilePaint&, int32_t, BITMAPHANDLE&)
{
    NOT_YET_BUILT();
}
