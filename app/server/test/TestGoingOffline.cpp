// "Offline arbeiten": the program works without the server for the rest of
// the run: cached tools and presets, one unconnected "Default" server, the
// downloads page; a check waiting on a server ends at its next wait.

#include "SupervisorTestSupport.h"

#include "IODConnectionSupport.h"
#include "IODServerSources.h"
#include "ServerUserCalls.h"
#include "TIODConStatus.h"

#include <dcmtk/dcmdata/dctk.h>

#include <filesystem>

namespace {

using iodlive::rowsOf;

// Each test drives a real status window whose hooks are replaced: some do nothing, others append
// their name to steps, so a test can compare the order of the calls with a literal list. The
// destructor ends the threads of the servers a test registered in stopLater before it drops the
// window.
class GoingOffline : public suptest::ServerFixture
{
protected:
    GoingOffline()
    {
        iodlive::resetGlobals();
        NoDatabase = false;
        UseDatabase = true;
        FavouriteToolsAsked = false;
        CWPresetsAsked = false;
        window = std::make_unique<TIODConStatus>(nullptr);
        TIODConStatus& w = *window;
        // The test's onWait runs first and sees the length the window asked for, which lets a test
        // act in the middle of one particular wait. The length is otherwise ignored: three message
        // rounds with 2 ms pauses stand in for it, so a wait of 1000 ms takes about 6 ms.
        w.WaitProcessingMessages = [this](uint32_t milliseconds) {
            if (onWait)
                onWait(milliseconds);
            for (int i = 0; i < 3; ++i) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        w.RestoreApplication = [] {};
        w.ResetRequestedFlags = [] {};
        w.SendUsername = [](const TQVString&) {};
        w.AddConnectionLog = [](const TQVString&) {};
        w.SetCurrentUser = [](int32_t) {};
        w.FetchServerSettings = [this] { steps.push_back("FetchServerSettings"); };
        w.ClearAllViewports = [this] { steps.push_back("ClearAllViewports"); };
        w.ReadClientSettings = [this] { steps.push_back("ReadClientSettings"); };
        w.ShowDownloadsTab = [this] { steps.push_back("ShowDownloadsTab"); };
        w.OpenDownloadsPage = [this] { steps.push_back("OpenDownloadsPage"); };
        // The marker comes back from Patient ID (0010,0020), the element writeCached fills, so a
        // step such as "tool t10" tells which file the row was read from.
        w.AddFavouriteToolRow = [this](IQVDataset* row) {
            steps.push_back("tool " + row->getElementValue(QVTagAddress(0x0010, 0x0020, 0)));
        };
        w.AddCWPresetRow = [this](IQVDataset* row) {
            steps.push_back("preset " + row->getElementValue(QVTagAddress(0x0010, 0x0020, 0)));
        };
    }
    ~GoingOffline() override
    {
        // Both connections are asked to stop before either thread is waited for, because a thread
        // blocked in its read would otherwise keep the wait going. Connections and threads may be
        // null here, for instance on a server that going offline cut short.
        for (QVIODServer* server : stopLater) {
            for (IQVThread* object : std::initializer_list<IQVThread*>{server->controlConnection.get(),
                                                                        server->dataConnection.get()}) {
                if (object != nullptr)
                    object->requestStop();
            }
            for (auto* thread : {&server->controlThread, &server->dataThread}) {
                if (*thread != nullptr)
                    (*thread)->wait(-1);
            }
            // The thread objects are released only after both waits have returned.
            server->dataThread.reset();
            server->controlThread.reset();
        }
        // The window goes first and explicitly: its hooks capture this fixture and use onWait and
        // steps, which are declared after window and would otherwise be destroyed before it.
        window.reset();
        FavouriteToolsAsked = false;
        CWPresetsAsked = false;
        iodlive::restoreStartingStates();
    }

    // A dataset file without meta information, as the cache keeps them.
    void writeCached(const std::string& folder, const std::string& name, const char* marker)
    {
        // The cache is looked up below the temporary directory; tempEnv points TMPDIR at temp, so
        // these files land where the window searches and the user's own cache stays out of the
        // test.
        const std::filesystem::path path = std::filesystem::path(temp.path()) / "Devodir" / "Cache" / folder;
        std::filesystem::create_directories(path);
        DcmDataset dataset;
        dataset.putAndInsertString(DCM_PatientID, marker);
        // A row as the server sends it, more than a preamble long.
        dataset.putAndInsertString(DCM_StudyDescription, "Lieblingswerkzeug des Benutzers, zwischengespeichert");
        dataset.putAndInsertString(DCM_SeriesDescription, "Fensterwerte und Werkzeuge aus der letzten Sitzung");
        dataset.putAndInsertString(DCM_InstitutionName, "Radiologie am Markt");
        ASSERT_TRUE(dataset.saveFile((path / name).c_str(), EXS_LittleEndianExplicit).good());
    }
    // Writes plain text under a cache file's name. Used after writeCached with the same name, it
    // replaces the good dataset.
    void writeBroken(const std::string& folder, const std::string& name)
    {
        const std::filesystem::path path = std::filesystem::path(temp.path()) / "Devodir" / "Cache" / folder;
        std::filesystem::create_directories(path);
        devodirtest::writeFile((path / name).string(), "kein DICOM");
    }
    // Checks the state that going offline must leave: one record without host or ports. Both
    // connection objects exist, so code can ask them for their state, but there are no threads
    // behind them. A failed ASSERT leaves only this helper and the calling test goes on.
    void expectOneUnconnectedDefault()
    {
        const std::vector<QVIODServer*> servers = ListIODServers();
        ASSERT_EQ(servers.size(), 1u);
        QVIODServer* server = servers.front();
        EXPECT_EQ(server->name, "Default");
        EXPECT_EQ(server->host, "");
        EXPECT_EQ(server->controlPort, 0);
        EXPECT_EQ(server->dataPort, 0);
        ASSERT_NE(server->controlConnection, nullptr);
        ASSERT_NE(server->dataConnection, nullptr);
        EXPECT_FALSE(server->controlConnection->isConnected());
        EXPECT_EQ(server->controlThread, nullptr);
        EXPECT_EQ(server->dataThread, nullptr);
        EXPECT_FALSE(server->reconnect);
        EXPECT_EQ(CurrentDataServerName, "Default");
    }

    // Declared before tempEnv, which takes its path, and so also destroyed after the environment
    // variable has been put back.
    devodirtest::TempFolder temp{"devodir-offline"};
    devodirtest::ScopedEnv tempEnv{"TMPDIR", temp.path()};
    std::unique_ptr<TIODConStatus> window;
    // Empty unless a test sets it; the wait hook then skips it.
    std::function<void(uint32_t)> onWait;
    std::vector<std::string> steps;
    // Servers whose threads a test may have started. The pointers do not own them; the destructor
    // only stops the connections and joins the threads.
    std::vector<QVIODServer*> stopLater;
};

TEST_F(GoingOffline, WithoutCacheFoldersTheProgramSwitchesToOneUnconnectedDefault)
{
    // Two records and a current server other than "Default" make sure that the switch replaces
    // both the table and the current name.
    QVIODServer* old = addRecord("Default");
    old->host = "10.0.0.1";
    addRecord("Archiv2");
    CurrentDataServerName = "Archiv2";
    window->Show();
    window->OnShow = nullptr;

    window->zColorBtn1Click();

    EXPECT_TRUE(NoDatabase);
    EXPECT_FALSE(UseDatabase); // the hub starts no check on a later 3391
    expectOneUnconnectedDefault();
    // The new "Default" is another object than the old one of the same name. The old record must
    // stay readable, since code may still hold a pointer to it.
    EXPECT_NE(ListIODServers().front(), old);
    EXPECT_EQ(old->name, "Default"); // left allocated
    // No cache folder was written, so no tool or preset step may appear between these. The
    // viewports are cleared first and the downloads page opens last, after its tab is shown and
    // the settings are read.
    EXPECT_EQ(steps, (std::vector<std::string>{"ClearAllViewports", "ShowDownloadsTab", "FetchServerSettings",
                                               "ReadClientSettings", "OpenDownloadsPage"}));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(GoingOffline, CachedToolsAndPresetsAreReadInNaturalOrderUntilOneFails)
{
    struct Case
    {
        const char* name;
        bool brokenTool;
        bool toolsAsked;
        bool presetsAsked;
        std::vector<std::string> handed;
    };
    // Natural order puts tool_2 before tool_10, where a plain string comparison would give 0, 1,
    // 10, 2. With tool_1 broken, t0 is handed over, reading stops at the failure and t2 and t10
    // are left out, but the presets are still read. An "asked" flag that is already set skips its
    // own group only.
    const std::vector<Case> cases = {
        {"all", false, false, false, {"tool t0", "tool t1", "tool t2", "tool t10", "preset p0"}},
        {"broken tool_1", true, false, false, {"tool t0", "preset p0"}},
        {"tools asked", false, true, false, {"preset p0"}},
        {"presets asked", false, false, true, {"tool t0", "tool t1", "tool t2", "tool t10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from its own files, with nothing left from the case before.
        std::filesystem::remove_all(std::filesystem::path(temp.path()) / "Devodir");
        // The files are written out of order, so the expected order can only come from the reading
        // side.
        for (const auto& [file, marker] : std::vector<std::pair<std::string, const char*>>{
                 {"tool_10.dcm", "t10"}, {"tool_2.dcm", "t2"}, {"tool_0.dcm", "t0"}, {"tool_1.dcm", "t1"}})
            writeCached("Tools", file, marker);
        if (c.brokenTool)
            writeBroken("Tools", "tool_1.dcm");
        // A readable dataset under a name that is no tool's. Were it picked up, "tool x" would
        // appear in the list.
        writeCached("Tools", "notes.txt", "x");
        writeCached("CWPresets", "cw_0.dcm", "p0");
        FavouriteToolsAsked = c.toolsAsked;
        CWPresetsAsked = c.presetsAsked;
        NoDatabase = false;
        UseDatabase = true;
        steps.clear();
        devodirtest::LogCapture log{QV_LOG_ERROR};

        window->zColorBtn1Click();

        std::vector<std::string> handed;
        // rfind with position 0 is a prefix test; it drops the other steps of the switch, which
        // are not the subject here.
        for (const std::string& step : steps)
            if (step.rfind("tool ", 0) == 0 || step.rfind("preset ", 0) == 0)
                handed.push_back(step);
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(log.text().find("Read tool dataset failed: ") != std::string::npos, c.brokenTool) << log.text();
        expectOneUnconnectedDefault();
    }
}

TEST_F(GoingOffline, PressedWhileACheckWaitsEndsTheCheckAndNothingConnectsLater)
{
    zaztest::ZazTestServer refusing;
    zaztest::ZazTestServer second;
    refusing.start();
    second.start();
    // A further server that is connected before going offline.
    writeServerIni("[IODDataServer1]\nIODServerName=Archiv2\nIODServerIP=127.0.0.1\nIODCtrlPort=" +
                   std::to_string(second.controlPort()) + "\nIODDataPort=" + std::to_string(second.dataPort()) + "\n");
    QVIODServer* archive = AddIODServerFromIni("IODDataServer1");
    ASSERT_NE(archive, nullptr);
    stopLater.push_back(archive);
    window->Show();
    window->onCheckConnection(false);
    ASSERT_TRUE(archive->bothConnected());

    // The server was started first so that its ports are known; now it stops listening and
    // connects to them are refused.
    ASSERT_EQ(refusing.command("listen off").rfind("ok listen off", 0), 0u);
    QVIODServer* server = addRecord("Default");
    server->host = "127.0.0.1";
    server->controlPort = refusing.controlPort();
    server->dataPort = refusing.dataPort();
    stopLater.push_back(server);
    bool pressed = false;
    onWait = [&](uint32_t milliseconds) {
        // The length of 1000 ms picks the wait at which the button is pressed, and the flag keeps
        // a second such wait from pressing it again.
        if (milliseconds == 1000 && !pressed) {
            pressed = true;
            window->zColorBtn1Click();
        }
    };
    window->Show();
    window->onCheckConnection(false);

    EXPECT_TRUE(pressed);
    // The check left at that wait: the table stays as going offline made it.
    expectOneUnconnectedDefault();
    EXPECT_TRUE(window->ConnectionCheckBusy);
    // The further server's connections end; nothing connects any more.
    EXPECT_TRUE(suptest::pumpUntil([&] { return second.command("clients") == "ok"; })) << second.command("clients");
    // From here on a connect would succeed and show in the journal. Without this the count of 0
    // below would hold even if something still tried.
    ASSERT_EQ(refusing.command("listen on").rfind("ok listen on", 0), 0u);
    window->onCheckConnection(false);
    // Pumps messages for about 200 ms, time for a late connect to show itself.
    for (int i = 0; i < 20; ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(rowsOf(refusing.journal(), "control", 0).size(), 0u);
    // The one hello is that of the first check, before going offline; a reconnect would make it
    // two.
    EXPECT_EQ(rowsOf(second.journal(), "control", 0).size(), 1u);
}

} // namespace
