#include "LinkOwnership.h"

#include "FrontInstance.h"
#include "QVLog.h"
#include "SettingsGlobals.h"

#include <exception>

void DecideLinkOwnership(const LinkOwnershipCalls& calls, bool afterInstanceClosed)
{
    if (!calls.IsFrontInstance()) {
        FrontInstance = false;
        if (calls.StopHttpServer)
            calls.StopHttpServer();
        return;
    }
    FrontInstance = true;
    const int32_t instances = calls.CountInstances();
    // The others give up the HTTP port before this instance binds it.
    calls.NotifyOtherInstances();
    // An instance that closed may have owned the server and the link: the
    // one now in front takes both over whatever the counts say.
    if (afterInstanceClosed || ReconnectHTTPOnFocus || (ReconnectHTTPOnFocusCount && instances > 1)) {
        if (KVHttpPort != 0 && calls.StartHttpServer)
            calls.StartHttpServer(KVHttpPort);
    }
    if (afterInstanceClosed || ReconnectCorbaOnFocus || (ReconnectCorbaOnFocusCount && instances > 1)) {
        try {
            calls.StartCorba();
        } catch (const std::exception& error) {
            QV_LOG(QV_LOG_ERROR, "Connect Corba exception: " << error.what());
        } catch (...) {
            // The link library may throw anything; this instance still runs without the link.
            QV_LOG(QV_LOG_ERROR, "Connect Corba exception");
        }
    }
}
