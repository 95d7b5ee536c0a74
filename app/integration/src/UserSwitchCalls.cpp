#include "UserSwitchCalls.h"

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void SetCurrentUser(int32_t)
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::OpenFirstTreeItem()
{
    NOT_YET_BUILT();
}
