// The protocol library over memory: the feature block, the bodies the send
// handlers write, the receive dispatch and the receive handlers, and what
// malformed frames and replies do.

#include "DevodirTestSupport.h"
#include "IodDictionaryTestSupport.h"
#include "IodTestSupport.h"
#include "QVDicomDataset.h"
#include "QVIODFeature.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceive.h"
#include "QVIODReceiveHandlers.h"
#include "QVIODResultData.h"
#include "QVIODSendHandlers.h"
#include "ServerGlobals.h"
#include "TQVGuard.h"

#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace iodtest;

namespace {

// DcmTag takes the VR from the loaded dictionaries, so these have to be in place first. A failed
// insert is reported as a test failure, but the dataset is still returned without that value.
std::unique_ptr<QVDicomDataset> datasetWith(const std::vector<std::pair<DcmTagKey, std::string>>& values)
{
    auto dataset = std::make_unique<QVDicomDataset>();
    for (const auto& [key, value] : values)
        EXPECT_TRUE(dataset->getDcmDataset()->putAndInsertString(DcmTag(key), value.c_str()).good());
    return dataset;
}

// Gives the bytes a dataset block should hold, so the tests compare frames with the dataset's own
// writer and not with a copied byte string.
std::string streamForm(IQVDataset& dataset)
{
    std::ostringstream out(std::ios::binary);
    dataset.writeDatasetToStream(out);
    return out.str();
}

std::string marker(const char* text)
{
    return streamForm(*datasetWith({{DcmTagKey(0x9913, 0x1030), text}}));
}

// Clears the process-wide lists and events before a test.
void resetServerGlobals()
{
    // The events and the lock are null until this call, so it has to come before they are used;
    // later calls keep the existing objects.
    CreateServerGlobals();
    ResultEvent->reset();
    // Takes away the signal the slot is created with. A later successful wait then proves that a
    // handler gave the slot back.
    QuerySlotEvent->reset();
    QVGuard guard(ServerDataLock.get(), false, true);
    ServerMessageList.clear();
    ServerVersionList.clear();
    VersionsReceived = false;
}

// The store is new for each test, but the events and lists belong to the process, so they are
// reset here; otherwise a signal left by one test could satisfy a wait in the next.
class IodFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadDictionaries();
        registerClientClassHandlers();
        resetServerGlobals();
        // The send tests expect this 7 as the client id in their frames; handlers get it through
        // setResultData.
        store.setClientId(7);
    }
    QVIODResultData store;
};

} // namespace

// The block is a 32-bit length and then one version and class pair of 4 bytes per registration: 17
// * 4 = 68, and 72 with the length, which does not count itself. The last pair therefore starts at
// byte 4 + 16 * 4 = 68.
TEST_F(IodFrames, ClientFeatureBlockListsTheSeventeenPairsInRegistrationOrder)
{
    MemoryStream memory;
    ClientFeatures.writeToStream(memory.stream);
    memory.stream.flush();
    const std::string& bytes = memory.socket.output();
    ASSERT_EQ(bytes.size(), 4u + 68u);
    EXPECT_EQ(bytes.substr(0, 4), u32(68));
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x00\x00\x00\x01", 4)); // version 0, class 256
    EXPECT_EQ(bytes.substr(68, 4), std::string("\x01\x00\x05\x00", 4)); // version 1, class 5
    // An ident is the version in the high 16 bits and the class in the low ones, so 0x10005 is
    // version 1, class 5. 0x10010 stands here twice: the feature list keeps both registrations, so
    // its order and count must not be reduced to distinct idents.
    const std::vector<uint32_t> expected = {0x100,   0x10100, 0x10020, 0x10010, 0x10,    0x10010,
                                            0x10003, 0x10011, 0x10013, 0x10004, 0x10015, 0x10017,
                                            0x10008, 0x10018, 0x10009, 0x10022, 0x10005};
    EXPECT_EQ(ClientFeatures.idents(), expected);
    // Registration runs once: a second call changes nothing.
    registerClientClassHandlers();
    EXPECT_EQ(ClientFeatures.idents().size(), 17u);
}

// Uses a factory of its own, so the process-wide handlers stay as they are. The created handler
// carries the name of the second prototype, which shows that it replaced the first.
TEST_F(IodFrames, ARegisteredIdentKeepsTheLaterPrototype)
{
    QVIODHandlerFactory factory;
    factory.registerClassHandler(0x10010, std::make_unique<QVIODDevNullHandler>(16, 1));
    auto later = std::make_unique<QVIODDevNullHandler>(16, 1);
    later->setName("later");
    factory.registerClassHandler(0x10010, std::move(later));
    EXPECT_EQ(factory.createClassHandler(0x10010)->getName(), "later");
    devodirtest::LogCapture log;
    // 65543 is 0x10007, version 1 class 7, which was not registered here: the result is null with
    // one log line, not an exception.
    EXPECT_EQ(factory.createClassHandler(65543), nullptr);
    EXPECT_EQ(log.count("createClassHandler failed. Ident: 65543"), 1u);
}

TEST_F(IodFrames, SendHandlersWriteTheirBodies)
{
    // `make` builds the handler inside the loop, so each case starts with a fresh one that has
    // written nothing.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IQVIODClassHandler>()> make;
        std::string expected;
    };
    // The study key, the second argument, becomes block 1 and the first argument block 2. Both
    // carry a closing zero byte, so an empty text still makes a block of length 1. The statement
    // has no such zero and takes one byte per character, ü being FC. The version query is a bare
    // frame of 14 bytes: three 16-bit fields and two zero lengths.
    const std::vector<Case> cases = {
        {"shown study",
         [] {
             auto h = std::make_unique<QVIODLoadedPatientDataSendHandler>(34, 1);
             h->setShownStudy("DOE", "ABC");
             return h;
         },
         frame(1, 7, 34, std::string("ABC\0", 4), std::string("DOE\0", 4))},
        {"empty study key",
         [] {
             auto h = std::make_unique<QVIODLoadedPatientDataSendHandler>(34, 1);
             h->setShownStudy("", "");
             return h;
         },
         frame(1, 7, 34, std::string("\0", 1), std::string("\0", 1))},
        {"statement in Windows-1252",
         [] {
             auto h = std::make_unique<QVIODSQLStatementRequestSendHandler>(4, 1);
             h->setStatement("UPDATE x SET n='Müller ¦'");
             return h;
         },
         frame(1, 7, 4, "UPDATE x SET n='M\xFCller \xA6'", "")},
        {"version query", [] { return std::make_unique<QVIODVersionQueryRequestHandler>(8, 1); },
         frame(1, 7, 8, "", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream memory;
        auto handler = c.make();
        handler->setOutputStream(&memory.stream);
        // The constructors get class and version only; the client id in the expected frame comes
        // from this store.
        handler->setResultData(&store);
        handler->process();
        EXPECT_EQ(memory.socket.output(), c.expected);
    }
}

TEST_F(IodFrames, DatasetBlocksCarryTheirStreamFormAndItsLength)
{
    auto query = datasetWith({{DCM_PatientName, "DOE^JOHN"}, {DCM_PatientID, "ODD"}, {DCM_StudyDate, "20200101"}});
    DcmItem* item = nullptr;
    // Item number -2 makes DCMTK append a new item, so the query also holds a nested sequence
    // whose length has to come out right.
    ASSERT_TRUE(query->getDcmDataset()->findOrCreateSequenceItem(DCM_ReferencedStudySequence, item, -2).good());
    ASSERT_TRUE(item->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3").good());
    ASSERT_TRUE(query->getDcmDataset()->putAndInsertString(DcmTag(0x9913, 0x1031), "KEY1").good());
    const std::string body = streamForm(*query);

    // The test keeps the query: both handlers here and the HL7 one below are given the same raw
    // pointer, so it has to outlive their process calls.
    const std::vector<std::pair<uint16_t, std::unique_ptr<IQVIODClassHandler>>> handlers = [&] {
        std::vector<std::pair<uint16_t, std::unique_ptr<IQVIODClassHandler>>> list;
        auto q = std::make_unique<QVIODSQLQueryRequestSendHandler>(3, 1);
        q->setQuery(query.get());
        list.emplace_back(3, std::move(q));
        auto r = std::make_unique<QVIODQueryReportRequestSendHandler>(21, 1);
        r->setQuery(query.get());
        list.emplace_back(21, std::move(r));
        return list;
    }();
    for (const auto& [messageClass, handler] : handlers) {
        SCOPED_TRACE(messageClass);
        MemoryStream memory;
        handler->setOutputStream(&memory.stream);
        handler->setResultData(&store);
        handler->process();
        EXPECT_EQ(memory.socket.output(), frame(1, 7, messageClass, body, ""));
        // The length stands in the frame ahead of the dataset, so the announced length and the
        // bytes written must agree, or the receiver would lose its place in the stream.
        EXPECT_EQ(query->getEncodedLength(), body.size());
    }

    MemoryStream memory;
    // Built with class 9, yet the expected frame carries class 25, so the number in the header is
    // not the constructor's. The text goes into block 1 without a closing zero, the dataset into
    // block 2.
    QVIODHL7RequestSendHandler hl7(9, 1);
    hl7.setText("MSH|^~\\&|");
    hl7.setRequest(query.get());
    hl7.setOutputStream(&memory.stream);
    hl7.setResultData(&store);
    hl7.process();
    EXPECT_EQ(memory.socket.output(), frame(1, 7, 25, "MSH|^~\\&|", body));
}

// Four frames of discarded classes, some with content in either block, stand before one real
// result. If a discarded block were not read to its end, the next header would be taken from the
// wrong bytes.
TEST_F(IodFrames, DiscardedFramesAreConsumedAndTheNextFrameIsRead)
{
    const std::string input = frame(0, 7, 16, "", "x") + frame(0, 7, 256, "y", "") + frame(1, 7, 5, "", "") +
                              frame(1, 7, 32, "", "") + frame(1, 7, 19, marker("IOD_STOP"), "ignored");
    // Pieces of 5 bytes split headers and lengths across reads, so fields have to be put together
    // from several receives.
    MemoryStream memory(input, 65536, 5);
    devodirtest::LogCapture log;
    std::vector<uint16_t> classes;
    for (int i = 0; i < 5; ++i)
        classes.push_back(qviod::receiveFrame(memory.stream, &store));
    EXPECT_EQ(classes, (std::vector<uint16_t>{16, 256, 5, 32, 19}));
    EXPECT_EQ(memory.socket.consumed(), input.size());
    EXPECT_EQ(log.count("createClassHandler failed"), 0u);
    // IOD_STOP in the last frame sets both events. A wait of 0 only polls, and since the events
    // are auto-reset, it also takes the signal away.
    EXPECT_EQ(QuerySlotEvent->wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(ResultEvent->wait(0), WAIT_OBJECT_0);
    QVGuard guard(&store.lock(), false, true);
    ASSERT_EQ(store.results().size(), 1u);
}

// Zeros read as endless empty frames of version 0 class 0: the first frame
// of a class nobody registered ends the connection with one line, instead
// of a line for every 14 zeros.
TEST_F(IodFrames, AFrameOfAnUnknownClassEndsTheConnection)
{
    struct Case {
        const char* name;
        std::string input;
        const char* error;
        const char* line;
    };
    // An empty frame is 3 * 2 + 2 * 4 = 14 bytes, so the first input would be 100 frames. Class 7
    // in version 1 has ident 65536 + 7 = 65543. Class 17 is registered for version 1 only, so the
    // same class in version 0 is unknown: the version is part of the key.
    const std::vector<Case> cases = {
        {"zeros", std::string(14 * 100, '\0'), "frame of unknown class: class 0 version 0",
         "createClassHandler failed. Ident: 0"},
        {"class 7", frame(1, 7, 7, "abc", "de") + frame(1, 7, 19, marker("IOD_STOP"), ""),
         "frame of unknown class: class 7 version 1", "createClassHandler failed. Ident: 65543"},
        {"file class in version 0", frame(0, 7, 17, "a.dcm", "content"), "frame of unknown class: class 17 version 0",
         "createClassHandler failed. Ident: 17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream memory(c.input, 65536, 5);
        devodirtest::LogCapture log;
        try {
            qviod::receiveFrame(memory.stream, &store);
            ADD_FAILURE() << "the frame was taken";
        } catch (const qviod::QVIODFrameError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(log.count(c.line), 1u);
        // That line and the exception's own.
        EXPECT_LE(log.count("WARN"), 2u) << log.text();
    }
    // The class 7 input has a valid result frame behind the unknown one; the empty store shows
    // that it was not taken.
    QVGuard guard(&store.lock(), false, true);
    EXPECT_TRUE(store.results().empty());
    EXPECT_TRUE(store.files().empty());
}

TEST(IodFileBound, TheRequestNamesTheMostContentAnAnswerMayCarry)
{
    // The bound is a number between or after the bars: of two numbers the first counts, and a
    // piece that is no number may stand before it, as in "a|b|7". "12a" is no number, and
    // 99999999999 does not fit 32 bits, so neither gives a bound. "|0" gives a bound of 0, which
    // differs from having none.
    const std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
        {"1.2.3/IM1|528384", 528384u},
        {"1.2.3/IM1|120000", 120000u},
        {"1.2.3/IM1|4096|1024", 4096u},
        {"1.2.3/IM1", std::nullopt},
        {"1.2.3/IM1|OFFSETS", std::nullopt},
        {"1.2.3/IM1|", std::nullopt},
        {"1.2.3/IM1|12a", std::nullopt},
        {"1.2.3/IM1|99999999999", std::nullopt},
        {"a|b|7", 7u},
        {"|0", 0u},
    };
    for (const auto& [request, bound] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(qviod::requestedFileBound(request), bound);
    }
}

// A server that announces more content than the request asked for: nothing
// is allocated for it, the file is marked as not coming and the connection
// ends, however many bytes follow.
TEST_F(IodFrames, AFileAnswerPastTheRequestedSizeEndsTheConnection)
{
    const std::string id = "1.2.3/IM1|1000";
    // A frame with an empty block 2 ends in that block's four length bytes. They are cut off and
    // replaced by F0 FF FF 7F, little endian for 0x7FFFFFF0 or 2147483632, and 65536 bytes follow.
    std::string input = frame(1, 7, 17, id, "");
    // The length of block 2 as a lying server announces it.
    input.resize(input.size() - 4);
    input += std::string("\xF0\xFF\xFF\x7F", 4) + std::string(65536, '\0');
    MemoryStream memory(input, 65536, 5);
    devodirtest::LogCapture log;
    auto handler = std::make_unique<QVIODDicomImageResponseReceiveHandler>(17, 1);
    size_t allocated = 0;
    handler->allocate = [&](uint32_t flags, size_t bytes) {
        allocated += bytes;
        return GlobalAlloc(flags, bytes);
    };
    // 0x10011 is version 1, class 17. This replaces the process-wide prototype, so that
    // receiveFrame uses a handler with the counting hook.
    QVIODHandlerFactory::instance().registerClassHandler(0x10011, std::move(handler));
    EXPECT_THROW(
        {
            try {
                qviod::receiveFrame(memory.stream, &store);
            } catch (const qviod::QVIODFrameError& e) {
                EXPECT_NE(std::string(e.what()).find("file answer past its bound: 1.2.3/IM1|1000 announces "
                                                     "2147483632 bytes, at most 1000 asked for"),
                          std::string::npos)
                    << e.what();
                // The inner catch checks the text; throwing again lets EXPECT_THROW check the
                // type.
                throw;
            }
        },
        qviod::QVIODFrameError);
    // Has to run before the test ends, because the hook refers to the local `allocated`.
    // EXPECT_THROW does not leave the test on failure, so this line is reached then too.
    QVIODHandlerFactory::instance().registerClassHandler(
        0x10011, std::make_unique<QVIODDicomImageResponseReceiveHandler>(17, 1));
    EXPECT_EQ(allocated, 0u);
    // The refusal comes from the announced length alone; most of the 65536 bytes stay unread in
    // the socket.
    EXPECT_LT(memory.socket.consumed(), 1024u);
    // The event is set on failure as well, so a thread waiting for the file can look and find the
    // marker. The marker is stored under the full request text, including its "|1000".
    EXPECT_EQ(ResultEvent->wait(0), WAIT_OBJECT_0);
    QVGuard guard(&store.lock(), false, true);
    EXPECT_EQ(store.files()[id], QVIODResultData::marker(-1));
}

TEST_F(IodFrames, OnlyAnExactIodStopGivesTheQuerySlotBack)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"IOD_STOP", true}, {"IOD_START", false}, {"iod_stop", false}, {"IOD_STOPPED", false}};
    for (const auto& [text, frees] : cases) {
        SCOPED_TRACE(text);
        // Starts each case without a signal, so one case's result cannot pass for the next one's.
        QuerySlotEvent->reset();
        MemoryStream memory(frame(1, 7, 19, marker(text), ""));
        qviod::receiveFrame(memory.stream, &store);
        EXPECT_EQ(QuerySlotEvent->wait(0) == WAIT_OBJECT_0, frees);
    }
    QVGuard guard(&store.lock(), false, true);
    // The comparison is exact in case and length, but it decides about the slot only: all four
    // texts are queued as results.
    EXPECT_EQ(store.results().size(), cases.size());
}

// An empty dataset block is logged and skipped without an exception, so the connection goes on. No
// event is set either: a waiter is not woken for nothing, and the query slot stays taken.
TEST_F(IodFrames, EmptyResultOrMessageBlockQueuesNothing)
{
    devodirtest::LogCapture log;
    MemoryStream memory(frame(1, 7, 19, "", "") + frame(1, 7, 23, "", ""));
    qviod::receiveFrame(memory.stream, &store);
    qviod::receiveFrame(memory.stream, &store);
    EXPECT_NE(ResultEvent->wait(0), WAIT_OBJECT_0);
    EXPECT_NE(QuerySlotEvent->wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(log.count("WARN"), 2u);
    QVGuard guard(ServerDataLock.get(), false, true);
    EXPECT_TRUE(ServerMessageList.empty());
}

TEST_F(IodFrames, VersionTextsSplitAtSemicolonsUntilTheFirstEmptyPiece)
{
    // An empty piece ends the list: "a;b;" gives a and b, while "a;;b" loses its b. An empty text
    // gives no versions but still counts as received, so the flag and an empty list can occur
    // together.
    const std::vector<std::pair<std::string, std::vector<TQVString>>> cases = {
        {"a;b", {"a", "b"}}, {"a;b;", {"a", "b"}}, {"a;;b", {"a"}}, {"", {}}, {"1.2.3", {"1.2.3"}}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Clears the flag and the list for each case; otherwise VersionsReceived would still be
        // true from the case before.
        resetServerGlobals();
        MemoryStream memory(frame(1, 7, 24, text, "x"));
        EXPECT_EQ(qviod::receiveFrame(memory.stream, &store), 24);
        QVGuard guard(ServerDataLock.get(), false, true);
        EXPECT_TRUE(VersionsReceived);
        EXPECT_EQ(ServerVersionList, expected);
    }
}

// Unlike results, class 23 datasets go to the process-wide list and not to the connection's store,
// so they are read under ServerDataLock. They set ResultEvent too.
TEST_F(IodFrames, ServerMessagesGoToTheProcessList)
{
    MemoryStream memory(frame(1, 7, 23, streamForm(*datasetWith({{DCM_StudyInstanceUID, "1.2.3"}})), ""));
    qviod::receiveFrame(memory.stream, &store);
    EXPECT_EQ(ResultEvent->wait(0), WAIT_OBJECT_0);
    QVGuard guard(ServerDataLock.get(), false, true);
    ASSERT_EQ(ServerMessageList.size(), 1u);
    // The list holds the interface, while elementText is called on QVDicomDataset; the cast relies
    // on the receiver having made that type.
    EXPECT_EQ(static_cast<QVDicomDataset&>(*ServerMessageList.front()).elementText(QVTagAddress(0x0020, 0x000D, 0)),
              "1.2.3");
}

TEST_F(IodFrames, FileContentIsStoredByIdWithItsMarkers)
{
    devodirtest::LogCapture log;
    // Five frames leave three entries: a.dcm, empty and b.dcm. The second a.dcm is logged and
    // dropped, and content without a name is logged and not stored.
    const std::string input = frame(1, 7, 17, "a.dcm", "content") + frame(1, 7, 17, "empty", "") +
                              frame(1, 7, 17, "a.dcm", "second") + frame(1, 7, 17, "", "orphan") +
                              frame(1, 7, 17, "b.dcm", "b");
    MemoryStream memory(input);
    for (int i = 0; i < 5; ++i)
        qviod::receiveFrame(memory.stream, &store);
    // Dropped content must still be read from the socket, or b.dcm behind it could not be found.
    EXPECT_EQ(memory.socket.consumed(), input.size());
    EXPECT_EQ(log.count("No file content for ZAZ Request: empty"), 1u);
    EXPECT_EQ(log.count("HDO requested twice: a.dcm"), 1u);
    EXPECT_EQ(log.count("Bad ZAZ file - no filename"), 1u);
    QVGuard guard(&store.lock(), false, true);
    ASSERT_EQ(store.files().size(), 3u);
    HGLOBAL a = store.files()["a.dcm"];
    ASSERT_FALSE(IsGlobalMarker(a));
    // Size 7 is "content"; "second" would be 6. The first answer stays, so a handle already stored
    // is not exchanged under a reader.
    EXPECT_EQ(GlobalSize(a), 7u);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(a)), 7), "content");
    GlobalUnlock(a);
    // An entry can be a marker instead of memory, so IsGlobalMarker has to be asked before a
    // handle is locked or sized. Here -4 stands for an answer that came without content.
    EXPECT_EQ(store.files()["empty"], QVIODResultData::marker(-4));
}

TEST_F(IodFrames, FailedAllocationsDropTheContentAndKeepTheStreamInStep)
{
    struct Case {
        const char* name;
        bool failAllocate;
        bool failReallocate;
        uint32_t length;
        const char* line;
    };
    const uint32_t step = qviod::FileContentStep;
    // The number in the log line is what had been read when the call failed: nothing for the first
    // allocation, one full step of 62914560 bytes for the reallocation. A change of
    // FileContentStep changes this text too.
    const std::vector<Case> cases = {
        {"allocation", true, false, 10, "GlobalAlloc failed (read:0)"},
        {"reallocation", false, true, step + 1, "GlobalReAlloc failed (read:62914560)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVIODResultData target;
        devodirtest::LogCapture log;
        const std::string input = frame(1, 7, 17, "big", std::string(c.length, 'x')) + frame(1, 7, 17, "next", "n");
        // Pieces of up to 1 MiB instead of 4096 bytes keep the number of reads down for content of
        // a whole step.
        MemoryStream memory(input, 65536, 1 << 20);
        // Driven directly and not through the factory, so the failing hooks touch this handler
        // alone.
        QVIODDicomImageResponseReceiveHandler handler(17, 1);
        if (c.failAllocate)
            handler.allocate = [](uint32_t, size_t) -> HGLOBAL { return nullptr; };
        if (c.failReallocate)
            handler.reallocate = [](HGLOBAL, size_t, uint32_t) -> HGLOBAL { return nullptr; };
        handler.setInputStream(&memory.stream);
        handler.setResultData(&target);
        // process expects the stream to stand behind the frame header, so the header is read
        // first, as receiveFrame would do.
        qviod::readHeader(memory.stream);
        handler.process();
        // The next frame goes through the normal dispatch; it can be read only if the content
        // without memory was taken off the socket completely.
        qviod::receiveFrame(memory.stream, &target);
        EXPECT_EQ(memory.socket.consumed(), input.size());
        EXPECT_EQ(log.count(c.line), 1u);
        EXPECT_EQ(log.count("Can't allocated data for iod file. trashing data from socket (size:" +
                            std::to_string(c.length) + ")"),
                  1u);
        QVGuard guard(&target.lock(), false, true);
        EXPECT_EQ(target.files()["big"], QVIODResultData::marker(-1));
        EXPECT_FALSE(IsGlobalMarker(target.files()["next"]));
    }
}

TEST_F(IodFrames, ContentOfOneStepTakesOneAllocationAndOneByteMoreAReallocation)
{
    const uint32_t step = qviod::FileContentStep;
    // The two lengths sit on either side of the boundary: `step` fills the first allocation
    // exactly, and step + 1 needs one byte more.
    for (const uint32_t length : {step, step + 1}) {
        SCOPED_TRACE(length);
        QVIODResultData target;
        std::string content(length, '\0');
        // Marks the last byte. In the longer case it is the one byte read after the reallocation,
        // so finding it at length - 1 shows that the handler went on at the right offset in the
        // new block.
        content.back() = 'z';
        MemoryStream memory(frame(1, 7, 17, "f", content), 65536, 1 << 20);
        std::vector<size_t> allocations;
        std::vector<size_t> reallocations;
        QVIODDicomImageResponseReceiveHandler handler(17, 1);
        handler.allocate = [&](uint32_t flags, size_t bytes) {
            allocations.push_back(bytes);
            return GlobalAlloc(flags, bytes);
        };
        handler.reallocate = [&](HGLOBAL h, size_t bytes, uint32_t flags) {
            reallocations.push_back(bytes);
            return GlobalReAlloc(h, bytes, flags);
        };
        handler.setInputStream(&memory.stream);
        handler.setResultData(&target);
        qviod::readHeader(memory.stream);
        handler.process();
        EXPECT_EQ(allocations, std::vector<size_t>{step});
        // The block grows to the length still needed, step + 1, and not by another whole step; the
        // stored handle therefore has exactly the content's size.
        EXPECT_EQ(reallocations, length == step ? std::vector<size_t>{} : std::vector<size_t>{size_t(step) + 1});
        QVGuard guard(&target.lock(), false, true);
        HGLOBAL h = target.files()["f"];
        ASSERT_EQ(GlobalSize(h), length);
        EXPECT_EQ(static_cast<const char*>(GlobalLock(h))[length - 1], 'z');
        GlobalUnlock(h);
    }
}

TEST_F(IodFrames, MalformedFramesFailWithClassBlockAndLength)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // One above the limit, the smallest length that must be refused; 0xFFFFFFFF is the other
    // extreme.
    const uint32_t past = qviod::MaxBlockLength + 1;
    std::vector<Case> cases;
    // 16: a class registered for discarding, whose blocks are bounded too.
    for (const uint16_t messageClass : {19, 23, 24, 16}) {
        for (const uint32_t length : {0xFFFFFFFFu, past}) {
            // Just "abc" follows the length, so the text proves that the bound is tested before
            // the data is read; otherwise the error would be "frame cut short".
            cases.push_back({"length past its bound",
                             u16(1) + u16(7) + u16(messageClass) + u32(length) + "abc",
                             "block past its bound: class " + std::to_string(messageClass) + " block 1 length " +
                                 std::to_string(length)});
        }
    }
    // Block 1 is empty and valid here, which lets the reader get as far as the length of block 2.
    cases.push_back({"block 2 past its bound", u16(1) + u16(7) + u16(19) + u32(0) + u32(past),
                     "block past its bound: class 19 block 2 length " + std::to_string(past)});
    cases.push_back({"no dataset", frame(1, 7, 19, "not a dataset at all", ""), "block is no dataset"});
    // 100 bytes are within the bound but only 5 follow, so the closed socket ends the read. It has
    // to surface as a frame error with class, block and length, not as the socket's own exception.
    cases.push_back({"cut in block", u16(1) + u16(7) + u16(23) + u32(100) + "short", "frame cut short: class 23 block 1 length 100"});
    cases.push_back({"cut in header", u16(1) + u16(7), "frame cut short: header"});
    cases.push_back({"file id past its bound", u16(1) + u16(7) + u16(17) + u32(past), "block past its bound: class 17 block 1"});
    for (const Case& c : cases) {
        // The parentheses make a std::string first; two plain character pointers could not be
        // added.
        SCOPED_TRACE(c.name + (" " + c.text));
        MemoryStream memory(c.bytes);
        try {
            qviod::receiveFrame(memory.stream, &store);
            ADD_FAILURE() << "no error";
        } catch (const qviod::QVIODFrameError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
    QVGuard guard(&store.lock(), false, true);
    EXPECT_TRUE(store.results().empty());
}

TEST_F(IodFrames, HandshakeReplyGivesTheClientIdOrFails)
{
    // Block 1 is a length of 8 and two pairs of version and class, 12 bytes with its length. The
    // whole reply is 6 header bytes, these 12, and 8 for block 2: 26 bytes, all of which must be
    // consumed so that the first real frame starts in the right place.
    const std::string features = u32(8) + u16(1) + u16(3) + u16(1) + u16(19);
    MemoryStream good(u16(1) + u16(42) + u16(0) + features + u32(4) + "ZAZ!");
    EXPECT_EQ(qviod::readHandshakeReply(good.stream), 42);
    EXPECT_EQ(good.socket.consumed(), 6 + features.size() + 8);

    // Five bytes cannot be whole pairs of 4. 0xFFFFFFFC is a multiple of 4, so it passes that rule
    // and only the bound can refuse it. The last reply ends after 2 of its 6 header bytes.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {u16(1) + u16(42) + u16(0) + u32(5) + "12345" + u32(0), "not a multiple of 4"},
        {u16(1) + u16(42) + u16(0) + features + u32(0xFFFFFFFF), "block past its bound: class 0 block 2"},
        {u16(1) + u16(42) + u16(0) + u32(0xFFFFFFFC), "block past its bound: class 0 block 1"},
        {u16(1), "frame cut short: header"},
    };
    for (const auto& [bytes, text] : bad) {
        SCOPED_TRACE(text);
        MemoryStream memory(bytes);
        try {
            qviod::readHandshakeReply(memory.stream);
            ADD_FAILURE() << "no error";
        } catch (const qviod::QVIODFrameError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}
