#include "StatusMarkCalls.h"

#include "TNEWDATAFORM.h"
#include "WinTime.h"
#include "WindowMoveLoop.h"

#include <QApplication>
#include <QCursor>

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
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else if (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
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
