#include "TCorbaConnectThread.h"

#include "OutputDebugString.h"
#include "VclException.h"

void TCorbaConnectThread::Execute()
{
    if (initCorbaEntry == nullptr)
        return;
    // Other exceptions end the thread through the thread class, which logs
    // them.
    try {
        initCorbaEntry("CORBA", eventCallback, eventCallback2);
    } catch (const Exception&) {
        OutputDebugStringA("Corba Exception");
    }
}
