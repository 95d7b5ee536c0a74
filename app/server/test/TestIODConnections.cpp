// The two connections of a server against the real image server: handshakes,
// what the control connection sends and in which order, what the data
// connection stores, and how both end when the server goes away.

#include "IODConnectionSupport.h"
#include "QVDicomDataset.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceiveHandlers.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

using namespace iodlive;
using zaztest::ZazJournalRow;

namespace {

// A study-level query with a patient name; "*" in it is a wildcard. The caller keeps the dataset
// and passes a plain pointer to addQuery.
std::unique_ptr<QVDicomDataset> queryFor(const char* patient)
{
    auto dataset = std::make_unique<QVDicomDataset>();
    dataset->getDcmDataset()->putAndInsertString(DCM_PatientName, patient);
    dataset->getDcmDataset()->putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
    return dataset;
}

std::string patientOf(IQVDataset* dataset)
{
    return static_cast<QVDicomDataset*>(dataset)->elementText(QVTagAddress(0x0010, 0x0010, 0));
}

// The marker sits in a private element of its own. It is empty in a patient row, which is how
// collectAnswer tells IOD_START and IOD_STOP from real results.
std::string markerOf(IQVDataset* dataset)
{
    return static_cast<QVDicomDataset*>(dataset)->elementText(QVTagAddress(0x9913, 0x1030, 0));
}

// Results taken from the store until IOD_STOP, or what came within 20 s.
std::vector<std::string> collectAnswer(QVDataConnection& data, bool untilStop = true, size_t count = 0)
{
    std::vector<std::string> seen;
    eventually([&] {
        // nextResult(true) hands over ownership, and the loop ends at the first null. A result is
        // recorded by its marker or, when that is empty, by its patient name.
        while (std::unique_ptr<IQVDataset> result{data.nextResult(true)}) {
            const std::string marker = markerOf(result.get());
            seen.push_back(marker.empty() ? patientOf(result.get()) : marker);
        }
        // The store is drained before this check, so with untilStop off the list may hold more
        // than count entries; callers compare the whole list and would notice.
        return untilStop ? (!seen.empty() && seen.back() == "IOD_STOP") : seen.size() >= count;
    });
    // Also reached when the time is up. The caller's comparison then fails and prints what did
    // arrive.
    return seen;
}

// Polls getFile, whose first call sends the request and which returns null until an answer is
// there. The answer may be a marker instead of memory, so callers check IsGlobalMarker before they
// use or free it. With take the caller owns the block; without it the block stays in the store.
// Null means the time ran out.
HGLOBAL awaitFile(QVDataConnection& data, const std::string& id, bool take)
{
    HGLOBAL answer = nullptr;
    eventually([&] {
        answer = data.getFile(id, take);
        return answer != nullptr;
    });
    return answer;
}

// Little-endian fields as the wire carries them.
std::string le32(uint32_t v)
{
    std::string s;
    // Lowest byte first: 0x7FFFFFF0 becomes F0 FF FF 7F.
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// Same order for two bytes: class 17 becomes 11 00.
std::string le16(uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}

// A server that takes a connection and its first bytes and never answers:
// the client then waits for its handshake reply.
class SilentHandshakeListener
{
public:
    SilentHandshakeListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port in the address is 0, so the system picks a free one and getsockname reads it
        // back. If a step fails, port() stays 0, which the test checks before it connects.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentHandshakeListener()
    {
        for (const int fd : {m_peer, m_listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    uint16_t port() const { return m_port; }
    // True once a client connected and sent something (within 20 s).
    bool takeHello()
    {
        // Waiting for readability first bounds the accept, which would otherwise block for as long
        // as no client comes.
        if (!readable(m_listener))
            return false;
        m_peer = ::accept(m_listener, nullptr, nullptr);
        char bytes[64];
        // What the client sent does not matter; that at least one byte came proves it is past the
        // connect and into its handshake.
        return m_peer >= 0 && readable(m_peer) && ::recv(m_peer, bytes, sizeof(bytes), 0) > 0;
    }

private:
    static bool readable(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        // poll gives 1 when the descriptor is ready, 0 when the time is up and -1 on error, so the
        // last two both count as not readable.
        return ::poll(&entry, 1,
                      static_cast<int>(std::chrono::milliseconds(devodirtest::WaitBound).count())) == 1;
    }

    int m_listener = -1;
    int m_peer = -1;
    uint16_t m_port = 0;
};

// Runs each test against a server of its own. The globals are reset before the server starts and
// restored after the test, because the query slot, the events and the version list are shared by
// the whole process.
class IODConnections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        server.start();
    }
    void TearDown() override { restoreStartingStates(); }
    std::unique_ptr<Pair> makePair() { return std::make_unique<Pair>(server.controlPort(), server.dataPort()); }
    // Started, and paired on the server's side (it takes the data handshake
    // on a thread of its own).
    ::testing::AssertionResult started(Pair& pair)
    {
        if (::testing::AssertionResult up = pair.start(); !up)
            return up;
        // Blanks on both sides make the id match whole: " 1:paired " is not found in " 11:paired
        // ". The blank added to the server's answer lets the last entry match too.
        const std::string paired = " " + std::to_string(pair.control->clientId()) + ":paired";
        std::string clients;
        if (!eventually([&] {
                clients = server.command("clients");
                return (clients + " ").find(paired + " ") != std::string::npos;
            }))
            return ::testing::AssertionFailure() << "the server did not pair client " << pair.control->clientId()
                                                 << ", its clients: " << clients;
        return ::testing::AssertionSuccess();
    }

    // Number of frames of one class that the server has journaled on one channel so far. It does
    // not wait, so a test first makes sure that the frames have arrived.
    size_t journaled(const std::string& channel, int frameClass)
    {
        return rowsOf(server.journal(), channel, frameClass).size();
    }

    zaztest::ZazTestServer server;
};


// The query slot's holder waits for an answer a lost connection never
// brings; a query asked for then is not queued and ends as lost, rather than
// waiting for a slot only the supervisor (maybe its own caller) frees.
TEST_F(IODConnections, AQueryWaitingForTheSlotOfALostConnectionIsNotQueued)
{
    std::atomic<bool> reconnect{false};
    QVControlConnection control("127.0.0.1", server.controlPort(), &reconnect);
    CreateServerGlobals();
    // A wait of 0 that succeeds takes the slot, as a query in progress would.
    QuerySlotEvent->wait(0); // held by an earlier query
    int turns = 0;
    // addQuery calls this on each turn of its wait. Turn 3 plays the loss of the connection; turn
    // 50 is the way out that frees the slot, so that a wait that goes on fails the test and does
    // not hang it.
    control.processMessages = [&] {
        if (++turns == 3)
            reconnect = true; // the receive loop saw the server go
        if (turns == 50) {
            ADD_FAILURE() << "the query waits for the slot of a lost connection";
            QuerySlotEvent->set();
        }
    };
    devodirtest::LogCapture log;
    auto query = queryFor("LOST*");
    control.addQuery(query.get());
    // The wait ends at the turn in which the loss was seen; a fourth turn would mean that the flag
    // is looked at too late.
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(log.count("addQuery: the connection is lost, the query is not queued"), 1);
    QuerySlotEvent->set();
}

} // namespace

TEST_F(IODConnections, HandshakesIdentifyTheClientAndPairTheDataConnection)
{
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    // The data hello, class 32, is journaled independently of the control hello, so the test waits
    // for it before it reads the journal once for both.
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return !rowsOf(rows, "data", 32).empty();
    }));
    const auto journal = server.journal();
    const auto hellos = rowsOf(journal, "control", 0);
    ASSERT_EQ(hellos.size(), 1u);
    // The 17 features below take 4 bytes each: 17 * 4 = 68.
    EXPECT_EQ(hellos[0].length1, 68);
    EXPECT_EQ(hellos[0].features, "0.256 1.256 1.32 1.16 0.16 1.16 1.3 1.17 1.19 1.4 1.21 1.23 1.8 1.24 1.9 1.34 1.5");
    EXPECT_EQ(hellos[0].text, "KV: 0.1.0.0 NoName");
    const auto dataHello = rowsOf(journal, "data", 32);
    ASSERT_EQ(dataHello.size(), 1u);
    // The same client number in both hellos is what ties the two connections together, and both
    // sides of the pair must hold it.
    EXPECT_EQ(dataHello[0].client, hellos[0].client);
    EXPECT_EQ(pair->control->clientId(), hellos[0].client);
    EXPECT_EQ(pair->data->getResultData()->clientId(), hellos[0].client);
    EXPECT_EQ(pair->connectedPosts, 1);

    const std::string connecting = "Verbinde mit: 127.0.0.1 Port: ";
    std::vector<std::string> texts;
    // Cuts the time stamp and the two blanks after it, leaving the texts that can be compared
    // exactly.
    for (const std::string& line : pair->statusLines())
        texts.push_back(line.substr(line.find("  ") + 2));
    EXPECT_EQ(texts, (std::vector<std::string>{connecting + std::to_string(server.controlPort()),
                                               "Verbunden",
                                               connecting + std::to_string(server.dataPort()),
                                               "Verbunden"}));
    // "dd.MM.yyyy hh:mm:ss" before the two blanks.
    EXPECT_EQ(pair->statusLines()[0].find("  "), 19u);

    pair->stop();
    EXPECT_EQ(pair->controlResult, 0);
    EXPECT_EQ(pair->dataResult, 0);
    EXPECT_EQ(pair->controlLost + pair->dataLost, 0);
    EXPECT_FALSE(pair->reconnect);
}

TEST_F(IODConnections, EverythingQueuedBeforeTheStartLeavesInOnePassInItsOrder)
{
    auto pair = makePair();
    QVControlConnection& control = *pair->control;
    control.requestVersions();
    control.setShownStudy("DOE", "ABC");
    auto query = queryFor("Q1*");
    control.addQuery(query.get());
    QuerySlotEvent->set(); // the test's own answer to the first query
    // A report query needs the same slot. Without the set above it would wait here without end,
    // since no server is connected yet that could answer the first query.
    control.addReportQuery(query.get());
    control.addFile("missing-a.dcm");
    // The id is already pending, so the second call adds nothing: a single class 1 frame is
    // expected below.
    control.addFile("missing-a.dcm");
    control.addSQLStatement("insert into DcmStudy (ID, PreventDelete) values (5, '0')");
    control.addSQLStatement("insert into DcmStudy (ID, PreventDelete) values (6, '0')");
    control.addHL7Request("B text", queryFor("B"));
    control.addHL7Request("A text", queryFor("A first"));
    // The text is the key of an HL7 request: this one replaces "A first". The requests leave
    // sorted by text, so A goes out before B although B was added first.
    control.addHL7Request("A text", queryFor("A second"));
    EXPECT_EQ(control.queuedStatementCount(), 2u);

    ASSERT_TRUE(started(*pair));
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return rowsOf(rows, "control", 4).size() == 2 && rowsOf(rows, "control", 25).size() == 2;
    }));
    EXPECT_EQ(control.queuedStatementCount(), 0u);
    std::vector<int> order;
    std::vector<ZazJournalRow> hl7;
    for (const auto& row : rowsOf(server.journal(), "control")) {
        // Leaves out the hello, and the statements as well: their rows are written when they have
        // run, so their place in the journal says nothing about the order of sending.
        if (row.frameClass && *row.frameClass != 0 && *row.frameClass != 4)
            order.push_back(*row.frameClass);
        // The key comes first and the name second. Each length is one more than its text: "ABC"
        // and "DOE" count 4 each, and the empty texts further down count 1.
        if (row.frameClass == 34) {
            EXPECT_EQ(row.text, "ABC\nDOE");
            EXPECT_EQ(row.length1, 4);
            EXPECT_EQ(row.length2, 4);
        }
        if (row.frameClass == 25)
            hl7.push_back(row);
    }
    // The statements are journaled once run, after the frames that came with them.
    EXPECT_EQ(order, (std::vector<int>{8, 34, 3, 21, 1, 25, 25}));
    ASSERT_EQ(hl7.size(), 2u);
    EXPECT_EQ(hl7[0].text, "A text");
    EXPECT_NE(hl7[0].dataset.find("A second"), std::string::npos) << hl7[0].dataset;
    EXPECT_EQ(hl7[0].dataset.find("A first"), std::string::npos) << hl7[0].dataset;
    EXPECT_EQ(hl7[1].text, "B text");
    EXPECT_EQ(server.query("SELECT ID FROM DcmStudy WHERE ID IN (5, 6) ORDER BY ID"),
              (std::vector<std::string>{"5", "6"}));

    // A pending file and the same shown study send nothing; a new key does.
    control.addFile("missing-a.dcm");
    // The key alone decides: another name with the key "ABC" sends nothing, while the empty key
    // after it is a change and is sent.
    control.setShownStudy("SOMEONE ELSE", "ABC");
    control.setShownStudy("", "");
    // Removing the pending id makes the next addFile a new request, the second class 1 frame in
    // the journal.
    control.removeFile("missing-a.dcm");
    control.addFile("missing-a.dcm");
    control.requestVersions();
    // A pass sends the version query first and the file requests last, and
    // the server journals each frame as it arrives: wait for all three kinds.
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return rowsOf(rows, "control", 8).size() == 2 && rowsOf(rows, "control", 34).size() == 2 &&
               rowsOf(rows, "control", 1).size() >= 2;
    }));
    const auto journal = server.journal();
    const auto notices = rowsOf(journal, "control", 34);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].length1, 1);
    EXPECT_EQ(notices[1].text, "\n");
    EXPECT_EQ(rowsOf(journal, "control", 1).size(), 2u);
    // Clearing also forgets which files are pending, so the same id is requested a third time.
    control.cleaerAll();
    control.addFile("missing-a.dcm");
    control.requestVersions();
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return rowsOf(rows, "control", 8).size() == 3 && rowsOf(rows, "control", 1).size() >= 3;
    }));
    EXPECT_EQ(journaled("control", 1), 3u);
}

TEST_F(IODConnections, QueryLengthIsTheBytesWrittenAndTheServerReadsTheSameDataset)
{
    // The name holds a two-byte UTF-8 character, so a length counted in characters would be one
    // short of the bytes written.
    auto query = queryFor("M\xC3\x9CLLER^*");
    DcmDataset* dcm = query->getDcmDataset();
    DcmItem* item = nullptr;
    // An item number of -2 appends a new item. The two nested sequences bring item and sequence
    // headers into the length that is calculated.
    ASSERT_TRUE(dcm->findOrCreateSequenceItem(DCM_ReferencedStudySequence, item, -2).good());
    DcmItem* inner = nullptr;
    ASSERT_TRUE(item->findOrCreateSequenceItem(DCM_ReferencedSeriesSequence, inner, -2).good());
    ASSERT_TRUE(inner->putAndInsertString(DCM_SeriesInstanceUID, "1.2.345").good()); // odd length
    ASSERT_TRUE(dcm->putAndInsertString(DCM_PatientID, "ODD").good());
    ASSERT_TRUE(dcm->putAndInsertString(DcmTag(0x9913, 0x1031, EVR_LO), "KEY").good());
    // The length is sent ahead of the dataset, so it must equal the bytes that follow; otherwise
    // the server would read the next frame from the wrong place. The odd values cover padding:
    // "1.2.345" has 7 characters and takes 8 bytes.
    std::ostringstream written(std::ios::binary);
    query->writeDatasetToStream(written);
    EXPECT_EQ(query->getEncodedLength(), written.str().size());

    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    pair->control->addQuery(query.get());
    // No rows are scripted, so the answer is the start and the stop alone.
    EXPECT_EQ(collectAnswer(*pair->data), (std::vector<std::string>{"IOD_START", "IOD_STOP"}));
    const auto queries = rowsOf(server.journal(), "control", 3);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].length1, int64_t(written.str().size()));
    // Looks for a value from the inner sequence, the odd one, the private one and the query level
    // in what the server decoded.
    for (const char* text : {"1.2.345", "ODD", "KEY", "STUDY"})
        EXPECT_NE(queries[0].dataset.find(text), std::string::npos) << text << "\n" << queries[0].dataset;
}

TEST_F(IODConnections, GetFileRequestsOnceAndHandsTheContentOut)
{
    {
        std::ofstream out(server.root() / "one.bin", std::ios::binary);
        out << "file content";
    }
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    QVDataConnection& data = *pair->data;

    // The first call sends the request and returns null. The second finds it pending and sends
    // nothing, which the journal count of 1 confirms further down.
    EXPECT_EQ(data.getFile("one.bin", false), nullptr);
    EXPECT_EQ(data.getFile("one.bin", false), nullptr);
    const HGLOBAL kept = awaitFile(data, "one.bin", false);
    ASSERT_FALSE(IsGlobalMarker(kept));
    EXPECT_EQ(GlobalSize(kept), 12u);
    // Without take the block stays in the store, and each call returns the same handle; the caller
    // must not free it.
    EXPECT_EQ(data.getFile("one.bin", false), kept);
    EXPECT_EQ(journaled("control", 1), 1u);
    // Taking returns the same handle once more, but now the store gives it up and the test has to
    // free it.
    EXPECT_EQ(data.getFile("one.bin", true), kept);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(kept)), 12), "file content");
    GlobalUnlock(kept);
    GlobalFree(kept);
    // Taken: the next call asks again.
    EXPECT_EQ(data.getFile("one.bin", true), nullptr);
    const HGLOBAL again = awaitFile(data, "one.bin", true);
    EXPECT_FALSE(IsGlobalMarker(again));
    GlobalFree(again);
    EXPECT_EQ(journaled("control", 1), 2u);

    // No such file: -4 once, then a new request.
    EXPECT_EQ(awaitFile(data, "none.bin", true), QVIODResultData::marker(-4));
    // The failure marker was taken with the call before, so this one finds nothing and asks the
    // server again.
    EXPECT_EQ(data.getFile("none.bin", true), nullptr);

    // A second file under an id already held is dropped.
    devodirtest::LogCapture log;
    const int id = pair->control->clientId();
    // Sends a file answer nobody asked for: version 1, class 17, then the id and the content as
    // hex.
    ASSERT_EQ(server.command("raw " + std::to_string(id) + " 1 17 " + hex("twice") + " " + hex("first")), "ok raw");
    ASSERT_EQ(server.command("raw " + std::to_string(id) + " 1 17 " + hex("twice") + " " + hex("second!")), "ok raw");
    // Waits until the second file was seen and refused; read earlier, the store could hold "first"
    // merely because the other had not arrived.
    ASSERT_TRUE(eventually([&] { return log.count("HDO requested twice: twice") == 1; }));
    const HGLOBAL first = data.getFile("twice", true);
    ASSERT_FALSE(IsGlobalMarker(first));
    // 5 bytes are "first"; "second!" would be 7.
    EXPECT_EQ(GlobalSize(first), 5u);
    GlobalFree(first);
    data.clearResults();
}

TEST_F(IODConnections, ScriptedRowsArriveInOrderAndHoldKeepsTheNextQueryWaiting)
{
    const std::string rowA = writeRowFile(server.root(), "a.dcm", "DOE^JOHN");
    const std::string rowB = writeRowFile(server.root(), "b.dcm", "ROE^JANE");
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    ASSERT_EQ(server.command("rows " + rowA + " " + rowB), "ok rows 2");
    // With hold on the server sends the rows but keeps IOD_STOP back, so the answer stays open.
    ASSERT_EQ(server.command("hold on"), "ok hold on");
    auto query = queryFor("*");
    pair->control->addQuery(query.get());
    EXPECT_EQ(collectAnswer(*pair->data, false, 3), (std::vector<std::string>{"IOD_START", "DOE^JOHN", "ROE^JANE"}));
    // The slot is freed only by the end of the answer, so a wait of 0 must not get it.
    EXPECT_NE(QuerySlotEvent->wait(0), WAIT_OBJECT_0);

    std::atomic<bool> queued{false};
    // addQuery blocks its caller while the slot is taken, so the second query needs a thread of
    // its own.
    std::thread second([&] {
        pair->control->addQuery(query.get());
        queued = true;
    });
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return rowsOf(rows, "control", 3).size() == 1;
    }));
    EXPECT_FALSE(queued);
    // Releases the IOD_STOP of the first query, which frees the slot and lets the waiting thread
    // queue its own.
    ASSERT_EQ(server.command("hold off"), "ok hold off");
    second.join();
    EXPECT_TRUE(queued);
    // The scripted rows went out with the first query, so the second answer has none between its
    // start and its stop.
    EXPECT_EQ(collectAnswer(*pair->data, false, 3), (std::vector<std::string>{"IOD_STOP", "IOD_START", "IOD_STOP"}));
    EXPECT_EQ(journaled("control", 3), 2u);

    // nextResult and clearResults on three queued results.
    ASSERT_EQ(server.command("rows " + rowA + " " + rowB), "ok rows 2");
    pair->control->addQuery(query.get());
    // The size is read under the store's lock, because the data thread adds to it. Four entries
    // are the start, two rows and the stop.
    ASSERT_TRUE(eventually([&] {
        QVGuard guard(&pair->data->getResultData()->lock(), false, true);
        return pair->data->getResultData()->results().size() == 4;
    }));
    // Without take the first entry is only looked at, so the same one comes twice and stays owned
    // by the store. That is why these calls are not wrapped in a unique_ptr.
    EXPECT_EQ(markerOf(pair->data->nextResult(false)), "IOD_START");
    EXPECT_EQ(markerOf(pair->data->nextResult(false)), "IOD_START");
    std::unique_ptr<IQVDataset> taken{pair->data->nextResult(true)};
    EXPECT_EQ(markerOf(taken.get()), "IOD_START");
    EXPECT_EQ(patientOf(pair->data->nextResult(false)), "DOE^JOHN");
    pair->data->clearResults();
    EXPECT_EQ(pair->data->nextResult(false), nullptr);
}

TEST_F(IODConnections, MessagesAndVersionListsReachTheProcessLists)
{
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    const std::string id = std::to_string(pair->control->clientId());
    ASSERT_EQ(server.command("message " + id + "\t3\t1.2.3\tText\tDetails"), "ok message to 1");
    // The wait for the event shows that the message was stored before it is fetched.
    ASSERT_TRUE(eventually([] { return ResultEvent->wait(0) == WAIT_OBJECT_0; }));
    std::unique_ptr<IQVDataset> message{QVDataConnection::nextServerMessage(true)};
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(static_cast<QVDicomDataset*>(message.get())->elementText(QVTagAddress(0x0020, 0x000D, 0)), "1.2.3");
    EXPECT_EQ(QVDataConnection::nextServerMessage(false), nullptr);

    // A semicolon at the end adds no entry. An empty entry ends the list, so "a;;b" gives only
    // "a", and an empty text gives an empty list.
    const std::vector<std::pair<std::string, std::vector<TQVString>>> cases = {
        {"a;b", {"a", "b"}}, {"a;b;", {"a", "b"}}, {"a;;b", {"a"}}, {"", {}}};
    int posts = 0;
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The globals start afresh in each case, but the pair and its post counter live on; hence
        // the wait for posts + 1.
        resetGlobals();
        ASSERT_EQ(server.command("versions " + text), "ok versions");
        pair->control->requestVersions();
        ASSERT_TRUE(eventually([&] { return pair->versionPosts == posts + 1; }));
        ++posts;
        // The list and its flag are filled on the receiving side, so they are read under their
        // lock.
        QVGuard guard(ServerDataLock.get(), false, true);
        EXPECT_TRUE(VersionsReceived);
        EXPECT_EQ(ServerVersionList, expected);
    }
}

TEST_F(IODConnections, FramesOfTheDiscardedClassesAreDroppedAndTheNextFrameIsRead)
{
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    devodirtest::LogCapture log;
    const std::string id = std::to_string(pair->control->clientId());
    // Each text is version, class and the two blocks in hex, with "-" for an empty block. Together
    // they cover blocks that are empty on either side, on both or on neither.
    for (const char* frame : {"0 16 - 00", "1 16 01 -", "0 256 - -", "1 256 02 03", "1 5 - -", "1 32 - -"})
        ASSERT_EQ(server.command("raw " + id + " " + frame), "ok raw");
    // This file can only arrive if the frames before it were read to their last byte; one byte
    // left over would shift the header of this one.
    ASSERT_EQ(server.command("raw " + id + " 1 17 " + hex("after") + " " + hex("x")), "ok raw");
    const HGLOBAL after = awaitFile(*pair->data, "after", true);
    ASSERT_FALSE(IsGlobalMarker(after));
    GlobalFree(after);
    EXPECT_EQ(log.count("createClassHandler failed"), 0u);
    EXPECT_TRUE(pair->data->isConnected());
    EXPECT_EQ(pair->dataLost, 0);
}

TEST_F(IODConnections, ContentOfMoreThanOneStepIsAssembledAndFailedAllocationsStoreMinusOne)
{
    // 60 MiB are 62914560 bytes, so this length is one byte more than a first step of 60 MiB and
    // forces a second step.
    const uint32_t length = 62914561;
    {
        std::ofstream out(server.root() / "big.bin", std::ios::binary);
        std::string content(length, 'b');
        // The last byte differs from the rest. It is the single byte of the second step, so
        // finding 'e' there shows that it was appended in the right place.
        content.back() = 'e';
        out << content;
        std::ofstream small(server.root() / "small.bin", std::ios::binary);
        small << "s";
    }
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    const HGLOBAL big = awaitFile(*pair->data, "big.bin", true);
    ASSERT_FALSE(IsGlobalMarker(big));
    ASSERT_EQ(GlobalSize(big), length);
    EXPECT_EQ(static_cast<const char*>(GlobalLock(big))[length - 1], 'e');
    GlobalUnlock(big);
    GlobalFree(big);

    struct Case {
        const char* name;
        bool failAllocate;
        const char* line;
    };
    // The first case fails before a byte is read, the second when the block has to grow after the
    // first 62914560 bytes; the log lines carry these counts.
    for (const Case& c : {Case{"allocation", true, "GlobalAlloc failed (read:0)"},
                          Case{"reallocation", false, "GlobalReAlloc failed (read:62914560)"}}) {
        SCOPED_TRACE(c.name);
        auto failing = std::make_unique<QVIODDicomImageResponseReceiveHandler>(17, 1);
        if (c.failAllocate)
            failing->allocate = [](uint32_t, size_t) -> HGLOBAL { return nullptr; };
        else
            failing->reallocate = [](HGLOBAL, size_t, uint32_t) -> HGLOBAL { return nullptr; };
        // The key joins version and class: 0x10011 is version 1 in the upper half and 0x11, class
        // 17, in the lower.
        QVIODHandlerFactory::instance().registerClassHandler(0x10011, std::move(failing));
        devodirtest::LogCapture log;
        // Another id for the same bytes: the first length bytes of the file.
        const std::string id = c.failAllocate ? "big.bin|62914561" : "big.bin|62914561|0";
        const HGLOBAL dropped = awaitFile(*pair->data, id, false);
        // The factory is shared by the whole process, so the normal handler goes back before the
        // results are checked; the next files, in this test and in later ones, need it.
        QVIODHandlerFactory::instance().registerClassHandler(
            0x10011, std::make_unique<QVIODDicomImageResponseReceiveHandler>(17, 1));
        EXPECT_EQ(dropped, QVIODResultData::marker(-1));
        EXPECT_EQ(log.count(c.line), 1u);
        EXPECT_EQ(log.count("Can't allocated data for iod file. trashing data from socket (size:62914561)"), 1u);
        // A small file right after the failure shows that the unwanted content was read off the
        // socket and that the connection is still in step.
        const HGLOBAL next = awaitFile(*pair->data, "small.bin", true);
        ASSERT_FALSE(IsGlobalMarker(next));
        GlobalFree(next);
    }
}

// A server that sends zeros (empty frames of class 0) or a frame of a class
// nobody registered, and one that announces a 2 GiB file for a request of
// 1000 bytes and sends zeros after it: the data connection ends at the first
// such frame, nothing of the announced length is held, the log has one line
// for it, and the file is marked as not coming.
TEST_F(IODConnections, AServerThatLiesOrSendsUnknownFramesLosesTheConnectionWithOneLine)
{
    const std::string request = "1.2.3/IM1|1000";
    struct Case {
        std::string name;
        std::string bytes; // sent on the data connection
        std::string line;
    };
    // An empty frame takes 14 bytes: three fields of 2 and two lengths of 4. These zeros therefore
    // are 2000 empty frames, and a reader that went on after the first would log thousands of
    // lines.
    const std::string zeros(14 * 2000, '\0');
    // The part after "|" in the request is the number of bytes asked for. The last case announces
    // 0x7FFFFFF0, that is 2147483632 bytes, against the 1000 asked for, and must be refused on the
    // length alone.
    const std::vector<Case> cases = {
        {"zeros", zeros, "ZAZ data connection lost: frame of unknown class: class 0 version 0"},
        {"class 7", le16(1) + le16(0) + le16(7) + le32(3) + "abc" + le32(0) + zeros,
         "ZAZ data connection lost: frame of unknown class: class 7 version 1"},
        {"2 GiB announced", le16(1) + le16(0) + le16(17) + le32(uint32_t(request.size())) + request +
                                le32(0x7FFFFFF0u) + zeros,
         "ZAZ data connection lost: file answer past its bound: " + request +
             " announces 2147483632 bytes, at most 1000 asked for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devodirtest::LogCapture log;
        auto pair = makePair();
        ASSERT_TRUE(started(*pair));
        const std::string id = std::to_string(pair->control->clientId());
        ASSERT_EQ(server.command("bytes " + id + " " + hex(c.bytes)), "ok bytes " + std::to_string(c.bytes.size()));
        ASSERT_TRUE(eventually([&] { return pair->dataLost.load() > 0; })) << log.text().substr(0, 2000);
        pair->joinData();
        EXPECT_EQ(pair->dataResult, -4);
        EXPECT_EQ(pair->dataLost, 1);
        EXPECT_TRUE(pair->reconnect);
        EXPECT_EQ(log.count(c.line), 1u) << log.text().substr(0, 2000);
        EXPECT_LE(log.count("createClassHandler failed"), 1u);
        // Bounds all warnings and errors together, so that 2000 bad frames cannot fill the log
        // under some other text either.
        EXPECT_LE(log.count("WARN") + log.count("ERROR"), 3u) << log.text().substr(0, 2000);
        if (c.name == "2 GiB announced") {
            EXPECT_EQ(pair->data->getFile(request, false), QVIODResultData::marker(-1));
        }
        pair->stop();
        // Ends whatever the server still holds of this client before the next case connects.
        server.command("drop * both");
    }
    // After all cases a new pair still connects, so neither the server nor the shared state was
    // left unusable.
    auto working = makePair();
    EXPECT_TRUE(started(*working));
}

TEST_F(IODConnections, RefusedConnectFailsWithoutAThread)
{
    // The server has been running, so its port is known, but nothing accepts connections on it any
    // more.
    ASSERT_EQ(server.command("listen off").rfind("ok listen off", 0), 0u);
    auto pair = makePair();
    pair->startControl();
    pair->joinControl();
    // -3 stands for a connection that did not come about, unlike the -4 of one that was lost
    // later. Both set reconnect and are reported once.
    EXPECT_EQ(pair->controlResult, -3);
    EXPECT_TRUE(pair->control->hasFailed());
    EXPECT_TRUE(pair->reconnect);
    EXPECT_EQ(pair->controlLost, 1);
    const auto lines = pair->statusLines();
    ASSERT_EQ(lines.size(), 2u);
    // Nothing listens: the window says so, and names where it tried.
    EXPECT_NE(lines[1].find("  Verbindung fehlgeschlagen: Keine Antwort von 127.0.0.1 Port: " +
                            std::to_string(server.controlPort()) + " (Verbindung abgelehnt)"),
              std::string::npos)
        << lines[1];
}

TEST_F(IODConnections, DroppedDataConnectionEndsItsThreadAsLost)
{
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    // Ends the data socket only. The control connection stays up and the data thread must notice
    // the loss by itself.
    ASSERT_EQ(server.command("drop " + std::to_string(pair->control->clientId()) + " data"), "ok dropped 1");
    pair->joinData();
    EXPECT_EQ(pair->dataResult, -4);
    EXPECT_TRUE(pair->reconnect);
    EXPECT_EQ(pair->dataLost, 1);
    EXPECT_FALSE(pair->data->isConnected());
}

TEST_F(IODConnections, StopRequestEndsABlockedReadQuietly)
{
    auto pair = makePair();
    ASSERT_TRUE(started(*pair));
    // The stop comes while the data thread sits in its read.
    ASSERT_TRUE(eventually([&] {
        // The id is 0 until the thread runs. Asleep means here that it sits in its read, the state
        // in which the stop has to wake it.
        return pair->dataThreadId != 0 && devodirtest::ThreadAsleep(pair->dataThreadId);
    })) << "the data thread never blocked";
    pair->data->requestStop();
    pair->joinData();
    // 0 marks an end on purpose; with it go no reconnect and no report of a loss.
    EXPECT_EQ(pair->dataResult, 0);
    pair->control->requestStop();
    pair->joinControl();
    EXPECT_EQ(pair->controlResult, 0);
    EXPECT_FALSE(pair->reconnect);
    EXPECT_EQ(pair->dataLost + pair->controlLost, 0);

    // Stopped while it still waits for its client id.
    auto waiting = makePair();
    // Only the data connection is started, so no control handshake ever brings the client id it
    // waits for, and the stop alone can end it.
    waiting->startData();
    waiting->data->requestStop();
    waiting->joinData();
    EXPECT_EQ(waiting->dataResult, 0);
}

// However the two connections of a pair are stopped, and however late the
// second stop comes, a stop on purpose ends both threads with 0 and is never
// reported as a lost connection: the server ends the data connection as soon
// as the control connection closes.
TEST_F(IODConnections, StoppingAPairOnPurposeIsNeverALostConnection)
{
    // Each entry ends a pair in its own way. The last one runs 10 rounds because both stops then
    // race with the server's closing of the data connection.
    struct Order {
        const char* name;
        int rounds;
        std::function<void(Pair&)> stop;
    };
    const std::vector<Order> orders = {
        {"the control connection alone; the server ends the data connection", 3,
         [](Pair& pair) {
             pair.control->requestStop();
             pair.joinControl();
             pair.joinData();
         }},
        {"the control connection, the data connection once the server ended it", 3,
         [](Pair& pair) {
             pair.control->requestStop();
             // Here the data connection is already closed by the server when its stop comes, yet
             // the end still counts as intended, because the control connection was stopped first.
             // A failed ASSERT leaves only this lambda.
             ASSERT_TRUE(eventually([&] { return !pair.data->isConnected(); }));
             pair.data->requestStop();
             pair.joinControl();
             pair.joinData();
         }},
        {"the data connection, then the control connection", 3,
         [](Pair& pair) {
             pair.data->requestStop();
             pair.joinData();
             pair.control->requestStop();
             pair.joinControl();
         }},
        {"both at once, the control connection first", 10, [](Pair& pair) { pair.stop(); }},
    };
    for (const Order& order : orders) {
        for (int round = 0; round < order.rounds; ++round) {
            SCOPED_TRACE(std::string(order.name) + ", round " + std::to_string(round));
            auto pair = makePair();
            ASSERT_TRUE(started(*pair));
            order.stop(*pair);
            // Also called on pairs that have already ended, so stop must be repeatable; it leaves
            // no thread running when an order returned early.
            pair->stop();
            EXPECT_EQ(pair->controlResult, 0);
            EXPECT_EQ(pair->dataResult, 0);
            EXPECT_EQ(pair->controlLost + pair->dataLost, 0);
            EXPECT_FALSE(pair->reconnect);
            EXPECT_FALSE(pair->data->isConnected());
        }
    }
}

TEST_F(IODConnections, AStopWhileTheHandshakeWaitsForItsReplyIsNoFailure)
{
    SilentHandshakeListener silent;
    ASSERT_NE(silent.port(), 0);
    // The control connection goes to the silent listener. The data port is a real one but is not
    // used, as only the control thread is started.
    Pair pair(silent.port(), server.dataPort());
    pair.startControl();
    // Once the hello has come in, the client is waiting for a reply that will not come, so the
    // stop meets it inside the handshake.
    ASSERT_TRUE(silent.takeHello());
    pair.control->requestStop();
    pair.joinControl();
    // The interrupted handshake gives 0 and not the -3 of a failed one, and does not mark the
    // connection as failed.
    EXPECT_EQ(pair.controlResult, 0);
    EXPECT_FALSE(pair.control->hasFailed());
    EXPECT_FALSE(pair.control->isConnected());
    EXPECT_EQ(pair.controlLost, 0);
    EXPECT_FALSE(pair.reconnect);
}

TEST_F(IODConnections, NothingQueuedIsLostWhenTheServerDies)
{
    const std::string row = writeRowFile(server.root(), "r.dcm", "CUT^OFF");
    {
        std::ofstream out(server.root() / "wanted.bin", std::ios::binary);
        out << "wanted";
    }
    auto old = makePair();
    ASSERT_TRUE(started(*old));
    ASSERT_EQ(server.command("rows " + row), "ok rows 1");
    // Keeps IOD_STOP back, so the server dies in the middle of an answer and the slot is still
    // held at that moment.
    ASSERT_EQ(server.command("hold on"), "ok hold on");
    auto query = queryFor("*");
    old->control->addQuery(query.get());
    EXPECT_EQ(collectAnswer(*old->data, false, 2), (std::vector<std::string>{"IOD_START", "CUT^OFF"}));

    // The journal outlives the server; what the new one gets comes after this.
    const int64_t lastBefore = server.journal().back().id;
    // The ports are noted before the kill, because the new server has to come up on the same ones.
    const uint16_t controlPort = server.controlPort();
    const uint16_t dataPort = server.dataPort();
    server.kill();
    old->joinData();
    EXPECT_EQ(old->dataResult, -4);
    EXPECT_EQ(old->dataLost, 1);

    // The end of the cut answer will not come, so the test frees the slot itself. With the slot
    // held, the query below would not be queued on a lost connection; with a free slot it is kept
    // for the next pair.
    QuerySlotEvent->set();
    old->control->addQuery(query.get());
    old->control->addSQLStatement("insert into DcmStudy (ID, PreventDelete) values (77, '0')");
    old->control->addHL7Request("HL7 after the kill", queryFor("HL7"));
    old->control->addFile("wanted.bin");
    old->joinControl();
    EXPECT_EQ(old->controlResult, -4);
    EXPECT_FALSE(old->control->isConnected());
    EXPECT_EQ(old->controlLost, 1);
    // The control thread has ended, but the statement is still in its queue and can be handed on.
    EXPECT_EQ(old->control->queuedStatementCount(), 1u);

    // The supervisor's steps: a new server on the same ports, a new pair that
    // takes the old one's queues over.
    server.start(controlPort, dataPort);
    ASSERT_EQ(server.command("rows " + row), "ok rows 1");
    old->stop();
    auto replacement = makePair();
    // Done before the new pair starts, so that its first pass already sends what the old one had
    // left. The queues move: the old connection has no statement afterwards.
    replacement->control->takeOverQueues(*old->control);
    EXPECT_EQ(old->control->queuedStatementCount(), 0u);
    ASSERT_TRUE(started(*replacement));
    EXPECT_EQ(collectAnswer(*replacement->data), (std::vector<std::string>{"IOD_START", "CUT^OFF", "IOD_STOP"}));
    const HGLOBAL wanted = awaitFile(*replacement->data, "wanted.bin", true);
    ASSERT_FALSE(IsGlobalMarker(wanted));
    GlobalFree(wanted);
    ASSERT_TRUE(server.waitForJournal([](const std::vector<ZazJournalRow>& rows) {
        return rowsOf(rows, "control", 4).size() == 1 && rowsOf(rows, "control", 25).size() == 1;
    }));
    std::vector<ZazJournalRow> journal;
    // Rows up to lastBefore belong to the old server, among them the first query; only later ones
    // show what the replacement sent.
    for (const auto& row : server.journal()) {
        if (row.id > lastBefore)
            journal.push_back(row);
    }
    // Exactly one of each: a frame that is missing was lost in the move, and a second one would
    // mean that it was sent twice.
    EXPECT_EQ(rowsOf(journal, "control", 3).size(), 1u);
    EXPECT_EQ(rowsOf(journal, "control", 1).size(), 1u);
    EXPECT_EQ(rowsOf(journal, "control", 25)[0].text, "HL7 after the kill");
    EXPECT_EQ(server.query("SELECT ID FROM DcmStudy WHERE ID = 77"), std::vector<std::string>{"77"});
}

TEST_F(IODConnections, MalformedInputFromTheServerEndsTheConnectionAndTheNextOneWorks)
{
    // 16 MiB and one byte, 16777217: the smallest length above 16 MiB, next to 0xFFFFFFFF as the
    // largest the field can hold.
    const uint32_t past = 16u * 1024u * 1024u + 1;
    struct Case {
        std::string name;
        std::string bytes; // sent on the data connection
        std::string line;
    };
    std::vector<Case> cases;
    // 16: a class registered for discarding, whose blocks are bounded too.
    for (const uint16_t messageClass : {19, 23, 24, 16}) {
        // Only three bytes follow the announced length, so the error has to come from the length
        // itself; waiting for the block would not end the connection.
        for (const uint32_t length : {0xFFFFFFFFu, past})
            cases.push_back({"class " + std::to_string(messageClass) + " length " + std::to_string(length),
                             le16(1) + le16(0) + le16(messageClass) + le32(length) + "xyz",
                             "block past its bound: class " + std::to_string(messageClass) + " block 1 length " +
                                 std::to_string(length)});
    }
    // Here the length is right, 8 bytes for "garbage!", and the failure comes from decoding.
    cases.push_back({"no dataset", le16(1) + le16(0) + le16(19) + le32(8) + "garbage!" + le32(0),
                     "block is no dataset"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devodirtest::LogCapture log;
        auto pair = makePair();
        ASSERT_TRUE(started(*pair));
        ASSERT_EQ(server.command("bytes " + std::to_string(pair->control->clientId()) + " " + hex(c.bytes)),
                  "ok bytes " + std::to_string(c.bytes.size()));
        // No stop was requested, so this join returns only because the thread ended itself over
        // the bad frame.
        pair->joinData();
        EXPECT_EQ(pair->dataResult, -4);
        EXPECT_EQ(pair->dataLost, 1);
        EXPECT_TRUE(pair->reconnect);
        EXPECT_EQ(log.count(c.line), 1u) << log.text();
    }

    // A frame cut off by the server's end of the connection.
    {
        devodirtest::LogCapture log;
        auto pair = makePair();
        ASSERT_TRUE(started(*pair));
        const std::string id = std::to_string(pair->control->clientId());
        // The frame announces 100 bytes and brings 3. The 13 bytes sent are 2 + 2 + 2 for the
        // first fields, 4 for the length and 3 of content.
        ASSERT_EQ(server.command("bytes " + id + " " + hex(le16(1) + le16(0) + le16(19) + le32(100) + "abc")),
                  "ok bytes 13");
        ASSERT_EQ(server.command("drop " + id + " data"), "ok dropped 1");
        pair->joinData();
        EXPECT_EQ(pair->dataResult, -4);
        EXPECT_EQ(log.count("frame cut short: class 19 block 1 length 100"), 1u) << log.text();
    }

    // Greetings the handshake refuses.
    const std::string features = le32(5) + "12345";
    // The first greeting has a feature block of 5 bytes, which does not divide into features of 4
    // bytes; the second announces 4294967295 bytes for its second block and sends none of them.
    for (const std::string& greeting :
         {le16(1) + le16(9) + le16(0) + features + le32(0),
          le16(1) + le16(9) + le16(0) + le32(0) + le32(0xFFFFFFFF)}) {
        devodirtest::LogCapture log;
        ASSERT_EQ(server.command("greeting " + hex(greeting)).rfind("ok greeting", 0), 0u);
        auto pair = makePair();
        pair->startControl();
        pair->joinControl();
        // A refused greeting ends like a refused connect, with -3, since the connection was never
        // fully up.
        EXPECT_EQ(pair->controlResult, -3);
        EXPECT_EQ(pair->controlLost, 1);
        EXPECT_EQ(log.count("ZAZ feature request failed"), 1u);
    }
    auto working = makePair();
    EXPECT_TRUE(started(*working));
}

TEST(IODQuerySlot, AQueryThatIsNoDicomDatasetGivesTheSlotBackAndAStopEndsTheWait)
{
    resetGlobals();
    // The connection is never started, so nothing is sent to this port. The null pointer means
    // that there is no reconnect flag to watch, and a wait for the slot can end only by the slot
    // or the stop.
    QVControlConnection control("127.0.0.1", 1, nullptr);
    control.processMessages = [] {};
    // The query takes the slot first and turns out to be no dataset. If it kept the slot, each
    // later query would wait for an answer that was never asked for.
    control.addQuery(nullptr);
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_OBJECT_0); // given back, and taken again here

    // The slot is taken: only the stop ends the wait, and the slot stays as it was.
    int rounds = 0;
    // The third turn of the wait raises the stop flag; the count of 3 below shows that the wait
    // ends in that same turn.
    control.processMessages = [&] {
        if (++rounds == 3)
            StopFlag = true;
    };
    auto query = queryFor("*");
    control.addReportQuery(query.get());
    EXPECT_EQ(rounds, 3);
    // A query that gave up must not free a slot that it never got; an earlier query would still be
    // holding it.
    EXPECT_NE(QuerySlotEvent->wait(0), WAIT_OBJECT_0);
    restoreStartingStates();
}
