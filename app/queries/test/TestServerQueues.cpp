// Emptying the server queues while a query waits, against the real image
// server: a worklist entry opened during a keyword query's wait ends that
// query as lost, wherever its stop marker is, and the entry's series query
// reads only its own rows; a request dropped before it went out leaves the
// query slot free. A list query whose data connection goes releases what it
// collected.

#include "WorklistTestSupport.h"

#include "KeywordQueries.h"
#include "QVControlConnection.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"

namespace {

using worklisttest::WorklistServer;

class ServerQueues : public WorklistServer
{
protected:
    void prepare()
    {
        startServer();
        seedList(7, "Befunde Montag", {studyNumber("2.25.502")});
        sql("INSERT INTO StatusTypes (StatusID, StatusName, CategoryID) VALUES (1, 'Befundet', 2), "
            "(2, 'Dringend', 2)");
        queryIODWPLists();
        choose("#7 Befunde Montag");
        ASSERT_EQ(window->ElTree2->Items().Count(), 1);
    }
    // Every series row of the patient tree is one of Muster^Hans.
    void expectOnlyTheEntrysSeries()
    {
        EXPECT_EQ(patients(), (std::vector<std::string>{"Muster^Hans"}));
        const auto rows = seriesRows(*window->ElTree1);
        EXPECT_EQ(values(rows, 0x0010, 0x0010), (std::vector<std::string>{"Muster^Hans", "Muster^Hans"}));
        ASSERT_EQ(opened.size(), 1u);
    }
    // The slot is free (and stays so).
    static bool slotFree()
    {
        const bool free = QuerySlotEvent->wait(0) == WAIT_OBJECT_0;
        if (free)
            QuerySlotEvent->set();
        return free;
    }
};

// The keyword answer's stop marker among the cleared results (true) or
// arriving after the clearing (false).
class ServerQueuesWithStop : public ServerQueues, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ServerQueuesWithStop, AnEntryOpenedDuringAKeywordQueryEndsItAndReadsOnlyItsOwnRows)
{
    const bool stopArrived = GetParam();
    prepare();
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    bool entryOpened = false;
    bool released = false;
    QueryFrameSettings().processMessages = [&] {
        if (entryOpened || log.count("queryIODBuzzwords -> result: ") < 1)
            return;
        entryOpened = true;
        if (stopArrived) {
            ASSERT_EQ(zaz.command("hold off"), "ok hold off");
            iodlive::eventually([&] {
                QVGuard guard(&pairs[0]->data->getResultData()->lock(), false, true);
                for (const auto& result : pairs[0]->data->getResultData()->results())
                    if (rowvalues::Text(result.get(), 0x9913, 0x1030) == "IOD_STOP")
                        return true;
                return false;
            });
        } else {
            // The stop marker comes while the entry's series query waits for
            // the query slot.
            pairs[0]->control->processMessages = [&] {
                if (!released)
                    released = zaz.command("hold off") == "ok hold off";
            };
        }
        window->OpenListEntry(window->ElTree2->Items().GetFirstNode());
    };
    EXPECT_EQ(queryIODBuzzwords(nullptr), IODQueryEnd::Lost);
    EXPECT_TRUE(entryOpened);
    EXPECT_NE(released, stopArrived);
    expectOnlyTheEntrysSeries();
    EXPECT_EQ(log.count("queryIODBuzzwords -> result stop"), 0u);
    EXPECT_TRUE(slotFree());

    // The next query reads its own answer whole.
    QueryFrameSettings().processMessages = nullptr;
    pairs[0]->control->processMessages = [] {};
    queryIODWPLists();
    EXPECT_EQ(entries(), (std::vector<std::string>{"#7 Befunde Montag"}));
}

INSTANTIATE_TEST_SUITE_P(StopMarker, ServerQueuesWithStop, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AmongTheClearedResults" : "ArrivingLater");
                         });

TEST_F(ServerQueues, ARequestDroppedBeforeItWentOutLeavesNoQueryWaitingAndTheSlotFree)
{
    prepare();
    QVIODServer* server = GetIODServer("DEFAULT", "");
    ASSERT_NE(server, nullptr);
    // A control connection whose thread never runs: what it queues stays.
    std::atomic<bool> idleFlag{false};
    auto idle = std::make_shared<QVControlConnection>("127.0.0.1", zaz.controlPort(), &idleFlag);
    idle->processMessages = [] {};
    const auto control = server->controlConnection;
    const auto data = server->dataConnection;
    SetIODServerConnections(server, idle, data);
    bool cleared = false;
    QueryFrameSettings().processMessages = [&] {
        if (cleared)
            return;
        cleared = true;
        form->ClearServerQueues();
    };
    const size_t before = requests(zaz).size();
    EXPECT_EQ(queryIODBuzzwords(nullptr), IODQueryEnd::Lost);
    EXPECT_TRUE(cleared);
    // Held for a request that never went out, the slot would keep every
    // later query waiting.
    ASSERT_TRUE(slotFree());
    QueryFrameSettings().processMessages = nullptr;

    // The real connection again: the series query is not cut short by the
    // dropped request's query, which waited for an answer that never comes.
    SetIODServerConnections(server, control, data);
    queryIODSeries(studyNumber("2.25.502"));
    EXPECT_EQ(requests(zaz).size(), before + 2);
    EXPECT_EQ(values(seriesRows(*window->ElTree1), 0x0010, 0x0010),
              (std::vector<std::string>{"Muster^Hans", "Muster^Hans"}));
    EXPECT_TRUE(slotFree());
}

TEST_F(ServerQueues, AListWhoseDataConnectionGoesReleasesItsEntriesAndAsksNoFurther)
{
    prepare();
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    const size_t rowsBefore = log.count("queryIODWPStudies -> result: ");
    const size_t studyQueries = log.count("queryIODWPListsfromStudyIDs called");
    bool dropped = false;
    QueryFrameSettings().processMessages = [&] {
        if (dropped || log.count("queryIODWPStudies -> result: ") <= rowsBefore)
            return;
        dropped = true;
        ASSERT_EQ(zaz.command("drop " + clientId() + " data"), "ok dropped 1");
    };
    const size_t before = requests(zaz).size();
    queryIODWPStudies(7);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(requests(zaz).size(), before + 1);
    EXPECT_EQ(window->ElTree2->Items().Count(), 0);
    EXPECT_EQ(log.count("queryIODWPListsfromStudyIDs called"), studyQueries);
}

} // namespace
