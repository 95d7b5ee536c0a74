#include "CloudCalls.h"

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
