#include "CloudCalls.h"

#include "NotYetBuilt.h"

bool CloudReady = false;

void ReadOndrelSettings()
{
    NOT_YET_BUILT();
}

void GetOndrelApi()
{
    NOT_YET_BUILT();
}

bool StartHttpServer(int32_t)
{
    NOT_YET_BUILT();
    return false;
}
