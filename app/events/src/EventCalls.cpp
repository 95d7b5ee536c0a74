#include "EventCalls.h"

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::NotifyOtherInstances()
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::CheckLinkOwnership()
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::DevodirInstanceCheckTimer()
{
    NOT_YET_BUILT();
}
