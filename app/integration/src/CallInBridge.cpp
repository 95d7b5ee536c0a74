#include "CallInBridge.h"

#include "BQVEventFactory.h"
#include "CallPatientKeys.h"
#include "ControllerGlobals.h"
#include "QVCallStudyEvent.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVIODServer.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

CallInFrontCall CallInBringToFront;

extern "C" void CallInBridge(int16_t typeKey, const char* eventText)
{
    CallInEvent(static_cast<uint16_t>(typeKey), eventText);
}

namespace {

// Whether the event is a study call that searches by none of its keys. The
// [Corba] switches are the GUI thread's: they are read there.
bool SearchesNothing(uint16_t typeKey, const char* eventText)
{
    std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(typeKey & 0xFF));
    auto* call = dynamic_cast<QVCallStudyEvent*>(event.get());
    if (call == nullptr)
        return false;
    std::stringstream stream(std::string(eventText), std::ios::in | std::ios::out);
    call->readFromStream(stream);
    bool searches = true;
    CallOnGuiThread([&] { searches = CallSearchesByAKey(ReadCallPatientKeys(call->getValuePairs())); });
    return !searches;
}

} // namespace

CallInAnswer CallInEvent(uint16_t typeKey, const char* eventText)
{
    // On the GUI thread, before the event, also for a call dropped next.
    CallOnGuiThread([] {
        if (CallInBringToFront)
            CallInBringToFront();
    });
    const QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr)
        return CallInAnswer::Dropped;
    // The pair as it stands, held while asked: the supervisor may replace it.
    const IODServerConnections pair = GetIODServerConnections(server);
    if (pair.control == nullptr || !pair.control->isConnected() || pair.data == nullptr || !pair.data->isConnected())
        return CallInAnswer::Dropped;
    // A pair still marked for reconnection is being (re)connected: the
    // supervisor's check runs the messages while it waits, and a call taken
    // then would run inside it with queries that end at once, telling the
    // user that the archive has nothing. The caller is told to try again.
    if (server->reconnect.load())
        return CallInAnswer::Dropped;
    // Key 0 would be read as a command text.
    const HWND window = DataFormHandle;
    if (window == nullptr || typeKey == 0 || eventText == nullptr)
        return CallInAnswer::Dropped;
    const size_t length = std::strlen(eventText);
    std::vector<char> buffer(length + 1, '\0');
    std::memcpy(buffer.data(), eventText, length);
    COPYDATASTRUCT record;
    record.dwData = typeKey;
    record.cbData = static_cast<DWORD>(buffer.size());
    record.lpData = buffer.data();
    if (SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)) == 0)
        return CallInAnswer::Dropped;
    return SearchesNothing(typeKey, eventText) ? CallInAnswer::TakenSearchingNothing : CallInAnswer::Taken;
}
