// The server table and the lookups by kind.

#include "DevodirTestSupport.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"

#include <gtest/gtest.h>

namespace {

// Checks the table of server records and the rules by which GetIODServer picks one by kind and
// name. The fixture owns two named records that are not yet in the table; a test adds the ones it
// needs and compares the addresses it gets back, since the table refers to the caller's records.
// The table and CurrentDataServerName are shared by the whole process, so TearDown empties the one
// and resets the other before the records are destroyed.
class ServerTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaultServer.name = "Default";
        dataServer.name = "Archiv2";
        // Set again for each test, as a lookup of kind DATA without a name depends on it.
        CurrentDataServerName = "Default";
    }
    void TearDown() override
    {
        // Entries go while the loop runs, so it needs a list that removal leaves intact.
        for (QVIODServer* server : ListIODServers())
            RemoveIODServer(server->name);
        CurrentDataServerName = "Default";
    }

    QVIODServer defaultServer;
    QVIODServer dataServer;
};

TEST_F(ServerTableTest, NewRecordWantsConnecting)
{
    QVIODServer server;
    EXPECT_TRUE(server.reconnect);
    EXPECT_EQ(server.controlConnection, nullptr);
    EXPECT_EQ(server.dataConnection, nullptr);
    EXPECT_EQ(server.controlPort, 0);
    EXPECT_FALSE(server.configured);
    EXPECT_FALSE(server.bothConnected());
}

// With CurrentDataServerName at "Default" and no such record, the fallback also ends in nullptr.
TEST_F(ServerTableTest, EmptyTableHasNoServer)
{
    EXPECT_EQ(GetIODServer("DEFAULT", ""), nullptr);
    EXPECT_EQ(GetIODServer("DATA", ""), nullptr);
    EXPECT_EQ(GetIODServer("DATA", "Archiv2"), nullptr);
}

TEST_F(ServerTableTest, DefaultKindGivesTheDefaultRecordWhateverItsState)
{
    AddIODServer(&defaultServer);
    AddIODServer(&dataServer);
    EXPECT_EQ(GetIODServer("DEFAULT", ""), &defaultServer);
    // The name is ignored for this kind, even though a record called Archiv2 is in the table.
    EXPECT_EQ(GetIODServer("DEFAULT", "Archiv2"), &defaultServer);
    EXPECT_EQ(GetIODServer("default", ""), &defaultServer); // any other kind
}

// The record still has reconnect at its starting value true, so a lookup by name does not ask for
// a connected server.
TEST_F(ServerTableTest, DataKindByNameIgnoresCase)
{
    AddIODServer(&dataServer);
    EXPECT_EQ(GetIODServer("DATA", "ARCHIV2"), &dataServer);
    EXPECT_EQ(GetIODServer("DATA", "archiv3"), nullptr);
}

TEST_F(ServerTableTest, DataKindWithoutNameIsTheCurrentDataServer)
{
    AddIODServer(&defaultServer);
    AddIODServer(&dataServer);
    CurrentDataServerName = "ARCHIV2";
    // A new record starts with reconnect true, which would make the next lookup give nullptr.
    dataServer.reconnect = false;
    EXPECT_EQ(GetIODServer("DATA", ""), &dataServer);
    // Waiting for reconnection: nobody gets it meanwhile.
    dataServer.reconnect = true;
    // The default record is in the table but does not step in: the fallback is for an unknown
    // name, not for a known server that is waiting.
    EXPECT_EQ(GetIODServer("DATA", ""), nullptr);
    // An unknown current name falls back to the default record.
    CurrentDataServerName = "Weg";
    // The fallback does not look at reconnect, which is still true in the default record.
    EXPECT_EQ(GetIODServer("DATA", ""), &defaultServer);
}

TEST_F(ServerTableTest, DroppedEntryLeavesTheRecord)
{
    AddIODServer(&defaultServer);
    RemoveIODServer("DEFAULT");
    EXPECT_EQ(GetIODServer("DEFAULT", ""), nullptr);
    EXPECT_EQ(defaultServer.name, "Default");
}

class FakeControl : public QVControlConnection
{
public:
    bool isConnected() override { return connected; }
    // Only notes the id, so a test can compare what was asked for and in which order.
    void addFile(const TQVString& id) override { requested.push_back(id); }
    bool connected = true;
    std::vector<TQVString> requested;
};

class FakeData : public QVDataConnection
{
public:
    bool isConnected() override { return connected; }
    // No memory stands behind this handle; intptr_t widens -4 to pointer size before the cast.
    HGLOBAL getFile(const TQVString&, bool) override { return reinterpret_cast<HGLOBAL>(intptr_t(-4)); }
    bool connected = true;
};

TEST_F(ServerTableTest, FakeServerTakesThePlaceOfTheReal)
{
    FakeControl control;
    FakeData data;
    // Both connections are local objects, so the record's pointers must not delete them. The
    // record outlives them and must not be asked for its connections after this test body.
    defaultServer.controlConnection = devodirtest::unowned(control);
    defaultServer.dataConnection = devodirtest::unowned(data);
    AddIODServer(&defaultServer);

    QVIODServer* server = GetIODServer("DEFAULT", "");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->bothConnected());
    // Losing one of the two is enough, and the record asks the connection anew instead of keeping
    // an earlier answer.
    data.connected = false;
    EXPECT_FALSE(server->bothConnected());
    server->controlConnection->addFile("RAZUzoruv.ini");
    EXPECT_EQ(control.requested, std::vector<TQVString>{"RAZUzoruv.ini"});
    EXPECT_TRUE(FileNotComing(server->dataConnection->getFile("x", true)));
    EXPECT_TRUE(FileNotComing(reinterpret_cast<HGLOBAL>(intptr_t(-1))));
    // A null handle means the file is not there yet, so a caller goes on waiting; -1 and -4 end
    // the wait.
    EXPECT_FALSE(FileNotComing(nullptr));
}

TEST(ServerGlobals, MadeOnceWithTheirStartingStates)
{
    CreateServerGlobals();
    ASSERT_TRUE(ResultEvent && QuerySlotEvent && ServerDataLock);
    WinEvent* result = ResultEvent.get();
    EXPECT_EQ(ResultEvent->wait(0), WAIT_TIMEOUT);
    // This wait takes the signal, which the last check relies on.
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_OBJECT_0);
    CreateServerGlobals();
    EXPECT_EQ(ResultEvent.get(), result);
    // Still taken: the second call neither made a new event nor signalled the old one.
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_TIMEOUT);
}

} // namespace
