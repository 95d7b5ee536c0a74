// The server-held settings files fetched from the real test server, and a
// fetch whose data connection the supervisor replaces while it waits.

#include "SupervisorTestSupport.h"

#include "GlobalMemory.h"
#include "IODConnectionSupport.h"
#include "SettingsFetch.h"

#include <cstring>
#include <memory>

namespace {

using iodlive::rowsOf;

const char* const SettingsFiles[] = {"RAZUzoruv.ini", "IODOverlay.ini", "IODHL7Template.ini",
                                     "IODReportedHL7Template.ini"};

class SettingsFetchLive : public suptest::ServerFixture
{
protected:
    SettingsFetchLive()
    {
        iodlive::resetGlobals();
        NoDatabase = false;
        AutoLoadTestImages = false;
        calls.ReadClientSettings = [] {};
        calls.ReadOverlayLayouts = [](const TQVString&) {};
        calls.AddConnectionLog = [](const TQVString&) {};
        calls.RefreshMenuBand = [](int32_t) {};
        calls.RefillToolTrees = [] {};
        calls.QueryOtherServers = [] {};
        calls.LoadTestImages = [] {};
        for (const char* name : SettingsFiles)
            devodirtest::writeFile(config.file(name), std::string("old ") + name);
    }
    ~SettingsFetchLive() override { iodlive::restoreStartingStates(); }

    SettingsFetchCalls calls;
};

TEST_F(SettingsFetchLive, TheFourFilesComeByteForByteInTheirOrder)
{
    for (const bool withTemplate : {true, false}) {
        SCOPED_TRACE(withTemplate);
        zaztest::ZazTestServer zaz;
        const std::string contents[] = {std::string("[Misc]\r\nScrollBorder=12\r\n\0\xE4\xFF", 28),
                                        "[CT]\r\nCols=4\r\n", "MSH|^~\\&|", "ORU|\xE4"};
        for (size_t i = 0; i < 4; ++i)
            devodirtest::writeFile((zaz.config() / SettingsFiles[i]).string(), contents[i]);
        if (!withTemplate)
            std::filesystem::remove(zaz.config() / "IODHL7Template.ini");
        devodirtest::writeFile(config.file("IODHL7Template.ini"), "old IODHL7Template.ini");
        zaz.start();
        iodlive::Pair pair(zaz.controlPort(), zaz.dataPort());
        ASSERT_TRUE(pair.start());
        QVIODServer& server = *addRecord("Default");
        server.reconnect = false;
        server.controlConnection = pair.control;
        server.dataConnection = pair.data;

        FetchServerSettingsFiles(calls);

        for (size_t i = 0; i < 4; ++i) {
            const std::string expected =
                i == 2 && !withTemplate ? std::string("old IODHL7Template.ini") : contents[i];
            EXPECT_EQ(devodirtest::readFile(config.file(SettingsFiles[i])), expected) << SettingsFiles[i];
        }
        std::vector<std::string> requested;
        for (const auto& row : rowsOf(zaz.journal(), "control", 1))
            requested.push_back(row.text);
        EXPECT_EQ(requested, (std::vector<std::string>{SettingsFiles[0], SettingsFiles[1], SettingsFiles[2],
                                                       SettingsFiles[3]}));
        pair.stop();
        clearTable();
    }
}

// A data connection that never has the file; the test's hook replaces the
// record's pair with one that has it while the fetch waits.
class EmptyData : public QVDataConnection
{
public:
    bool isConnected() override { return true; }
    HGLOBAL getFile(const TQVString&, bool) override { return nullptr; }
};

class FileData : public QVDataConnection
{
public:
    bool isConnected() override { return true; }
    HGLOBAL getFile(const TQVString& fileId, bool take) override
    {
        if (!take)
            return reinterpret_cast<HGLOBAL>(intptr_t(0x1000));
        const std::string content = "new " + fileId;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, content.size());
        std::memcpy(GlobalLock(block), content.data(), content.size());
        GlobalUnlock(block);
        return block;
    }
};

TEST_F(SettingsFetchLive, AReplacedDataConnectionIsReadFromTheNextTurn)
{
    QVIODServer& server = *addRecord("Default");
    server.reconnect = false;
    auto control = std::make_shared<QVControlConnection>();
    auto oldData = std::make_shared<EmptyData>();
    std::weak_ptr<QVDataConnection> watchOld = oldData;
    server.controlConnection = control;
    server.dataConnection = oldData;
    oldData.reset();
    int turns = 0;
    calls.ProcessMessages = [&] {
        // The supervisor replaces the pair inside the wait: the old object
        // goes at once.
        if (++turns == 2) {
            SetIODServerConnections(&server, control, std::make_shared<FileData>());
            EXPECT_TRUE(watchOld.expired());
        }
    };
    FetchServerSettingsFiles(calls);
    EXPECT_EQ(turns, 2);
    for (const char* name : SettingsFiles)
        EXPECT_EQ(devodirtest::readFile(config.file(name)), std::string("new ") + name);

    // A record left without a data connection ends the file as not come.
    devodirtest::writeFile(config.file("RAZUzoruv.ini"), "old");
    SetIODServerConnections(&server, control, std::make_shared<EmptyData>());
    calls.ProcessMessages = [&] { SetIODServerConnections(&server, control, nullptr); };
    FetchServerSettingsFiles(calls);
    EXPECT_EQ(devodirtest::readFile(config.file("RAZUzoruv.ini")), "old");
}


// A data connection lost while a file is awaited answers nothing more; the
// supervisor that would replace it may be the caller of the fetch, so the
// fetch ends at once and the local copies stay.

TEST_F(SettingsFetchLive, AConnectionLostDuringTheFetchEndsItWithTheLocalCopies)
{
    QVIODServer& server = *addRecord("Default");
    server.reconnect = false;
    auto control = std::make_shared<QVControlConnection>();
    SetIODServerConnections(&server, control, std::make_shared<iodlive::LostDataConnection>(&server.reconnect));
    for (const char* name : SettingsFiles)
        devodirtest::writeFile(config.file(name), "old");
    int turns = 0;
    calls.ProcessMessages = [&] {
        // The receive loop fails while the fetch waits, and nothing replaces
        // the pair (the supervisor is busy with the check that fetches).
        if (++turns == 2)
            server.reconnect = true;
        if (turns >= 10) {
            ADD_FAILURE() << "the fetch waits for a lost connection";
            SetIODServerConnections(&server, control, nullptr);
        }
    };
    FetchServerSettingsFiles(calls);
    EXPECT_EQ(turns, 2);
    for (const char* name : SettingsFiles)
        EXPECT_EQ(devodirtest::readFile(config.file(name)), "old") << name;
}

} // namespace
