// Parts of the application shell that later issues build: the update check.

#include "NotYetBuilt.h"
#include "StartUpCalls.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::UpdateTimerTimer()
{
    NOT_YET_BUILT();
}
