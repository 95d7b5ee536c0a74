/*
 * Defines queryIODOfflineDiscs, whose whole body is the NOT_YET_BUILT macro.
 */
#include "OfflineDiscCalls.h"

#include "NotYetBuilt.h"

void queryIODOfflineDiscs()
{
    NOT_YET_BUILT();
}
