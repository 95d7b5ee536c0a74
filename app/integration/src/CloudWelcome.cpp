/*
 * Takes the request to open the cloud upload window to NOT_YET_BUILT; neither flag is used.
 */
#include "CloudWelcome.h"

#include "NotYetBuilt.h"

void ShowOndrelWelcome(bool, bool)
{
    NOT_YET_BUILT();
}
