// The controller form's part in the event messaging: the instances it counts
// and tells, and the RIS link it starts, handed to the event folder's work.

#include "TNEWDATAFORM.h"

#include "CorbaLinkStart.h"
#include "HubMessages.h"
#include "LinkOwnership.h"
#include "ProcessEntry.h"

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
    LinkOwnershipCalls calls;
    calls.IsFrontInstance = [this] { return IsFrontInstance(); };
    calls.CountInstances = [this] { return CountInstances(); };
    calls.NotifyOtherInstances = [this] { NotifyOtherInstances(); };
    calls.StartHttpServer = StartHttpServer;
    calls.StopHttpServer = StopHttpServer;
    calls.StartCorba = [this] { StartCorba(); };
    DecideLinkOwnership(calls, afterInstanceClosed);
}

void TNEWDATAFORM::StartCorba()
{
    StartCorbaLink(ImagingEntries, m_corbaThread, m_stoppingCorbaThread);
}
