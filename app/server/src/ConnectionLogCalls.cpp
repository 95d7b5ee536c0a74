#include "ConnectionLogCalls.h"

#include "QVControlConnection.h"
#include "TApplication.h"

void AddConnectionLog(const TQVString& text)
{
    // Without the controller form's window no line goes out; the messages
    // are processed all the same.
    SendConnectionStatusLine(ConnectionStatusLine(text));
    if (Application != nullptr)
        Application->ProcessMessages();
}
