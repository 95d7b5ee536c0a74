#include "ServerSettingsQueryCalls.h"

#include "NotYetBuilt.h"

void queryIODOtherServers()
{
    NOT_YET_BUILT();
}

void LoadTestImages()
{
    NOT_YET_BUILT();
}
