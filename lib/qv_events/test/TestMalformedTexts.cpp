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

TEST_F(MalformedTexts, AShortTextStillAppendsEmptyEntries)
{
    const std::string transferPart = "32 1 0  0 0 0 255  0 0 0 0 0 0 0  0 0 0 0 0 0  0 ";
    QVRouteEvent event(QVEventType(32), 1);
    EXPECT_FALSE(readText(event, transferPart + "3 1 A "));
    EXPECT_EQ(event.getRoute(), std::vector<TQVString>({"A", "", ""}));
    // Up to the bound the count is believed.
    QVRouteEvent bounded(QVEventType(32), 1);
    EXPECT_FALSE(readText(bounded, transferPart + "100000 1 A "));
    ASSERT_EQ(bounded.getRoute().size(), 100000u);
    EXPECT_EQ(bounded.getRoute()[0], "A");
    EXPECT_EQ(bounded.getRoute()[99999], "");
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
