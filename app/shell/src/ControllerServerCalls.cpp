// The controller form's members of the image server connections: they hand
// the server records and the server's messages to the server folder's work.

#include "TNEWDATAFORM.h"

#include "ConnectionStatus.h"
#include "IODServerSources.h"
#include "IQVDataset.h"
#include "QVDataConnection.h"
#include "QVIODServer.h"
#include "TFORM_MAIN.h"
#include "TfrmMessage.h"

#include <memory>

// The leading :: picks the free function of the same name; without it the member would call itself
// without end. The two members below work the same way.
QVIODServer* TNEWDATAFORM::GetIODServer(const TQVString& kind, const TQVString& name)
{
    return ::GetIODServer(kind, name);
}

QVIODServer* TNEWDATAFORM::AddIODServerFromIni(const TQVString& section)
{
    return ::AddIODServerFromIni(section);
}

TQVString TNEWDATAFORM::AddIODServerFromUrl(const TQVString& url, TQVString& name)
{
    return ::AddIODServerFromUrl(url, name);
}

void TNEWDATAFORM::ShowServerMessage(IQVDataset* message)
{
    if (!ShouldShowServerMessage(message))
        return;
    TFORM_MAIN* viewer = ViewerGrid->GetActiveViewport();
    // With no active viewport the message goes to monitor 0.
    const int32_t monitor = viewer != nullptr ? viewer->MonitorIndex : 0;
    ShowServerMessageWindow(monitor, message);
}

void TNEWDATAFORM::ServerMessageTimerTimer()
{
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    // The call with false only asks whether a message is there. What the call with true returns is
    // owned here and freed on leaving, so it is tested again.
    if (QVDataConnection::nextServerMessage(false) == nullptr)
        return;
    std::unique_ptr<IQVDataset> message(QVDataConnection::nextServerMessage(true));
    if (message == nullptr)
        return;
    // This runs before the display filter in ShowServerMessage, so a message that is not shown
    // still marks its study.
    if (Calls.MarkStudyAvailable)
        Calls.MarkStudyAvailable(message.get());
    ShowServerMessage(message.get());
}
