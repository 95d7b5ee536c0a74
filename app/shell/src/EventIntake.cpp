// The intake of events from outside: one event pending for the GUI thread,
// and one call-study event waiting behind an event that is pending or being
// handled, so a call that arrives while a study opens is opened after it.

#include "BQVEventFactory.h"
#include "BQVStatusEvent.h"
#include "ConnectionStatus.h"
#include "HubMessages.h"
#include "PendingEvent.h"
#include "ProgramClock.h"
#include "QVCallStudyEvent.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "RisUser.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TIODConStatus.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "WinWindows.h"

#include <sstream>

namespace {

// A call's pairs for a log line: "key=value" separated by blanks.
std::string callPairsText(const IQVEvent& event)
{
    std::string text;
    if (const auto* call = dynamic_cast<const QVCallStudyEvent*>(&event)) {
        for (const ValuePair& pair : call->getValuePairs()) {
            if (!text.empty())
                text += ' ';
            text += pair.first + "=" + pair.second;
        }
    }
    return text;
}

void warnEventLost(const IQVEvent& event, const char* what)
{
    QV_LOG(QV_LOG_WARN, "Event " << what << ", key " << static_cast<int>(static_cast<uint8_t>(event.getType()))
                                 << (dynamic_cast<const QVCallStudyEvent*>(&event) != nullptr
                                         ? " (" + callPairsText(event) + ")"
                                         : std::string()));
}

} // namespace

bool TNEWDATAFORM::ReceiveEvent(uint16_t typeKey, const TQVString& text)
{
    const int key = typeKey & 0xFF;
    std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(key));
    if (event == nullptr) {
        QV_LOG(QV_LOG_WARN, "Event dropped, key " << key << ": no event of that key");
        return false;
    }
    std::stringstream stream(text, std::ios::in | std::ios::out);
    event->readFromStream(stream);
    if (stream.fail())
        QV_LOG(QV_LOG_WARN, "Event read incompletely, key " << key);

    const bool isCall = dynamic_cast<QVCallStudyEvent*>(event.get()) != nullptr;
    // While the supervisor connects the servers, its own queries wait with
    // the messages running: a call handled then would clear their queues
    // under them and wait for an answer that never comes. It is refused, and
    // its caller may send it again.
    if (isCall && !NoDatabase && frmConnectionStatus != nullptr && frmConnectionStatus->ConnectionCheckBusy) {
        warnEventLost(*event, "refused, the servers are being connected");
        return false;
    }
    // Taken from here on: what showing its study takes counts from now.
    if (isCall)
        MarkStudyCall();
    if (PendingEvent != nullptr || m_dispatchingEvent) {
        if (!isCall) {
            warnEventLost(*event, "discarded, another one is pending");
            return false;
        }
        if (m_waitingCallEvent != nullptr)
            warnEventLost(*m_waitingCallEvent, "replaced by a newer call");
        m_waitingCallEvent = std::move(event);
        return true;
    }
    PendingEvent = event.release();
    PostMessageA(m_handle, WM_KV_EVENT_PENDING, 0, 0);
    return true;
}

void TNEWDATAFORM::DispatchServerEvent()
{
    // The handling of a call pumps messages; a dispatch entered meanwhile
    // leaves the event to the one handling it.
    if (PendingEvent == nullptr || m_dispatchingEvent)
        return;
    m_dispatchingEvent = true;
    struct EndOfDispatch {
        TNEWDATAFORM& form;
        ~EndOfDispatch()
        {
            delete PendingEvent;
            PendingEvent = nullptr;
            form.m_dispatchingEvent = false;
            if (form.m_waitingCallEvent != nullptr) {
                PendingEvent = form.m_waitingCallEvent.release();
                PostMessageA(form.m_handle, WM_KV_EVENT_PENDING, 0, 0);
            }
        }
    } end{*this};

    CurrentDataServerName = "Default";
    if (NavigationForm != nullptr)
        NavigationForm->SetCaption(ServerUserCaption(CurrentDataServerName, CurrentUserName));

    if (auto* status = dynamic_cast<BQVStatusEvent*>(PendingEvent)) {
        const std::vector<QVStudyStatusInfo> studies = status->getStudyStatusInfos();
        for (const QVStudyStatusInfo& study : studies) {
            if (StudyStatusCall)
                StudyStatusCall(study);
            else
                QV_LOG(QV_LOG_WARN, "Status of study " << study.getStudyInstanceUID() << " dropped: nothing handles it");
        }
    } else if (auto* call = dynamic_cast<QVCallStudyEvent*>(PendingEvent)) {
        if (onCallStudyEvent)
            onCallStudyEvent(call);
        else
            warnEventLost(*call, "dropped, nothing handles it");
    } else if (Application != nullptr) {
        Application->MessageBox("Received new event, but I don't know it!!", "", MB_OK);
    }
}
