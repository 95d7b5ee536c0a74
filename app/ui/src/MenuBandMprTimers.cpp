// The menu band's two reconstruction update timers. The updates run at once
// when a control moves (SyncToMprPoint): a timer that kept one viewer would
// update only the last of several viewers asking in a row. Nothing starts
// the timers; a tick that comes anyway only stops its timer.

#include "TNEWTOPFORM_R.h"

#include "TTimer.h"

void TNEWTOPFORM_R::ObliqueUpdateTimer()
{
    if (ObliqueUpdateTimerInstance != nullptr)
        ObliqueUpdateTimerInstance->SetEnabled(false);
}

void TNEWTOPFORM_R::MprUpdateTimer()
{
    if (MprUpdateTimerInstance != nullptr)
        MprUpdateTimerInstance->SetEnabled(false);
}
