/*
 * Passes each call on to NOT_YET_BUILT and ignores the path given.
 */
#include "OverlayLayoutCalls.h"

#include "NotYetBuilt.h"

void ReadOverlayLayouts(const TQVString&)
{
    NOT_YET_BUILT();
}
