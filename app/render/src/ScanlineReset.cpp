/*
 * Hands every call of ResetScanlineParams straight to NOT_YET_BUILT.
 */
#include "ScanlineReset.h"

#include "NotYetBuilt.h"

void ResetScanlineParams()
{
    NOT_YET_BUILT();
}
