// Server records from RAZUzoruv.ini sections and from portal addresses, the
// lookups' connection notices, and the pair that other threads read while
// the GUI thread replaces it.

#include "SupervisorTestSupport.h"

#include "ConnectionLogCalls.h"
#include "IODServerSources.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

using suptest::ServerFixture;

// Adds nothing to ServerFixture; it only gives these tests a suite name of their own. The server
// table, the ini file and the controller that counts notices come from the base.
class ServerSources : public ServerFixture
{
};

// The one complete section. The values expected of a made record below, such as control port 3360
// and data port 3350, are those written here.
const char* const FullSection = "[IODDataServer1]\n"
                                "IODServerName=Archiv2\n"
                                "IODServerIP=10.0.0.2\n"
                                "IODCtrlPort=3360\n"
                                "IODDataPort=3350\n"
                                "FindSameSex=1\n";

TEST_F(ServerSources, SectionsMakeConfiguredRecordsOnceAndAskForTheirConnection)
{
    struct Case
    {
        const char* name;
        std::string ini; // RAZUzoruv.ini; empty: none
        const char* section;
        bool made;
    };
    // Each refused section lacks one of the four required values: name, address, control port or
    // data port. A port of 0 counts as missing.
    const std::vector<Case> cases = {
        {"complete", FullSection, "IODDataServer1", true},
        {"no name", "[S]\nIODServerIP=h\nIODCtrlPort=1\nIODDataPort=2\n", "S", false},
        {"no address", "[S]\nIODServerName=n\nIODCtrlPort=1\nIODDataPort=2\n", "S", false},
        {"control port 0", "[S]\nIODServerName=n\nIODServerIP=h\nIODCtrlPort=0\nIODDataPort=2\n", "S", false},
        {"no data port", "[S]\nIODServerName=n\nIODServerIP=h\nIODCtrlPort=1\n", "S", false},
        {"no file", "", "IODDataServer1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither records nor the ini file may carry over from the row before; otherwise "no file"
        // would still find one.
        clearTable();
        std::filesystem::remove(config.file("RAZUzoruv.ini").c_str());
        if (!c.ini.empty())
            writeServerIni(c.ini);
        QVIODServer* server = AddIODServerFromIni(c.section);
        if (!c.made) {
            // A refused section leaves no trace: no record in the table and no notice to the
            // supervisor.
            EXPECT_EQ(server, nullptr);
            EXPECT_TRUE(ListIODServers().empty());
            EXPECT_EQ(controller.takeLost(), 0);
            continue;
        }
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->name, "Archiv2");
        EXPECT_EQ(server->host, "10.0.0.2");
        EXPECT_EQ(server->controlPort, 3360);
        EXPECT_EQ(server->dataPort, 3350);
        EXPECT_TRUE(server->findSameSex);
        // The section sets FindSameSex alone, so the other seven criteria must stay off.
        EXPECT_FALSE(server->findSameFamilyName || server->findSameGivenName || server->findSameMiddleName ||
                     server->findSameNamePrefix || server->findSameNameSuffix || server->findSameBirthDate ||
                     server->findSamePatientId);
        EXPECT_TRUE(server->configured);
        EXPECT_TRUE(server->reconnect);
        // Names are compared without regard to case: "archiv2" finds "Archiv2".
        EXPECT_EQ(GetIODServer("DATA", "archiv2"), server);
        // Making the record and looking it up by name leave one notice between them, although the
        // record is waiting for its connection.
        EXPECT_EQ(controller.takeLost(), 1);
        EXPECT_EQ(debug.count("Create:Archiv2"), 1u);

        // Again: the same record, a notice only while it waits.
        EXPECT_EQ(AddIODServerFromIni(c.section), server);
        EXPECT_EQ(controller.takeLost(), 1);
        // With the flag cleared the same call returns the same record but gives no notice, so the
        // flag decides and not the call itself.
        server->reconnect = false;
        EXPECT_EQ(AddIODServerFromIni(c.section), server);
        EXPECT_EQ(controller.takeLost(), 0);
        EXPECT_EQ(ListIODServers().size(), 1u);
        EXPECT_EQ(debug.count("Create:Archiv2"), 1u);

        // A name differing in case only: the record stays as it is.
        writeServerIni("[IODDataServer2]\nIODServerName=ARCHIV2\nIODServerIP=10.9.9.9\nIODCtrlPort=1\n"
                       "IODDataPort=2\nFindSamePatientId=1\n");
        EXPECT_EQ(AddIODServerFromIni("IODDataServer2"), server);
        EXPECT_EQ(server->host, "10.0.0.2");
        EXPECT_EQ(server->controlPort, 3360);
        EXPECT_FALSE(server->findSamePatientId);
        EXPECT_EQ(ListIODServers().size(), 1u);
    }
}

// An address is turned into a section name of host, port and first path segment, or of host and
// port alone. Without a port in the address, https stands for 443 and http for 80.
TEST_F(ServerSources, PortalAddressesFindTheirSectionByHostPortAndSegment)
{
    // Two sections are special: [d:80/P] is complete but sets DownloadFiles, and [x:80] has a name
    // but no server address. Neither may lead to a record.
    writeServerIni("[h:8443/P]\nIODServerName=Lang\nIODServerIP=10.0.0.3\nIODCtrlPort=4360\nIODDataPort=4350\n"
                   "[k:8443]\nIODServerName=Kurz\nIODServerIP=10.0.0.4\nIODCtrlPort=5360\nIODDataPort=5350\n"
                   "[s:443/P]\nIODServerName=Sicher\nIODServerIP=10.0.0.5\nIODCtrlPort=1\nIODDataPort=2\n"
                   "[p:80]\nIODServerName=Plain\nIODServerIP=10.0.0.6\nIODCtrlPort=1\nIODDataPort=2\n"
                   "[d:80/P]\nIODServerName=Portal\nIODServerIP=10.0.0.7\nIODCtrlPort=1\nIODDataPort=2\n"
                   "DownloadFiles=1\n"
                   "[x:80]\nIODServerName=Halb\nIODCtrlPort=1\nIODDataPort=2\n"
                   "[m:81]\nIODServerName=OhneSchema\nIODServerIP=10.0.0.8\nIODCtrlPort=1\nIODDataPort=2\n"
                   "[n:82]\nIODServerName=OhnePfad\nIODServerIP=10.0.0.9\nIODCtrlPort=1\nIODDataPort=2\n");
    struct Case
    {
        const char* url;
        const char* name;  // what comes back
        const char* host;  // of the record made; null: none
        int32_t controlPort;
    };
    const std::vector<Case> cases = {
        {"https://h:8443/P/index.html", "Lang", "10.0.0.3", 4360},
        {"http://k:8443/Q/x", "Kurz", "10.0.0.4", 5360},
        {"HtTpS://s/P/", "Sicher", "10.0.0.5", 1},
        {"HTTP://p/any", "Plain", "10.0.0.6", 1},
        {"http://d/P/y", "Offline", nullptr, 0},
        {"http://x/Q", "Halb", nullptr, 0},
        {"http://unknown/Q", "", nullptr, 0},
        // The two malformed forms: no "//", no "/" after the host.
        {"m:81/P", "OhneSchema", "10.0.0.8", 1},
        {"http://n:82", "OhnePfad", "10.0.0.9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        clearTable();
        // Starts with a value no row expects, so the unknown address must really empty the name
        // and not just leave it alone.
        TQVString name = "vorher";
        EXPECT_EQ(AddIODServerFromUrl(c.url, name), c.name);
        EXPECT_EQ(name, c.name);
        // A name can come back without a record: "Offline" for the section with DownloadFiles,
        // "Halb" for the one without an address.
        if (c.host == nullptr) {
            EXPECT_TRUE(ListIODServers().empty());
            EXPECT_EQ(controller.takeLost(), 0);
            continue;
        }
        QVIODServer* server = GetIODServer("DATA", c.name);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->host, c.host);
        EXPECT_EQ(server->controlPort, c.controlPort);
        // A record made from an address is not marked as configured, unlike one made from a
        // section by AddIODServerFromIni.
        EXPECT_FALSE(server->configured);
        EXPECT_FALSE(server->findSameSex);
        EXPECT_EQ(controller.takeLost(), 1);
    }
    // AddIODServerFromIni logs a "Create:" line for a new record; for "Lang", made from its
    // address, there must be none.
    EXPECT_EQ(debug.count("Create:Lang"), 0u);
}

TEST_F(ServerSources, AnUnnamedDataLookupOfAWaitingServerAsksOnceForTheSupervisor)
{
    // The new record waits for its connection. An unnamed "DATA" lookup then yields null and one
    // notice, while "DEFAULT" hands out the same record as it is and stays silent.
    QVIODServer* server = addRecord("Default");
    EXPECT_EQ(GetIODServer("DATA", ""), nullptr);
    EXPECT_EQ(controller.takeLost(), 1);
    EXPECT_EQ(GetIODServer("DEFAULT", ""), server);
    EXPECT_EQ(controller.takeLost(), 0);
}

// Four threads read the "DEFAULT" pair through the accessor while the GUI
// thread replaces it: under the sanitizers no read after free, no race.
TEST_F(ServerSources, OtherThreadsReadThePairWhileItIsReplaced)
{
    QVIODServer& server = *addRecord("Default");
    server.reconnect = false;
    // Both are shared by five threads, so they are atomic; the test must not bring in a race of
    // its own.
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!done.load()) {
                QVIODServer* found = GetIODServer("DEFAULT", "");
                // The pair is fetched in one call and used only through this local. Fetching the
                // two separately could join the control of one round with the data connection of
                // the next.
                const IODServerConnections pair = GetIODServerConnections(found);
                if (pair.control != nullptr && pair.data != nullptr) {
                    // What the call-in bridge asks of them.
                    (void)pair.control->isConnected();
                    (void)pair.data->isConnected();
                    // The rule the accessor has to keep: a data connection is always seen together
                    // with the control connection it was built on.
                    EXPECT_EQ(pair.data->controlConnection(), pair.control);
                    ++reads;
                }
            }
        });
    }
    for (int round = 0; round < 1000; ++round) {
        // Both connections get the address of the record's flag, so the record has to outlive
        // them. Each round builds a new pair that belongs together and stores it in one call.
        auto control = std::make_shared<QVControlConnection>("127.0.0.1", 1, &server.reconnect);
        auto data = std::make_shared<QVDataConnection>("127.0.0.1", 2, &server.reconnect, control);
        SetIODServerConnections(&server, control, data);
    }
    // The 1000 rounds may be over before the readers have got going, so the last pair stays in
    // place until 100 reads are counted. EXPECT rather than ASSERT lets a failure still reach the
    // joins; destroying a thread that was not joined would end the process.
    EXPECT_TRUE(devodirtest::WaitUntil([&reads] { return reads.load() >= 100; }))
        << "the readers did not read the connections 100 times";
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    // Cleared only after the joins, when no reader can be holding a pair any more.
    SetIODServerConnections(&server, nullptr, nullptr);
    EXPECT_EQ(GetIODServerConnections(&server).control, nullptr);
}

} // namespace

namespace {

TEST_F(ServerSources, AConnectionLogLineReachesTheControllerWindowWithItsTime)
{
    AddConnectionLog("Benutzerdaten werden geladen...");
    ASSERT_EQ(controller.lines.size(), 1u);
    // texts() is compared without the time, which stands only in lines. Date, blank and time take
    // 10 + 1 + 8 = 19 characters, so the first double blank is at index 19.
    EXPECT_EQ(controller.texts(), std::vector<std::string>{"Benutzerdaten werden geladen..."});
    // "dd.MM.yyyy hh:mm:ss" before the two blanks.
    EXPECT_EQ(controller.lines[0].find("  "), 19u);
    // Without the window no line, no failure.
    DataFormHandle = nullptr;
    AddConnectionLog("weg");
    // The handle is restored before the count, which must still be 1: the line written meanwhile
    // was dropped, not kept for later.
    DataFormHandle = controller.window();
    EXPECT_EQ(controller.lines.size(), 1u);
}

} // namespace
