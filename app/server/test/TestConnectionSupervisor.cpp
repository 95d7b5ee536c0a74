// The connection supervisor against the real test server: connecting every
// server that needs it, the LEDs and panels, retrying a server that refuses,
// replacing a lost pair without losing what was queued, the follow-up steps,
// and the runs that start nothing (busy, an outside event waiting, working
// without the database, going offline inside a wait).

#include "SupervisorTestSupport.h"

#include "IODConnectionSupport.h"
#include "IODServerSources.h"
#include "TIODConStatus.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TzColorBtn.h"
#include "TzLed.h"

#include <QLabel>

#include <memory>

namespace {

using iodlive::rowsOf;

class ConnectionSupervisor : public suptest::ServerFixture
{
protected:
    ConnectionSupervisor()
    {
        iodlive::resetGlobals();
        CurrentRisUserID = -1;
        CurrentUserName = "anna";
        NoDatabase = false;
        UseDatabase = true;
        window = std::make_unique<TIODConStatus>(nullptr);
        TIODConStatus& w = *window;
        // Waits without real seconds: the messages are processed a few times.
        w.WaitProcessingMessages = [this](uint32_t milliseconds) {
            waits.push_back(milliseconds);
            if (onWait)
                onWait(milliseconds);
            for (int i = 0; i < 3; ++i) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        w.RestoreApplication = [this] { ++restores; };
        w.FetchServerSettings = [this] { ++fetches; };
        w.ResetRequestedFlags = [this] { ++resets; };
        w.SendUsername = [this](const TQVString& name) { usernames.push_back(name); };
        w.AddConnectionLog = [this](const TQVString& text) { logLines.push_back(text); };
        w.SetCurrentUser = [this](int32_t id) {
            userSwitches.push_back(id);
            CurrentRisUserID = 5;
        };
        w.EventPending = [this] { return eventPending; };
    }
    ~ConnectionSupervisor() override
    {
        for (QVIODServer* server : made)
            stopServer(*server);
        window.reset();
        iodlive::restoreStartingStates();
    }

    // A record in the table for a test server (it lives as long as the test).
    QVIODServer* addServer(const std::string& name, const zaztest::ZazTestServer& zaz)
    {
        QVIODServer* server = addRecord(name);
        server->host = "127.0.0.1";
        server->controlPort = zaz.controlPort();
        server->dataPort = zaz.dataPort();
        made.push_back(server);
        return server;
    }
    static void stopServer(QVIODServer& server)
    {
        for (IQVThread* object : std::initializer_list<IQVThread*>{server.controlConnection.get(),
                                                                    server.dataConnection.get()}) {
            if (object != nullptr)
                object->requestStop();
        }
        // Both ended before either goes: the data thread asks the control
        // thread whether it is to stop.
        for (auto* thread : {&server.controlThread, &server.dataThread}) {
            if (*thread != nullptr)
                (*thread)->wait(-1);
        }
        server.dataThread.reset();
        server.controlThread.reset();
        server.controlConnection.reset();
        server.dataConnection.reset();
    }
    // The check as the window's timer runs it, with the window shown.
    void runCheck()
    {
        window->Show();
        window->onCheckConnection(false);
    }
    static bool on(TzLed* led)
    {
        return led != nullptr && led->Lit() && !led->Blinking() && led->LedColor() == TLedColor::Green;
    }
    static bool off(TzLed* led, TLedColor colour)
    {
        return led != nullptr && !led->Lit() && !led->Blinking() && led->LedColor() == colour;
    }
    static size_t handshakes(const zaztest::ZazTestServer& zaz) { return rowsOf(zaz.journal(), "control", 0).size(); }

    std::unique_ptr<TIODConStatus> window;
    std::vector<QVIODServer*> made;
    std::vector<uint32_t> waits;
    std::function<void(uint32_t)> onWait;
    int restores = 0;
    int fetches = 0;
    int resets = 0;
    bool eventPending = false;
    std::vector<TQVString> usernames;
    std::vector<TQVString> logLines;
    std::vector<int32_t> userSwitches;
};

TEST_F(ConnectionSupervisor, ConnectsTheServersThatNeedItAndHidesTheWindow)
{
    zaztest::ZazTestServer first;
    zaztest::ZazTestServer second;
    zaztest::ZazTestServer portal;
    first.start();
    second.start();
    portal.start();
    ASSERT_EQ(first.command("versions a;b"), "ok versions");
    QVIODServer* defaultServer = addServer("Default", first);
    writeServerIni("[IODDataServer1]\nIODServerName=Archiv2\nIODServerIP=127.0.0.1\nIODCtrlPort=" +
                   std::to_string(second.controlPort()) + "\nIODDataPort=" + std::to_string(second.dataPort()) + "\n");
    QVIODServer* configured = AddIODServerFromIni("IODDataServer1");
    ASSERT_NE(configured, nullptr);
    made.push_back(configured);
    QVIODServer* fromPortal = addServer("Portal", portal);
    QuerySlotEvent->wait(0);
    const int heightBefore = window->height();

    runCheck();

    EXPECT_TRUE(defaultServer->bothConnected());
    EXPECT_TRUE(configured->bothConnected());
    EXPECT_FALSE(defaultServer->reconnect);
    EXPECT_FALSE(configured->reconnect);
    for (const char* line : {"Ctrl", "Data"}) {
        EXPECT_TRUE(on(window->FindLed("Default", line))) << line;
        EXPECT_TRUE(on(window->FindLed("Archiv2", line))) << line;
        // Not current, not configured: not connected, yellow.
        EXPECT_TRUE(off(window->FindLed("Portal", line), TLedColor::Yellow)) << line;
    }
    EXPECT_EQ(fromPortal->controlConnection, nullptr);
    EXPECT_TRUE(fromPortal->reconnect);
    EXPECT_EQ(handshakes(portal), 0u);
    // One panel per further server, below the template, the window taller.
    auto* panel = window->findChild<TPanel*>("Archiv2Back");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->y(), 127);
    EXPECT_EQ(window->findChild<QLabel*>("Archiv2Name")->text().toStdString(), "Archiv2 (Bilder Server)");
    EXPECT_EQ(window->findChild<TPanel*>("PortalBack")->y(), 220);
    EXPECT_EQ(window->height(), heightBefore + 2 * 93);
    EXPECT_EQ(window->zColorBtn1->y(), 292 + 2 * 93);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->ConnectionCheckBusy);
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_OBJECT_0);
    EXPECT_GE(restores, 1);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(usernames, (std::vector<TQVString>{"anna", "anna"}));
    // The default user is chosen once, for "Default" only.
    EXPECT_EQ(userSwitches, std::vector<int32_t>{-1});
    EXPECT_EQ(logLines, std::vector<TQVString>{"Benutzerdaten werden geladen..."});
    EXPECT_EQ(debug.count("No need to establish connection: Portal"), 1u);
    EXPECT_EQ(debug.count("FERTIG\n\n"), 1u);

    // The version query the data connection posted after its handshake.
    ASSERT_TRUE(suptest::pumpUntil([&] { return !rowsOf(first.journal(), "control", 8).empty(); }));
    ASSERT_TRUE(suptest::pumpUntil([] {
        QVGuard guard(ServerDataLock.get(), false, true);
        return VersionsReceived;
    }));
    {
        QVGuard guard(ServerDataLock.get(), false, true);
        EXPECT_EQ(ServerVersionList, (std::vector<TQVString>{"a", "b"}));
    }
    EXPECT_GE(controller.count("Updates einlesen ...."), 1u) << ::testing::PrintToString(controller.texts());
}

TEST_F(ConnectionSupervisor, ARefusingServerIsRetriedUntilItListensAgain)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    ASSERT_EQ(zaz.command("listen off").rfind("ok listen off", 0), 0u);
    QVIODServer* server = addServer("Default", zaz);
    int pauses = 0;
    bool blinked = false;
    bool stayedVisible = true;
    std::vector<int> lostAtPause;
    onWait = [&](uint32_t milliseconds) {
        TzLed* control = window->FindLed("Default", "Ctrl");
        if (milliseconds == 100 && control->Blinking() && control->LedColor() == TLedColor::Green)
            blinked = true;
        if (milliseconds != 1000)
            return;
        ++pauses;
        EXPECT_TRUE(off(control, TLedColor::Red));
        EXPECT_TRUE(off(window->FindLed("Default", "Data"), TLedColor::Red));
        stayedVisible = stayedVisible && window->isVisible();
        lostAtPause.push_back(controller.takeLost());
        if (pauses == 2) {
            EXPECT_EQ(zaz.command("listen on").rfind("ok listen on", 0), 0u);
        }
    };

    runCheck();

    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(blinked);
    EXPECT_TRUE(stayedVisible);
    // A notice after each failed attempt (the first pause comes before
    // the supervisor's first; the connection may add its own).
    ASSERT_EQ(lostAtPause.size(), 2u);
    EXPECT_GE(lostAtPause[1], 1);
    EXPECT_GE(controller.takeLost(), 1);
    EXPECT_TRUE(server->bothConnected());
    EXPECT_EQ(handshakes(zaz), 1u);
    EXPECT_FALSE(window->isVisible());
}

// While the server is down the supervisor tries again every second; the
// log says once that it cannot be reached and once that it is back, not
// twice per attempt (a WARN and an ERROR line every second before).
TEST_F(ConnectionSupervisor, AServerDownIsLoggedOnceAndItsReturnOnce)
{
    constexpr int Attempts = 12;
    zaztest::ZazTestServer zaz;
    zaz.start();
    ASSERT_EQ(zaz.command("listen off").rfind("ok listen off", 0), 0u);
    QVIODServer* server = addServer("Default", zaz);
    // What an administrator's log holds: INFO and above.
    devodirtest::LogCapture log{QV_LOG_INFO};
    int pauses = 0;
    onWait = [&](uint32_t milliseconds) {
        // The pause after each failed attempt.
        if (milliseconds == 1000 && ++pauses == Attempts) {
            EXPECT_EQ(zaz.command("listen on").rfind("ok listen on", 0), 0u);
        }
    };

    runCheck();

    ASSERT_EQ(pauses, Attempts);
    EXPECT_TRUE(server->bothConnected());
    const std::string port = std::to_string(zaz.controlPort());
    EXPECT_EQ(log.count("Keine Antwort von 127.0.0.1 Port: " + port), 1u) << log.text();
    EXPECT_EQ(log.count("Image server Default cannot be reached"), 1u) << log.text();
    EXPECT_EQ(log.count("Image server Default connected again"), 1u) << log.text();
    EXPECT_EQ(log.count("Connection refused"), 0u) << log.text();
    EXPECT_EQ(log.count("ZAZ Connect failed"), 0u) << log.text();
}

// A connected server that stops for a while (its connections closed, no
// listener) and comes back: the log says once at WARN that it went and once
// at INFO that it is back, with no error for a server that merely stopped.
TEST_F(ConnectionSupervisor, AConnectedServerThatStopsIsLoggedOnceWhenItGoesAndOnceWhenItReturns)
{
    constexpr int Attempts = 4;
    zaztest::ZazTestServer zaz;
    zaz.start();
    QVIODServer* server = addServer("Default", zaz);
    runCheck();
    ASSERT_TRUE(server->bothConnected());
    ASSERT_NE(window->ConnectionCheckTimer, nullptr);
    window->ConnectionCheckTimer->SetEnabled(false);

    devodirtest::LogCapture log{QV_LOG_INFO};
    ASSERT_EQ(zaz.command("listen off").rfind("ok listen off", 0), 0u);
    ASSERT_EQ(zaz.command("drop * both").rfind("ok dropped", 0), 0u);
    ASSERT_TRUE(suptest::pumpUntil([&] { return server->reconnect.load(); })) << "the loss was not noticed";
    int pauses = 0;
    onWait = [&](uint32_t milliseconds) {
        if (milliseconds == 1000 && ++pauses == Attempts) {
            EXPECT_EQ(zaz.command("listen on").rfind("ok listen on", 0), 0u);
        }
    };
    runCheck();

    ASSERT_TRUE(server->bothConnected());
    // Every network exception writes its fixed warning, and a connection
    // lost in a read makes two (the socket's and the read's), so those are
    // counted apart; so is the line every connect writes.
    const std::string networkException = "NetworkException: Client Disconnected.";
    std::vector<std::string> warnings;
    std::vector<std::string> notices;
    for (const std::string& line : log.lines()) {
        const bool warning = line.find("[WARN ]") != std::string::npos || line.find("[ERROR]") != std::string::npos;
        if (warning && line.find(networkException) == std::string::npos)
            warnings.push_back(line);
        if (line.find("[INFO ]") != std::string::npos && line.find("Connected to ZAZ Server") == std::string::npos)
            notices.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 1u) << log.text();
    EXPECT_NE(warnings[0].find("Image server Default cannot be reached"), std::string::npos) << log.text();
    EXPECT_EQ(log.count("[ERROR]"), 0u) << log.text();
    EXPECT_LE(log.count(networkException), 2u) << log.text();
    ASSERT_EQ(notices.size(), 1u) << log.text();
    EXPECT_NE(notices[0].find("Image server Default connected again"), std::string::npos) << log.text();
}

TEST_F(ConnectionSupervisor, ALostPairIsReplacedAndKeepsWhatWasQueued)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    QVIODServer* server = addServer("Default", zaz);
    runCheck();
    // The test runs each check itself: the shown window's own check, due
    // 300 ms after the show, could replace the lost pair and clear its mark
    // between two looks of the wait below, which then never sees it.
    ASSERT_NE(window->ConnectionCheckTimer, nullptr);
    window->ConnectionCheckTimer->SetEnabled(false);
    ASSERT_TRUE(server->bothConnected());
    ASSERT_TRUE(suptest::pumpUntil([&] { return !rowsOf(zaz.journal(), "control", 8).empty(); }));
    ASSERT_TRUE(suptest::pumpUntil([] {
        QVGuard guard(ServerDataLock.get(), false, true);
        return VersionsReceived;
    }));
    const int oldId = server->controlConnection->clientId();
    std::shared_ptr<QVControlConnection> stopping = server->controlConnection;
    std::weak_ptr<QVControlConnection> oldControl = server->controlConnection;
    std::weak_ptr<QVDataConnection> oldData = server->dataConnection;

    ASSERT_EQ(zaz.command("drop " + std::to_string(oldId) + " data"), "ok dropped 1");
    ASSERT_TRUE(suptest::pumpUntil([&] { return server->reconnect.load(); }));
    // A statement queued on the lost pair once it is stopped, before the new
    // pair exists: the new control connection sends it.
    onWait = [&](uint32_t) {
        if (stopping == nullptr)
            return;
        EXPECT_EQ(server->controlConnection, nullptr);
        stopping->addSQLStatement("INSERT INTO ViewerRisUser (RisUserID, RisUserName) VALUES (77, 'probe')");
        stopping.reset();
    };
    runCheck();

    ASSERT_TRUE(server->bothConnected());
    EXPECT_NE(server->controlConnection->clientId(), oldId);
    EXPECT_TRUE(oldControl.expired());
    EXPECT_TRUE(oldData.expired());
    auto statements = [&] {
        const auto rows = zaz.query("SELECT COUNT(*) FROM ViewerRisUser WHERE RisUserID = 77");
        return rows.empty() ? size_t(0) : size_t(std::stoul(rows[0]));
    };
    ASSERT_TRUE(suptest::pumpUntil([&] { return statements() >= 1; }));
    // A version query of the new connection and one more pass of it: the
    // statement went out once, and no version query followed the first.
    server->controlConnection->requestVersions();
    ASSERT_TRUE(suptest::pumpUntil([&] { return rowsOf(zaz.journal(), "control", 8).size() == 2; }));
    EXPECT_EQ(statements(), 1u);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(usernames.size(), 2u);
    EXPECT_EQ(userSwitches, std::vector<int32_t>{-1});
    EXPECT_EQ(logLines, std::vector<TQVString>{"Benutzerdaten werden geladen..."});
    EXPECT_EQ(controller.count("Updates einlesen ...."), 1u);
}

TEST_F(ConnectionSupervisor, RunsThatStartNothing)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    QVIODServer* server = addServer("Default", zaz);

    // A request while a check runs finds it busy.
    onWait = [&](uint32_t) { window->onCheckConnection(false); };
    runCheck();
    onWait = nullptr;
    EXPECT_TRUE(server->bothConnected());
    EXPECT_GE(debug.count(" --------------------------------------- already in"), 1u);
    EXPECT_EQ(handshakes(zaz), 1u);

    // An outside event waits: the timer runs the idle handler.
    eventPending = true;
    window->CheckConnection();
    ASSERT_NE(window->ConnectionCheckTimer, nullptr);
    EXPECT_TRUE(window->ConnectionCheckTimer->Enabled());
    EXPECT_EQ(window->ConnectionCheckTimer->Interval(), 300u);
    const size_t runs = debug.count("onCheckConnection called\n");
    window->ConnectionCheckTimer->OnTimer();
    EXPECT_EQ(debug.count("onCheckConnection called\n"), runs);
    eventPending = false;
    window->CheckConnection();
    window->ConnectionCheckTimer->OnTimer();
    EXPECT_EQ(debug.count("onCheckConnection called\n"), runs + 1);
    EXPECT_FALSE(window->ConnectionCheckTimer->Enabled());
}

TEST_F(ConnectionSupervisor, WithoutTheDatabaseTheFirstServerGetsUnstartedConnectionsOnce)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    QVIODServer* server = addServer("Default", zaz);
    NoDatabase = true;
    runCheck();
    ASSERT_NE(server->controlConnection, nullptr);
    ASSERT_NE(server->dataConnection, nullptr);
    EXPECT_EQ(server->controlThread, nullptr);
    EXPECT_EQ(server->dataThread, nullptr);
    EXPECT_FALSE(server->controlConnection->isConnected());
    EXPECT_EQ(server->dataConnection->controlConnection(), server->controlConnection);
    EXPECT_FALSE(server->reconnect);
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->ConnectionCheckBusy);
    QVControlConnection* made = server->controlConnection.get();
    runCheck();
    EXPECT_EQ(server->controlConnection.get(), made);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(handshakes(zaz), 0u);
}

TEST_F(ConnectionSupervisor, GoingOfflineInsideARetryEndsTheCheckThere)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    ASSERT_EQ(zaz.command("listen off").rfind("ok listen off", 0), 0u);
    QVIODServer* server = addServer("Default", zaz);
    QVIODServer* later = addServer("Zweit", zaz);
    later->configured = true;
    onWait = [&](uint32_t milliseconds) {
        if (milliseconds == 1000)
            NoDatabase = true;
    };
    runCheck();
    // The check left at that wait: the failed pair stays as it was, nothing
    // was asked again, the later server untouched, the window still shown.
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 1000u), 1);
    EXPECT_NE(server->controlConnection, nullptr);
    EXPECT_TRUE(server->reconnect);
    EXPECT_EQ(later->controlConnection, nullptr);
    EXPECT_TRUE(window->ConnectionCheckBusy);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GE(std::count(waits.begin(), waits.end(), 100u), 1);
}

TEST_F(ConnectionSupervisor, EndingTheProgramClosesTheControllerWindow)
{
    window->zColorBtn2Click();
    controller.takeLost();
    EXPECT_EQ(controller.closes, 1);
}

} // namespace
