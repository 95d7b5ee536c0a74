#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::MakeOfflineTimerTimer()
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::MarkStudyReported()
{
    NOT_YET_BUILT();
}
