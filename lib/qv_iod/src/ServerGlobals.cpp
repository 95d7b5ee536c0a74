/*
 * Defines the shared objects; CreateServerGlobals makes only those still null, so calling it again
 * keeps what others already hold.
 */
#include "ServerGlobals.h"

#include "IQVDataset.h"
#include "QVSystemFactory_Win32.h"

#include <loki/Singleton.h>

std::unique_ptr<WinEvent> ResultEvent;
std::unique_ptr<WinEvent> QuerySlotEvent;
std::unique_ptr<IQVCriticalSection> ServerDataLock;
std::deque<std::unique_ptr<IQVDataset>> ServerMessageList;
std::vector<TQVString> ServerVersionList;
bool VersionsReceived = false;

void CreateServerGlobals()
{
    if (!ResultEvent)
        ResultEvent = WinEvent::create(false);
    if (!QuerySlotEvent) {
        QuerySlotEvent = WinEvent::create(false);
        // Set only at creation, so a second call cannot free a slot a query holds.
        QuerySlotEvent->set();
    }
    if (!ServerDataLock)
        ServerDataLock = Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection();
}
