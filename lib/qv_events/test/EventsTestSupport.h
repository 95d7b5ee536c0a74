#pragma once
// Shared helpers of the event tests: the program's dictionaries, the
// start-up's prototypes, a handler that records which of
// its operations was called (and a table check of the events' accept), and
// the text form through streams that carry a
// German locale (the program runs under one).

#include "BQVEventFactory.h"
#include "BQVStatusEvent.h"
#include "BQVTransferObjectEvent.h"
#include "DevodirTestSupport.h"
#include "IQVEventHandler.h"
#include "QVDataDictionary.h"
#include "QVBurnStatusEvent.h"
#include "QVCallStudyEvent.h"
#include "QVDicomFormat.h"
#include "QVErrorEvent.h"
#include "QVEventPrototypes.h"
#include "QVEventText.h"
#include "QVHL7Format.h"
#include "QVJobStatusInfo.h"
#include "QVObjectPeerFileSystem.h"
#include "QVObjectPeerNetwork.h"
#include "QVPoolStatusEvent.h"
#include "QVReceiveObjectEvent.h"
#include "QVRouteEvent.h"
#include "QVSimpleEvent.h"
#include "QVStatusQueryEvent.h"
#include "QVZuvorEvent.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include <filesystem>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>

namespace evtest {

inline void loadProgramDictionaries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::filesystem::path folder = devodirtest::dataFolder() / "program";
        ASSERT_TRUE(QVLoadDataDictionary(DEVODIR_DCMTK_DICTIONARY));
        ASSERT_TRUE(QVLoadDataDictionary((folder / "private.dic").string()));
    });
}

// The process-wide factory with the start-up's prototypes.
inline BQVEventFactory& registeredFactory()
{
    RegisterEventPrototypes();
    return BQVEventFactory::instance();
}

// A locale with "," as decimal sign and "." between thousands.
inline std::locale germanLocale()
{
    try {
        return std::locale("de_DE.UTF-8");
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

inline std::string textOf(const IQVEvent& event)
{
    std::ostringstream out;
    out.imbue(germanLocale());
    event.writeToStream(out);
    return out.str();
}

// Reads the text into the event; true when the stream did not fail.
inline bool readText(IQVEvent& event, const std::string& text)
{
    std::istringstream in(text);
    in.imbue(germanLocale());
    event.readFromStream(in);
    return !in.fail();
}

// Records the number of the handler operation called and its argument.
class RecordingHandler : public IQVEventHandler
{
public:
    int operation = -1;
    const void* argument = nullptr;

    void handleUnusedEvent1(IQVEvent* e) override { record(1, e); }
    void handleEvent(IQVEvent* e) override { record(2, e); }
    void handleTransferObjectEvent(BQVTransferObjectEvent* e) override { record(3, e); }
    void handleUnusedEvent4(IQVEvent* e) override { record(4, e); }
    void handlePoolStatusEvent(QVPoolStatusEvent* e) override { record(5, e); }
    void handleReceiveObjectEvent(QVReceiveObjectEvent* e) override { record(6, e); }
    void handleErrorEvent(QVErrorEvent* e) override { record(7, e); }
    void handleRouteEvent(QVRouteEvent* e) override { record(8, e); }
    void handleStatusEvent(BQVStatusEvent* e) override { record(9, e); }
    void handleStatusQueryEvent(QVStatusQueryEvent* e) override { record(10, e); }
    void handleJobStatusInfo(QVJobStatusInfo* e) override { record(11, e); }
    void handleBurnStatusEvent(QVBurnStatusEvent* e) override { record(12, e); }
    void handleZuvorEvent(QVZuvorEvent* e) override { record(13, e); }
    void handleCallStudyEvent(QVCallStudyEvent* e) override { record(14, e); }

private:
    void record(int number, const void* e)
    {
        operation = number;
        argument = e;
    }
};

// An event, the handler operation its accept must call, and the argument
// that operation must get (the event as that operation's class).
struct AcceptCase {
    IQVEvent* event;
    int operation;
    const void* argument;
};

// Each event's accept calls its own operation of the handler, with itself.
inline void expectAcceptCalls(std::initializer_list<AcceptCase> cases)
{
    for (const AcceptCase& c : cases) {
        RecordingHandler handler;
        c.event->accept(&handler);
        EXPECT_EQ(handler.operation, c.operation);
        EXPECT_EQ(handler.argument, c.argument) << c.operation;
    }
}

} // namespace evtest
