// The one way the program ends: the controller form's close tells the other
// instances and ends the process at once. Nothing is saved on the way out:
// every setting is written when it changes and the log is flushed per line.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "HubMessages.h"
#include "QVLog.h"
#include "WinWindows.h"

#include <vector>

void TNEWDATAFORM::FormClose(TCloseAction&)
{
    QV_LOG(QV_LOG_INFO, "Devodir stopping ...");
    StopFlag = true;
    // Each receiver starts its instance check before the send returns.
    sendToOtherInstances(WM_KV_INSTANCE_CLOSING);
    EndProcess(-99);
}

void TNEWDATAFORM::CloseAllInstances()
{
    // Each send returns when that instance has ended.
    sendToOtherInstances(WM_CLOSE);
    if (m_handle != nullptr)
        SendMessageA(m_handle, WM_CLOSE, 0, 0);
}

void TNEWDATAFORM::MonitorFrameClose(TCloseAction&)
{
    if (!StopFlag && DataFormHandle != nullptr)
        PostMessageA(DataFormHandle, WM_CLOSE, 0, 0);
}

void TNEWDATAFORM::sendToOtherInstances(UINT message)
{
    std::vector<HWND> others;
    EnumWindows([&](HWND window) {
        char name[256];
        const int length = GetClassNameA(window, name, 255);
        if (window != m_handle && length > 0 && TQVString(name, static_cast<size_t>(length)) == ControllerWindowClass)
            others.push_back(window);
        return true;
    });
    for (HWND window : others)
        SendMessageA(window, message, 0, 0);
}
