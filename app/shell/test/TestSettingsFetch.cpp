/*
 * Checks how FetchServerSettingsFiles brings four settings files from the default server into the
 * local configuration folder and puts them to use. Fake connections answer from a script per file,
 * so arrival after some polls, refusal and endless waiting can be played without a network. The
 * callbacks of SettingsFetchCalls write each step into one log, and the tests compare that log,
 * the recorded requests and the files on disk. The scripts have to be set before the fetch starts.
 * The globals it reads, such as StopFlag, NoDatabase and MonitorCount, are set anew for each test.
 */
#include "DevodirTestSupport.h"
#include "ControllerGlobals.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"
#include "SettingsFetch.h"
#include "SettingsGlobals.h"
#include "TestSettingsSupport.h"

#include "GlobalMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// What the fake server does for one file.
struct FileScript
{
    int pendingPolls = 0;          // answers "not arrived" this often first
    std::string content;           // delivered when marker is null
    intptr_t marker = 0;           // -1 or -4: the file will not come
    bool never = false;            // never arrives
};

// Is connected at once and ignores the request for a file, because the data connection answers
// from its scripts whether or not a file was asked for.
class FakeControlConnection : public QVControlConnection
{
public:
    bool isConnected() override { return true; }
    void addFile(const TQVString&) override {}
};

// Plays both uses of getFile: a look, which tells whether the file has arrived, and a take, which
// hands over its block. Null means not arrived yet.
class FakeDataConnection : public QVDataConnection
{
public:
    bool isConnected() override { return true; }

    HGLOBAL getFile(const TQVString& fileId, bool take) override
    {
        // Recorded before anything is decided, so looks without a result are counted too.
        requests.push_back(fileId + (take ? " take" : ""));
        auto found = scripts.find(fileId);
        if (found == scripts.end())
            return nullptr;
        FileScript& script = found->second;
        if (script.never)
            return nullptr;
        // Only looks use up the pending polls. With pendingPolls at 2, two looks return null and
        // the third finds the file.
        if (!take && script.pendingPolls > 0) {
            --script.pendingPolls;
            return nullptr;
        }
        // The marker is returned in place of a block, to a look as well as to a take. It is no
        // memory, so the caller has to recognise it before locking or freeing anything.
        if (script.marker != 0)
            return reinterpret_cast<HGLOBAL>(script.marker);
        // A look gets a pointer that is merely not null; it must not be locked, read or freed.
        if (!take)
            return m_peek;
        // Each take copies the content into a new block that passes to the caller. The script
        // keeps its text, so a test can compare it with the written file.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, script.content.size());
        std::memcpy(GlobalLock(block), script.content.data(), script.content.size());
        GlobalUnlock(block);
        return block;
    }

    std::map<TQVString, FileScript> scripts;
    std::vector<TQVString> requests;

private:
    // Stands for the arrived block when it is only looked at.
    GlobalMemoryBlock* const m_peek = reinterpret_cast<GlobalMemoryBlock*>(0x1000);
};

// Registers a default server made of the two fakes and fills the configuration folder with old
// copies, so a replaced file can be told from one left alone.
class SettingsFetch : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSettingsTestApplication();
        CreateServerGlobals();
        StopFlag.store(false);
        NoDatabase = false;
        AutoLoadTestImages = false;
        // As after the start-up's first reading; the tests of a process that
        // has not read them yet set it back.
        savedClientSettingsRead = ClientSettingsRead;
        ClientSettingsRead = true;
        // Two monitors make two calls of RefreshMenuBand, for 0 and 1.
        MonitorCount = 2;
        server.name = "Default";
        // The fakes are members of the fixture, so the shared pointers must not delete them.
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        AddIODServer(&server);

        // Logs what the file holds at the moment of the call, which shows that the new copy was
        // written before the settings are read.
        calls.ReadClientSettings = [this] {
            log.push_back("ReadClientSettings " + readFile(config.file("RAZUzoruv.ini")));
        };
        calls.ReadOverlayLayouts = [this](const TQVString& path) { log.push_back("ReadOverlayLayouts " + path); };
        calls.AddConnectionLog = [this](const TQVString& text) { log.push_back("AddConnectionLog " + text); };
        calls.RefreshMenuBand = [this](int32_t monitor) { log.push_back("RefreshMenuBand " + std::to_string(monitor)); };
        calls.RefillToolTrees = [this] { log.push_back("RefillToolTrees"); };
        calls.QueryOtherServers = [this] { log.push_back("QueryOtherServers"); };
        calls.LoadTestImages = [this] { log.push_back("LoadTestImages"); };

        for (const char* name : {"RAZUzoruv.ini", "IODOverlay.ini", "IODHL7Template.ini", "IODReportedHL7Template.ini"})
            writeFile(config.file(name), std::string("old ") + name);
    }

    void TearDown() override
    {
        // The server list holds the address of a member, so the entry has to go before the fixture
        // is destroyed.
        RemoveIODServer("Default");
        StopFlag.store(false);
        MonitorCount = 0;
        ClientSettingsRead = savedClientSettingsRead;
    }

    void DeliverAll()
    {
        // The length of 28 is 8 bytes for the section line, 17 for the value line and 3 for the
        // zero, 0xE4 and 0xFF. These last three show that the file is written byte for byte and
        // not as text.
        data.scripts["RAZUzoruv.ini"] = {2, std::string("[Misc]\r\nScrollBorder=12\r\n\0\xE4\xFF", 28), 0, false};
        data.scripts["IODOverlay.ini"] = {0, "[CT]\r\nCols=4\r\n", 0, false};
        data.scripts["IODHL7Template.ini"] = {1, "MSH|^~\\&|", 0, false};
        // An empty file that did arrive is not a refusal: it replaces the old copy with an empty
        // one.
        data.scripts["IODReportedHL7Template.ini"] = {0, "", 0, false};
    }

    // Sorted because the directory iterator gives no fixed order. The list also reveals helper
    // files that a fetch might leave beside the four.
    std::vector<std::string> LeftOverFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(config.path())))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool savedClientSettingsRead = false;
    // The folder comes before configFolder, whose initialiser uses its path, and the fakes come
    // before the server that points at them.
    SettingsTempFolder config;
    ScopedConfigFolder configFolder{config.path()};
    FakeControlConnection control;
    FakeDataConnection data;
    QVIODServer server;
    SettingsFetchCalls calls;
    std::vector<std::string> log;
};

TEST_F(SettingsFetch, DeliveredFilesReplaceTheLocalCopiesAndArePutToUse)
{
    DeliverAll();
    AutoLoadTestImages = true;

    FetchServerSettingsFiles(calls);

    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), data.scripts["RAZUzoruv.ini"].content);
    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), "[CT]\r\nCols=4\r\n");
    EXPECT_EQ(readFile(config.file("IODHL7Template.ini")), "MSH|^~\\&|");
    EXPECT_EQ(readFile(config.file("IODReportedHL7Template.ini")), "");
    const std::vector<std::string> expected{
        "AddConnectionLog Client Einstellungen ...",
        "ReadClientSettings " + data.scripts["RAZUzoruv.ini"].content,
        "AddConnectionLog Overlay Einstellungen ...",
        "ReadOverlayLayouts " + config.file("IODOverlay.ini"),
        "AddConnectionLog Templates ...",
        "AddConnectionLog Templates 2 ...",
        "RefreshMenuBand 0",
        "RefreshMenuBand 1",
        "RefillToolTrees",
        "QueryOtherServers",
        "LoadTestImages",
    };
    EXPECT_EQ(log, expected);
    // Each file needs one look more than its pending polls and then one take: three looks for 2,
    // two for 1 and one for 0. A file is finished before the next one is looked at.
    EXPECT_EQ(data.requests, (std::vector<TQVString>{
                                 "RAZUzoruv.ini", "RAZUzoruv.ini", "RAZUzoruv.ini", "RAZUzoruv.ini take",
                                 "IODOverlay.ini", "IODOverlay.ini take", "IODHL7Template.ini",
                                 "IODHL7Template.ini", "IODHL7Template.ini take", "IODReportedHL7Template.ini",
                                 "IODReportedHL7Template.ini take"}));
    EXPECT_EQ(LeftOverFiles(), (std::vector<std::string>{"IODHL7Template.ini", "IODOverlay.ini",
                                                         "IODReportedHL7Template.ini", "RAZUzoruv.ini"}));
}

// Runs each of its tests once per marker, as both have to be treated alike.
class SettingsFetchRefused : public SettingsFetch, public testing::WithParamInterface<intptr_t>
{
};

TEST_P(SettingsFetchRefused, KeepsThePreviousLocalFile)
{
    DeliverAll();
    // One refusal comes after a pending poll and the other at the first look, so both ways into
    // the marker are covered.
    data.scripts["RAZUzoruv.ini"] = {1, "", GetParam(), false};
    data.scripts["IODHL7Template.ini"] = {0, "", GetParam(), false};

    FetchServerSettingsFiles(calls);

    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), "old RAZUzoruv.ini");
    EXPECT_EQ(readFile(config.file("IODHL7Template.ini")), "old IODHL7Template.ini");
    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), "[CT]\r\nCols=4\r\n");
    // Refused files leave no line in the log, while the other two and the closing steps run as
    // usual. LoadTestImages is absent because AutoLoadTestImages is off.
    const std::vector<std::string> expected{
        "AddConnectionLog Overlay Einstellungen ...",
        "ReadOverlayLayouts " + config.file("IODOverlay.ini"),
        "AddConnectionLog Templates 2 ...",
        "RefreshMenuBand 0",
        "RefreshMenuBand 1",
        "RefillToolTrees",
        "QueryOtherServers",
    };
    EXPECT_EQ(log, expected);
}

TEST_P(SettingsFetchRefused, AnOverlayLayoutTheServerLacksIsReadFromTheLocalCopy)
{
    DeliverAll();
    data.scripts["IODOverlay.ini"] = {1, "", GetParam(), false};

    FetchServerSettingsFiles(calls);

    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), "old IODOverlay.ini");
    // The layouts are read once, from the old copy, and the line that reports an arrived file
    // stays away.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ReadOverlayLayouts " + config.file("IODOverlay.ini")), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "AddConnectionLog Overlay Einstellungen ..."), 0);
}

// A refusal must not create an empty file where there was none.
TEST_P(SettingsFetchRefused, AMissingLocalFileStaysMissing)
{
    std::filesystem::remove(std::string(config.file("RAZUzoruv.ini")));
    DeliverAll();
    data.scripts["RAZUzoruv.ini"] = {0, "", GetParam(), false};
    FetchServerSettingsFiles(calls);
    EXPECT_FALSE(std::filesystem::exists(std::string(config.file("RAZUzoruv.ini"))));
}

TEST_P(SettingsFetchRefused, ClientSettingsNotReadYetAreReadFromTheLocalFileOnce)
{
    ClientSettingsRead = false;
    DeliverAll();
    data.scripts["RAZUzoruv.ini"] = {1, "", GetParam(), false};
    FetchServerSettingsFiles(calls);
    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), "old RAZUzoruv.ini");
    ASSERT_FALSE(log.empty());
    // The local reading comes before the other steps of the fetch, so these already find the
    // client settings in place.
    EXPECT_EQ(log.front(), "ReadClientSettings old RAZUzoruv.ini");
    EXPECT_EQ(std::count(log.begin(), log.end(), "ReadClientSettings old RAZUzoruv.ini"), 1);
}

TEST_F(SettingsFetch, ClientSettingsNotReadYetAreReadOnceWhenTheServersCopyArrives)
{
    ClientSettingsRead = false;
    DeliverAll();
    FetchServerSettingsFiles(calls);
    // The entries carry the file's content after the name of the call, so they are counted by
    // their beginning. Two would mean that the old copy had been read before the server's.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("ReadClientSettings ", 0) == 0; }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Answers, SettingsFetchRefused, testing::Values(intptr_t{-1}, intptr_t{-4}));

TEST_F(SettingsFetch, WithoutADefaultServerNothingHappens)
{
    DeliverAll();
    RemoveIODServer("Default");
    FetchServerSettingsFiles(calls);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(data.requests.empty());
    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), "old RAZUzoruv.ini");
}

// Even the local overlay layouts are not read here, unlike in the run without a database.
TEST_F(SettingsFetch, AServerWithoutItsDataConnectionIsLeftAlone)
{
    DeliverAll();
    server.dataConnection = nullptr;
    FetchServerSettingsFiles(calls);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), "old IODOverlay.ini");
}

// The server is registered and connected, yet nothing is requested from it, and the menus and tool
// trees are not refreshed either.
TEST_F(SettingsFetch, WithoutTheDatabaseOnlyTheLocalOverlayIsReadAgain)
{
    DeliverAll();
    NoDatabase = true;
    FetchServerSettingsFiles(calls);
    EXPECT_EQ(log, (std::vector<std::string>{"ReadOverlayLayouts " + config.file("IODOverlay.ini")}));
    EXPECT_TRUE(data.requests.empty());
    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), "old RAZUzoruv.ini");
    NoDatabase = false;
}

TEST_F(SettingsFetch, StopFlagEndsTheWaitAndTheRestStillRuns)
{
    DeliverAll();
    data.scripts["IODOverlay.ini"].never = true;
    int polls = 0;
    // Runs at the turns of the wait. The log expects RAZUzoruv.ini to be complete, so the third
    // turn has to fall into the wait for IODOverlay.ini, which would otherwise not end.
    calls.ProcessMessages = [&] {
        if (++polls == 3)
            StopFlag.store(true);
    };
    MonitorCount = 1;

    FetchServerSettingsFiles(calls);

    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), "old IODOverlay.ini");
    EXPECT_EQ(readFile(config.file("IODHL7Template.ini")), "old IODHL7Template.ini");
    // After the stop neither the local layouts nor the templates are handled, but the menu band,
    // the tool trees and the other servers still get their turn.
    const std::vector<std::string> expected{
        "AddConnectionLog Client Einstellungen ...",
        "ReadClientSettings " + data.scripts["RAZUzoruv.ini"].content,
        "RefreshMenuBand 0",
        "RefillToolTrees",
        "QueryOtherServers",
    };
    EXPECT_EQ(log, expected);
}

// A file that cannot be written is neither logged as come nor read; only the
// overlay layouts are read from where they stand (the user's copy, or the
// program's where the user has none), or no image would show its texts.
TEST_F(SettingsFetch, AFileThatCannotBeWrittenIsNeitherLoggedNorReadButTheLayoutsStay)
{
    DeliverAll();
    const TQVString missing = config.path() + "missing";
    // Points the configuration at a folder that does not exist, so each write fails. It is
    // destroyed at the end of the test, before the fixture's own setting.
    ScopedConfigFolder elsewhere(missing);
    FetchServerSettingsFiles(calls);
    EXPECT_EQ(log, (std::vector<std::string>{"ReadOverlayLayouts " + missing + "/IODOverlay.ini", "RefreshMenuBand 0",
                                             "RefreshMenuBand 1", "RefillToolTrees", "QueryOtherServers"}));
    // The fetch must not create the missing folder on its own.
    EXPECT_FALSE(std::filesystem::exists(std::string(missing)));
}

} // namespace
