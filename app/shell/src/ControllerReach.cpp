// Whether other instances reach the controller window: a restart withdraws
// it, so the new process does not hand its parameters to the ending one.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "HubMessages.h"
#include "QVLog.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

bool TNEWDATAFORM::SetReachableFromOtherInstances(bool reachable)
{
    auto handler = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    };
    const HWND previous = m_handle;
    // A receiver has one window: the old one goes before the new one comes.
    if (previous != nullptr)
        DestroyWindow(previous);
    m_handle = RegisterWidgetWindow(this, ControllerWindowClass, handler, reachable);
    const bool changed = m_handle != nullptr;
    if (!changed) {
        QV_LOG(QV_LOG_ERROR, "The controller window could not be registered "
                                 << (reachable ? "reachable" : "unreachable") << " for other instances");
        // The program itself still needs its hub.
        m_handle = RegisterWidgetWindow(this, ControllerWindowClass, handler, !reachable);
    }
    if (DataFormHandle == previous)
        DataFormHandle = m_handle;
    return changed;
}
