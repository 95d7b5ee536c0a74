#pragma once
// The thread that starts the RIS link: it calls the link library's initCorba
// with the name "CORBA" and the call-in bridge as both event callbacks. The
// controller form owns it; a later start asks it to stop and joins it.

#include "ImagingEntries.h"
#include "TThread.h"

class TCorbaConnectThread : public TThread
{
public:
    TCorbaConnectThread(TinitCorba initCorba, TCorbaEventCallback callback, TCorbaEventCallback callback2)
        : initCorbaEntry(initCorba), eventCallback(callback), eventCallback2(callback2)
    {
    }
    ~TCorbaConnectThread() override { EndThread(); }

    TinitCorba initCorbaEntry = nullptr;
    TCorbaEventCallback eventCallback = nullptr;
    TCorbaEventCallback eventCallback2 = nullptr;

protected:
    void Execute() override;
};
