// Texts from outside that break off, lie about their sizes or name kinds
// without prototype: the read stops with the stream failed, nothing of the
// announced size is allocated, and the event keeps what was read before.

#include "EventsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using evtest::readText;

class MalformedTexts : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { evtest::registeredFactory(); }
};

TEST_F(MalformedTexts, FailTheStreamAndKeepWhatWasRead)
{
    struct Case {
        const char* what;
        int key;
        std::string text;
        size_t formats; // formats the event holds after the read
        bool hasPeer;
        int64_t number;
        size_t routeEntries;
    };
    const std::string header = "6 1 4 Name 5 0 ";
    const std::string noFormats = "0 ";
    const std::string peer = "1 4 /in/  ";
    const Case cases[] = {
        {"unknown format kind", 6, header + "2 1 0 0 0  3 HL7 7 0 0 0  ", 1, false, 11, 0},
        {"unknown peer kind", 6, header + noFormats + "3 1 4 /in/  0 ", 0, false, 11, 0},
        {"format count of 4*10^9", 6, header + "4000000000 0 0 0 0  ", 0, false, 11, 0},
        {"format count above the bound", 6, header + "100001 0 0 0 0  ", 0, false, 11, 0},
        {"route count of 4*10^9", 32,
         header + noFormats + "255  0 2019 1 2 3 4 5  2019 1 2 3 4 5  99 4000000000 1 A ", 0, false, 99, 0},
        {"route count above the bound", 32,
         header + noFormats + "255  0 2019 1 2 3 4 5  2019 1 2 3 4 5  99 100001 1 A ", 0, false, 99, 0},
        {"sized text of 2^31 bytes", 6, header + noFormats + "1 2147483648 /in/  0 ", 0, true, 11, 0},
        {"text cut inside a date-time", 6, header + noFormats + peer + "0 2019 12 1", 0, true, 11, 0},
        {"date-time of no day", 6, header + noFormats + peer + "0 2019 2 30 1 2 3  2019 1 2 3 4 5  8 ", 0, true, 11, 0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(c.key));
        ASSERT_NE(event, nullptr) << c.what;
        auto* transfer = dynamic_cast<BQVTransferObjectEvent*>(event.get());
        transfer->setNumber(11);
        EXPECT_FALSE(readText(*event, c.text)) << c.what;
        // The header before the fault was read.
        EXPECT_EQ(event->getName(), "Name") << c.what;
        EXPECT_EQ(event->getTime(), 5) << c.what;
        EXPECT_EQ(transfer->getFormats().size(), c.formats) << c.what;
        EXPECT_EQ(transfer->getPeer() != nullptr, c.hasPeer) << c.what;
        EXPECT_EQ(transfer->getNumber(), c.number) << c.what;
        if (auto* route = dynamic_cast<QVRouteEvent*>(transfer)) {
            EXPECT_EQ(route->getRoute().size(), c.routeEntries) << c.what;
        }
    }
}

TEST_F(MalformedTexts, AShortTextKeepsTheEntryItEndsIn)
{
    const std::string transferPart = "32 1 0  0 0 0 255  0 0 0 0 0 0 0  0 0 0 0 0 0  0 ";
    QVRouteEvent event(QVEventType(32), 1);
    EXPECT_FALSE(readText(event, transferPart + "3 1 A "));
    EXPECT_EQ(event.getRoute(), std::vector<TQVString>({"A", ""}));
    // Up to the bound the count is believed, as far as the text goes.
    QVRouteEvent bounded(QVEventType(32), 1);
    EXPECT_FALSE(readText(bounded, transferPart + "100000 1 A "));
    EXPECT_EQ(bounded.getRoute(), std::vector<TQVString>({"A", ""}));
}

TEST_F(MalformedTexts, ATextEndingAfterTheLastFlagIsRead)
{
    const QVObjectPeerFileSystem folder(TQVPath("/in"));
    QVReceiveObjectEvent event(QVEventType(8), 1, 0, nullptr, &folder, 3, "a.dcm");
    std::string text = evtest::textOf(event);
    text.pop_back();
    QVReceiveObjectEvent read(QVEventType(8), 1, 0, nullptr, nullptr, 0, "");
    readText(read, text);
    EXPECT_EQ(read.getValue(), 3);
    EXPECT_EQ(read.getFileName(), "a.dcm");
}

} // namespace

namespace {

// Counts far beyond what the text holds and sizes that cannot be allocated,
// in the status and call-study texts: a refused count inside the guards of
// the status event or the study record is logged and empties that list;
// elsewhere the stream fails and nothing more is added.
TEST_F(MalformedTexts, StatusAndCallStudyCounts)
{
    const std::string status = "36 1 0  0 0 4 Test ";
    const std::string study = "3 1.2 ";
    const std::string series = "0  0  0 0 0 0 0 0  ";
    struct Case {
        const char* what;
        int key;
        std::string text;
        const char* logLine; // the ERROR line, or "" for none
        size_t studies;      // records after the read (or pairs for key 60)
        size_t series;       // series of the first study
        size_t entries;      // entries of its first series
    };
    const Case cases[] = {
        {"studies 100,001", 36, status + "100001 " + study + "0 ", "Failed to read StatusEvent from Stream", 0, 0, 0},
        {"studies 4*10^9", 36, status + "4000000000 " + study + "0 ", "Failed to read StatusEvent from Stream", 0, 0,
         0},
        {"series 100,001", 36, status + "2 " + study + "100001 " + series, "Failed to read StudyStatus from Stream", 1,
         0, 0},
        {"series 4*10^9", 36, status + "1 " + study + "4000000000 " + series, "Failed to read StudyStatus from Stream",
         1, 0, 0},
        {"entries 100,001", 36, status + "1 " + study + "2 " + series + "100001 1 1 1 X ", "", 1, 1, 0},
        {"entries 4*10^9", 36, status + "1 " + study + "1 " + series + "4000000000 1 1 1 X ", "", 1, 1, 0},
        {"pairs 100,001", 60, "60 1 0  0 0 100001 1 a 1 b ", "", 0, 0, 0},
        {"pairs 4*10^9", 60, "60 1 0  0 0 4000000000 1 a 1 b ", "", 0, 0, 0},
        {"sized user of 2^31 bytes", 36, status + "1 " + study + "1 " + series + "1 1 1 2147483648 X ", "", 1, 1, 1},
        {"sized pair key of 2^31 bytes", 60, "60 1 0  0 0 2 2147483648 a 1 b ", "", 1, 0, 0},
        {"text cut inside a series", 36, status + "1 " + study + "1 0  0  2019 12", "", 1, 1, 0},
        {"status query with studies 4*10^9", 35, "35 1 0  0 0 0  4000000000 9 localhost 1 N 1 2 3 ",
         "Failed to read StatusEvent from Stream", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(c.key));
        ASSERT_NE(event, nullptr) << c.what;
        devodirtest::LogCapture log(QV_LOG_TRACE);
        EXPECT_FALSE(readText(*event, c.text)) << c.what;
        if (*c.logLine != '\0') {
            EXPECT_EQ(log.count(c.logLine), 1u) << c.what << ": " << log.text();
        } else {
            EXPECT_EQ(log.text(), "") << c.what;
        }
        if (auto* call = dynamic_cast<QVCallStudyEvent*>(event.get())) {
            EXPECT_EQ(call->getValuePairs().size(), c.studies) << c.what;
            continue;
        }
        const auto& studies = dynamic_cast<BQVStatusEvent&>(*event).getStudyStatusInfos();
        ASSERT_EQ(studies.size(), c.studies) << c.what;
        EXPECT_EQ(dynamic_cast<BQVStatusEvent&>(*event).getEventText(), c.key == 35 ? "" : "Test") << c.what;
        if (studies.empty())
            continue;
        EXPECT_EQ(studies[0].getStudyInstanceUID(), "1.2") << c.what;
        const auto& seriesRead = studies[0].getSeriesStatusInfos();
        ASSERT_EQ(seriesRead.size(), c.series) << c.what;
        if (!seriesRead.empty()) {
            EXPECT_EQ(seriesRead[0].getStatusInfos().size(), c.entries) << c.what;
        }
    }
}

// Short texts that announce the largest count believed at every level of
// their lists: each list stops where the text breaks off, so what is read,
// and what the event writes again, stays of the size of the text. (A text of
// 68 bytes once gave 100,000 studies of which the first held 100,000 series
// and took seconds on the window's thread.)
TEST_F(MalformedTexts, AnnouncedCountsGoNoFurtherThanTheText)
{
    const std::string nested = "0  100000 1 a 100000 0  0  0 0 0 0 0 0  100000 1 1 1 X ";
    struct Case {
        const char* what;
        int key;
        std::string text;
        size_t first;   // studies, pairs, route entries or formats read
        size_t series;  // series of the first study
        size_t entries; // entries of its first series
    };
    const Case cases[] = {
        {"status event", 36, "36 1 0  0 0 " + nested, 1, 1, 2},
        {"status query", 35, "35 1 0  0 0 " + nested, 1, 1, 2},
        {"call study", 60, "60 1 0  0 0 100000 1 a 1 b ", 2, 0, 0},
        {"route", 32, "32 1 0  0 0 0 255  0 0 0 0 0 0 0  0 0 0 0 0 0  0 100000 1 A ", 2, 0, 0},
        {"formats", 6, "6 1 4 Name 5 0 100000 1 0 0 0  ", 1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(c.key));
        ASSERT_NE(event, nullptr) << c.what;
        EXPECT_FALSE(readText(*event, c.text)) << c.what;
        if (auto* status = dynamic_cast<BQVStatusEvent*>(event.get())) {
            const auto& studies = status->getStudyStatusInfos();
            ASSERT_EQ(studies.size(), c.first) << c.what;
            EXPECT_EQ(studies[0].getStudyInstanceUID(), "a") << c.what;
            const auto& series = studies[0].getSeriesStatusInfos();
            ASSERT_EQ(series.size(), c.series) << c.what;
            ASSERT_EQ(series[0].getStatusInfos().size(), c.entries) << c.what;
            EXPECT_EQ(series[0].getStatusInfos()[0].getUser(), "X") << c.what;
        } else if (auto* call = dynamic_cast<QVCallStudyEvent*>(event.get())) {
            EXPECT_EQ(call->getValuePairs().size(), c.first) << c.what;
        } else if (auto* route = dynamic_cast<QVRouteEvent*>(event.get())) {
            EXPECT_EQ(route->getRoute().size(), c.first) << c.what;
        } else {
            EXPECT_EQ(dynamic_cast<BQVSingleObjectEvent&>(*event).getFormats().size(), c.first) << c.what;
        }
        // Written again, the event is about as long as what it was read from.
        EXPECT_LT(evtest::textOf(*event).size(), 4 * c.text.size()) << c.what;
    }
}

// A refused count leaves the settings of a status query as they were.
TEST_F(MalformedTexts, StatusQuerySettingsAfterARefusedCount)
{
    const std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(35));
    readText(*event, "35 1 0  0 0 0  100001 9 otherhost 1 N 1 2 3 ");
    const QVConfigCorbaServer& server = dynamic_cast<QVStatusQueryEvent&>(*event).getCorbaServer();
    EXPECT_EQ(server.getHost(), "localhost");
    EXPECT_EQ(server.getPort(), 1050);
    EXPECT_FALSE(server.isValueSet());
}

} // namespace
