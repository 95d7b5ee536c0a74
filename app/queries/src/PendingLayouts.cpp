/*
 * Defines UpdateStatusInfoForm, whose whole body is the NOT_YET_BUILT macro.
 */
#include "LayoutStatusCalls.h"

#include "NotYetBuilt.h"

void UpdateStatusInfoForm()
{
    NOT_YET_BUILT();
}
