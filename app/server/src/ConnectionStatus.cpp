#include "ConnectionStatus.h"

#include "NotYetBuilt.h"
#include "QVIODServer.h"
#include "TNEWDATAFORM.h"

TIODConStatus* frmConnectionStatus = nullptr;

bool ConnectionStatusVisible()
{
    NOT_YET_BUILT();
    return false;
}

void ConnectionStatusCheckConnection()
{
    NOT_YET_BUILT();
}

bool ConnectionStatusShouldReconnect()
{
    NOT_YET_BUILT();
    return false;
}

void ShowConnectionStatusWindow()
{
    NOT_YET_BUILT();
}

void AddConnectionStatusLine(const TQVString&)
{
    NOT_YET_BUILT();
}

bool ShowServerMessage(int32_t, int32_t, const TQVString&, const TQVString&)
{
    NOT_YET_BUILT();
    return false;
}

QVIODServer* TNEWDATAFORM::GetIODServer(const TQVString& kind, const TQVString& name)
{
    return ::GetIODServer(kind, name);
}

void TNEWDATAFORM::ServerMessageTimerTimer()
{
    NOT_YET_BUILT();
}
