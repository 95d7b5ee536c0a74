/*
 * Gives LoadTestImages a body made up of the NOT_YET_BUILT call alone.
 */
#include "ServerSettingsQueryCalls.h"

#include "NotYetBuilt.h"

void LoadTestImages()
{
    NOT_YET_BUILT();
}
