#include "TCorbaConnectThread.h"

#include "OutputDebugString.h"
#include "QVControlConnection.h"
#include "VclException.h"

void TCorbaConnectThread::Execute()
{
    if (initCorbaEntry == nullptr)
        return;
    // Other exceptions end the thread through the thread class, which logs
    // them.
    try {
        // The library logs why; the connection status says it to the user.
        if (initCorbaEntry("CORBA", eventCallback, eventCallback2) == CorbaInitNameHeld)
            SendConnectionStatusLine(ConnectionStatusLine(
                "RIS link: its name is held by the viewer of another user or program; not taken over, "
                "this viewer gets no RIS calls until that viewer ends"));
    } catch (const Exception&) {
        OutputDebugStringA("Corba Exception");
    }
}
