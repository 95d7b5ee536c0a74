#include "StatusMarkCalls.h"

#include "ItemOpenCalls.h"
#include "TNEWDATAFORM.h"
#include "WinTime.h"
#include "WindowMoveLoop.h"

namespace statusmarks {

void Wait(TNEWDATAFORM& form, int32_t milliseconds)
{
    if (form.StatusCalls.Wait) {
        form.StatusCalls.Wait(milliseconds);
        return;
    }
    Sleep(static_cast<DWORD>(milliseconds));
}

void SetBusyCursor(TNEWDATAFORM& form, bool busy)
{
    if (form.StatusCalls.SetBusyCursor) {
        form.StatusCalls.SetBusyCursor(busy);
        return;
    }
    // The same start-up cursor a study load shows.
    itemopen::SetBusyCursor(form, busy);
}

void RunMoveLoop(TNEWDATAFORM& form, QWidget* window, QPoint start)
{
    if (form.StatusCalls.RunMoveLoop) {
        form.StatusCalls.RunMoveLoop(window, start);
        return;
    }
    RunWindowMoveLoop(window, start);
}

} // namespace statusmarks
