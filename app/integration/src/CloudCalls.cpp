#include "CloudCalls.h"

#include "NotYetBuilt.h"
#include "OndrelApi.h"

bool CloudReady = false;

OndrelApi* GetOndrelApi()
{
    // Made on the first call and never freed: the library it loaded stays
    // loaded, and its callbacks reach this object until the process ends.
    static OndrelApi* const api = new OndrelApi();
    return api;
}

void ShowOndrelWelcome(bool, bool)
{
    NOT_YET_BUILT();
}

void ShowOndrelProgressValue(int32_t)
{
    NOT_YET_BUILT();
}

void ShowOndrelFinished(bool, bool)
{
    NOT_YET_BUILT();
}

void ShowOndrelError(const TQVString&)
{
    NOT_YET_BUILT();
}

bool StartHttpServer(int32_t)
{
    NOT_YET_BUILT();
    return false;
}
