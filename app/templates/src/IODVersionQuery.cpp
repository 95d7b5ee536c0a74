/*
 * Asks the server for its program versions once a control and a data connection exist and no list
 * has come yet. Without a database or a connected server it does nothing.
 */
#include "IODVersionQuery.h"

#include "ConnectionLogCalls.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TQVGuard.h"

namespace {

bool versionsArrived()
{
    if (ServerDataLock == nullptr)
        return VersionsReceived;
    // The guard lives until the flag has been copied into the return value.
    TQVGuard<IQVCriticalSection> guard(ServerDataLock.get(), false, true);
    return VersionsReceived;
}

} // namespace

void queryIODVersions()
{
    QV_LOG(QV_LOG_TRACE, "queryIODVersions called");
    if (NoDatabase)
        return;
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    // Once a list has come, it is not asked for again in this process.
    if (versionsArrived())
        return;
    AddConnectionLog("Updates einlesen ....");
    server->controlConnection->requestVersions();
}
