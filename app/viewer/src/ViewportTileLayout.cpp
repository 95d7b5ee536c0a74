/*
 * Defines a TNEWDATAFORM method that ignores its argument and only invokes NOT_YET_BUILT.
 */
#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::SetActiveViewportTileLayout(int32_t)
{
    NOT_YET_BUILT();
}
