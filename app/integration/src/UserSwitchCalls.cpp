#include "UserSwitchCalls.h"

#include "NotYetBuilt.h"

void SetCurrentUser(int32_t)
{
    NOT_YET_BUILT();
}
