// Parts of the application shell that later issues build: the start-up
// sequence's tool-form pointers and the update check.

#include "NotYetBuilt.h"
#include "StartUpCalls.h"
#include "TNEWDATAFORM.h"

std::vector<HWND> ZOrderToolWindows()
{
    NOT_YET_BUILT();
    return {};
}

void TNEWDATAFORM::UpdateTimerTimer()
{
    NOT_YET_BUILT();
}
