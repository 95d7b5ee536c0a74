#include "CloudCalls.h"

#include "NotYetBuilt.h"

bool CloudReady = false;

void GetOndrelApi()
{
    NOT_YET_BUILT();
}

void ShowOndrelWelcome(bool, bool)
{
    NOT_YET_BUILT();
}

bool StartHttpServer(int32_t)
{
    NOT_YET_BUILT();
    return false;
}
