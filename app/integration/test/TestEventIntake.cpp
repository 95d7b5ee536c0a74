// The intake of events from outside on the GUI thread: the pending slot, the
// waiting call, the dispatch by event class, and the texts as the bytes sent.

#include "TestApplication.h"

#include "BQVEventFactory.h"
#include "BQVStatusEvent.h"
#include "CallInBridge.h"
#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "DevodirTestSupport.h"
#include "PendingEvent.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVCallStudyEvent.h"
#include "QVEventPrototypes.h"
#include "QVIODServer.h"
#include "QVStudyStatusInfo.h"
#include "TIODConStatus.h"
#include "TNEWDATAFORM.h"
#include "WinWindows.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string callText(const std::string& value)
{
    QVCallStudyEvent event(QVEventType(60), 1);
    event.setValuePairs({{"ai_id", value}});
    std::ostringstream out;
    event.writeToStream(out);
    return out.str();
}

// A status event (key 36) of studies, each with one series whose one status
// entry names the user.
std::string statusText(const std::vector<std::string>& uids, const std::string& user = "Arzt")
{
    BQVStatusEvent event(QVEventType(36), 1, "Status");
    for (const std::string& uid : uids) {
        QVSeriesStatusInfo series;
        series.addStatusInfo(QVStatusInfo(1, 2, user));
        QVStudyStatusInfo study;
        study.setStudyInstanceUID(uid);
        study.addSeriesStatus(series);
        event.addStudyStatus(study);
    }
    std::ostringstream out;
    event.writeToStream(out);
    return out.str();
}

// A controller form whose two handlings are recorded; the message boxes are
// answered by the hook.
class EventIntake : public ::testing::Test
{
protected:
    EventIntake()
    {
        integrationtest::application();
        RegisterEventPrototypes();
        form = std::make_unique<TNEWDATAFORM>();
        form->StudyStatusCall = [this](const QVStudyStatusInfo& study) {
            std::string user;
            if (!study.getSeriesStatusInfos().empty() && !study.getSeriesStatusInfos()[0].getStatusInfos().empty())
                user = study.getSeriesStatusInfos()[0].getStatusInfos()[0].getUser();
            handled.push_back("status " + study.getStudyInstanceUID() + " " + user);
        };
        form->onCallStudyEvent = [this](QVCallStudyEvent* event) {
            std::string pairs;
            for (const auto& [key, value] : event->getValuePairs())
                pairs += key + "=" + value;
            handled.push_back("call " + pairs);
            if (duringCall)
                duringCall();
        };
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            handled.push_back("box [" + caption + "] " + text);
            return 1;
        };
    }
    ~EventIntake() override
    {
        Application->MessageBoxHook = nullptr;
        form.reset();
        delete PendingEvent;
        PendingEvent = nullptr;
        CurrentDataServerName = "Default";
    }

    // The posted WM_KV_EVENT_PENDING messages run through the hub.
    void runPosted()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // As another process's copy-data arrives (the text with its NUL).
    LRESULT sendEvent(uint32_t key, const std::string& bytes)
    {
        const std::string withNul = bytes + std::string(1, '\0');
        COPYDATASTRUCT record;
        record.dwData = key;
        record.cbData = static_cast<uint32_t>(withNul.size());
        record.lpData = withNul.data();
        return form->WndProc(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    }

    devodirtest::LogCapture log{QV_LOG_WARN};
    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::string> handled;
    std::function<void()> duringCall;
};

TEST_F(EventIntake, OfTwoStatusEventsBeforeADispatchTheSecondIsDiscarded)
{
    EXPECT_EQ(sendEvent(36, statusText({"1.2.3", "1.2.4"})), 1);
    EXPECT_EQ(sendEvent(36, statusText({"9.9.9"})), 0);
    EXPECT_EQ(log.count("Event discarded, another one is pending, key 36"), 1);
    CurrentDataServerName = "Portal";
    runPosted();
    EXPECT_THAT(handled, ElementsAre("status 1.2.3 Arzt", "status 1.2.4 Arzt"));
    EXPECT_EQ(PendingEvent, nullptr);
    EXPECT_EQ(CurrentDataServerName, "Default");
}

TEST_F(EventIntake, ACallArrivingWhileOneIsHandledWaitsAndTheNewestIsOpenedAfterIt)
{
    sendEvent(60, callText("A1"));
    duringCall = [this] {
        duringCall = nullptr;
        EXPECT_EQ(sendEvent(60, callText("A2")), 1);
        EXPECT_EQ(sendEvent(60, callText("A3")), 1);
        // The reconnect step's dispatch while the call is handled does nothing.
        form->DispatchServerEvent();
    };
    runPosted();
    EXPECT_THAT(handled, ElementsAre("call ai_id=A1", "call ai_id=A3"));
    EXPECT_EQ(log.count("Event replaced by a newer call, key 60 (ai_id=A2)"), 1);
    EXPECT_EQ(PendingEvent, nullptr);
}

TEST_F(EventIntake, EventsThatCannotBeHandledAreToldOrDropped)
{
    // Key 2 has an event class that is neither a status nor a call.
    EXPECT_EQ(sendEvent(2, "1 0 "), 1);
    runPosted();
    EXPECT_THAT(handled, ElementsAre("box [] Received new event, but I don't know it!!"));
    EXPECT_EQ(PendingEvent, nullptr);
    // A key without an event class is dropped; so is the rest of a text that
    // cannot be read, with what was read kept.
    EXPECT_EQ(sendEvent(250, "1 0 "), 0);
    EXPECT_EQ(log.count("Event dropped, key 250"), 1);
    EXPECT_EQ(sendEvent(60, "60 1 0  0 0 1 5 ai_id 9 A1"), 1);
    EXPECT_EQ(log.count("Event read incompletely, key 60"), 1);
}

TEST_F(EventIntake, ACallIsRefusedWhileTheServersAreBeingConnected)
{
    TIODConStatus status(nullptr);
    struct StatusInPlace {
        explicit StatusInPlace(TIODConStatus* window) : saved(frmConnectionStatus) { frmConnectionStatus = window; }
        ~StatusInPlace() { frmConnectionStatus = saved; }
        TIODConStatus* saved;
    } inPlace(&status);

    status.ConnectionCheckBusy = true;
    EXPECT_EQ(sendEvent(60, callText("A1")), 0);
    runPosted();
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(PendingEvent, nullptr);
    EXPECT_EQ(log.count("Event refused, the servers are being connected, key 60 (ai_id=A1)"), 1u);
    // A status event is no call: it is taken.
    EXPECT_EQ(sendEvent(36, statusText({"1.2.3"})), 1);
    runPosted();
    EXPECT_THAT(handled, ElementsAre("status 1.2.3 Arzt"));

    handled.clear();
    status.ConnectionCheckBusy = false;
    EXPECT_EQ(sendEvent(60, callText("A2")), 1);
    runPosted();
    EXPECT_THAT(handled, ElementsAre("call ai_id=A2"));
}

struct IntakeControl : QVControlConnection {
    bool isConnected() override { return true; }
};
struct IntakeData : QVDataConnection {
    bool isConnected() override { return true; }
};

TEST_F(EventIntake, ACallIsTakenOnlyWhileTheDefaultServerIsConnectedAndNotBeingReconnected)
{
    IntakeControl control;
    IntakeData data;
    QVIODServer server;
    server.name = "Default";
    server.controlConnection = devodirtest::unowned(control);
    server.dataConnection = devodirtest::unowned(data);
    AddIODServer(&server);
    struct Removal {
        ~Removal() { RemoveIODServer("Default"); }
    } removal;

    struct Case {
        const char* what;
        bool reconnecting;
        bool taken;
    };
    for (const Case c : {Case{"connected", false, true}, Case{"being reconnected", true, false}}) {
        SCOPED_TRACE(c.what);
        handled.clear();
        server.reconnect = c.reconnecting;
        EXPECT_EQ(CallInEvent(60, callText("A1").c_str()) != CallInAnswer::Dropped, c.taken);
        runPosted();
        EXPECT_EQ(handled, c.taken ? std::vector<std::string>{"call ai_id=A1"} : std::vector<std::string>{});
    }
}

TEST_F(EventIntake, AStatusTextArrivesAsTheWindows1252BytesSent)
{
    // The user's sized text counts Windows-1252 bytes: "Müller" is 6 long.
    const std::string text = statusText({"1.2.3"}, "Müller");
    ASSERT_THAT(text, HasSubstr(Utf8ToCp1252("Müller")));
    sendEvent(36, text);
    runPosted();
    EXPECT_THAT(handled, ElementsAre("status 1.2.3 Müller"));
}

} // namespace
