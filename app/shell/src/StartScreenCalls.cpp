/*
 * Binds the start-up sequence's replaceable calls to free functions and global objects, which are
 * looked up when a call runs, not when this object is built.
 */
#include "StartScreenCalls.h"

#include "HeapWarmUp.h"
#include "HttpServer.h"
#include "LayoutMetrics.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "UpdateCheck.h"
#include "WinTime.h"

StartScreenCalls::StartScreenCalls()
{
    // The leading :: is needed: the plain name would find the member of the same name.
    ParamStr = [](int index) { return ::ParamStr(index); };
    ProcessMessages = [] {
        if (Application != nullptr)
            Application->ProcessMessages();
    };
    Sleep = [](uint32_t milliseconds) { ::Sleep(milliseconds); };
    TerminateApplication = [] {
        if (Application != nullptr)
            Application->Terminate();
    };
    StartHttpServer = [](int32_t port) { return ::StartHttpServer(port); };
    ComputeLayoutMetrics = [] { ::ComputeLayoutMetrics(); };
    ScanImportFolder = [] {
        // Before the form exists the call does nothing, and no scan is made up later.
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ScanImportFolder();
    };
    CheckForUpdate = [] { ::CheckForUpdate(); };
    WarmUpHeap = [] { ::WarmUpHeap(HeapWarmUpLimits{}); };
    // SetStatus, RunMonitorDialog and CreateMonitorWindows are the start
    // screen's own; it fills them.
}
