#include "CloudCalls.h"

#include "NotYetBuilt.h"
#include "OndrelApi.h"

// The window's operations are in TOndrelWelcomeForm.cpp.

bool CloudReady = false;

OndrelApi* GetOndrelApi()
{
    // Made on the first call and never freed: the library it loaded stays
    // loaded, and its callbacks reach this object until the process ends.
    static OndrelApi* const api = new OndrelApi();
    return api;
}

bool StartHttpServer(int32_t)
{
    NOT_YET_BUILT();
    return false;
}
