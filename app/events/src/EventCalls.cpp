#include "EventCalls.h"

#include "FrontInstance.h"
#include "HubMessages.h"
#include "ProcessEntry.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TNEWDATAFORM.h"

#include <exception>

int32_t TNEWDATAFORM::CountInstances()
{
    return CountMainWindows();
}

bool TNEWDATAFORM::IsFrontInstance()
{
    return m_handle != nullptr && FindRunningMainWindow() == m_handle;
}

void TNEWDATAFORM::NotifyOtherInstances()
{
    sendToOtherInstances(WM_KV_INSTANCE_FRONT);
}

void TNEWDATAFORM::CheckLinkOwnership()
{
    checkLinkOwnership(false);
}

void TNEWDATAFORM::DevodirInstanceCheckTimer()
{
    DevodirInstanceCheck->SetEnabled(false);
    checkLinkOwnership(true);
}

void TNEWDATAFORM::checkLinkOwnership(bool afterInstanceClosed)
{
    if (!IsFrontInstance()) {
        FrontInstance = false;
        if (StopHttpServer)
            StopHttpServer();
        return;
    }
    FrontInstance = true;
    const int32_t instances = CountInstances();
    // The others give up the HTTP port before this instance binds it.
    NotifyOtherInstances();
    // An instance that closed may have owned the server and the link: the
    // one now in front takes both over whatever the counts say.
    if (afterInstanceClosed || ReconnectHTTPOnFocus || (ReconnectHTTPOnFocusCount && instances > 1)) {
        if (KVHttpPort != 0 && StartHttpServer)
            StartHttpServer(KVHttpPort);
    }
    if (afterInstanceClosed || ReconnectCorbaOnFocus || (ReconnectCorbaOnFocusCount && instances > 1)) {
        try {
            StartCorba();
        } catch (const std::exception& error) {
            QV_LOG(QV_LOG_ERROR, "Connect Corba exception: " << error.what());
        } catch (...) {
            QV_LOG(QV_LOG_ERROR, "Connect Corba exception");
        }
    }
}
