#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::MakeOfflineTimerTimer()
{
    MakeOfflineTimer->SetEnabled(false);
    RequestOfflineStudy(static_cast<int32_t>(MakeOfflineTimer->Tag));
}

void TNEWDATAFORM::zcWPListChange()
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::loadfromWPList(TElTreeItem*)
{
    NOT_YET_BUILT();
}
