// Receive-object and route events in both forms.

#include "EventsTestSupport.h"
#include "QVDicomDataset.h"

#include <gtest/gtest.h>

namespace {

using evtest::readText;
using evtest::textOf;

// Checks that receive-object and route events keep their data through the text and dataset forms.
// A receive event's text is that of a transfer event followed by its value, file name and four
// flags, so the two parts are compared separately. A route is an ordered list in which repeated
// and empty entries count. Reading adds to that list, so the route readers start empty except
// where the adding itself is tested.
class ReceiveRoute : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        evtest::loadProgramDictionaries();
        evtest::registeredFactory();
    }
};

std::vector<TQVString> routeOf(const QVRouteEvent& event)
{
    return event.getRoute();
}

// A route event with the given entries.
QVRouteEvent routeEvent(std::initializer_list<const char*> entries)
{
    QVRouteEvent event(QVEventType(32), 1);
    for (const char* entry : entries)
        event.addRouteEntry(entry);
    return event;
}

TEST_F(ReceiveRoute, ReceiveTailAndBack)
{
    const QVObjectPeerFileSystem folder(TQVPath("/in"));
    QVReceiveObjectEvent event(QVEventType(8), 1, 0, nullptr, &folder, -1, "");
    event.setFlag(1, true);
    event.setFlag(4, true);
    const std::string text = textOf(event);
    BQVTransferObjectEvent transferPart(QVEventType(8), 1, 0, nullptr, &folder);
    // Checked with ASSERT because the next line cuts the text at this length, and substr throws if
    // the text is shorter.
    ASSERT_EQ(text.substr(0, textOf(transferPart).size()), textOf(transferPart));
    // Value -1, then the empty file name as length 0 and two blanks, then flags 1 to 4.
    EXPECT_EQ(text.substr(textOf(transferPart).size()), "-1 0  1 0 0 1 ");

    // The reader starts with value 5 and a file name, so the empty name in the text must replace
    // the old one.
    QVReceiveObjectEvent read(QVEventType(8), 1, 0, nullptr, nullptr, 5, "old.log");
    ASSERT_TRUE(readText(read, text));
    EXPECT_EQ(read.getValue(), -1);
    EXPECT_EQ(read.getFileName(), "");
    EXPECT_EQ(std::vector<bool>({read.getFlag(1), read.getFlag(2), read.getFlag(3), read.getFlag(4)}),
              std::vector<bool>({true, false, false, true}));
    EXPECT_EQ(textOf(read), text);
}

TEST_F(ReceiveRoute, ReceiveDatasetKeepsTheFileNameOnTheTopLevel)
{
    const QVDicomFormat dicom("1.2", "3.4", 0, 0, "");
    const QVObjectPeerFileSystem folder(TQVPath("/in"));
    QVReceiveObjectEvent event(QVEventType(24), 1, 0, &dicom, &folder, 17, "bild 1.dcm");
    event.setFlag(3, true);
    QVDicomDataset dataset;
    event.writeToDataset(&dataset);
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(0x3333, 0x1004, 0)), "bild 1.dcm");
    // The element with the same number inside the event item stays empty; the file name is not
    // stored there.
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1004)), "");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(0x3333, 0x1003, 0)), "/in/");

    QVReceiveObjectEvent read(QVEventType(24), 1, 0, nullptr, nullptr, 0, "");
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getValue(), 17);
    EXPECT_EQ(read.getFileName(), "bild 1.dcm");
    EXPECT_TRUE(read.getFlag(3));
    EXPECT_FALSE(read.getFlag(1));
}

TEST_F(ReceiveRoute, AFlagElementOfTwoReadsTrue)
{
    QVDicomDataset dataset;
    // Element 0x1083 belongs to flag 2. The value 2 counts as set, so reading does not compare
    // with 1; flag 1 has no element and stays false.
    qvevent::insertText(&dataset, qvevent::eventElement(0x1083), "2");
    QVReceiveObjectEvent event(QVEventType(8), 1, 0, nullptr, nullptr, 0, "");
    event.readFromDataset(&dataset);
    EXPECT_TRUE(event.getFlag(2));
    EXPECT_FALSE(event.getFlag(1));
}

TEST_F(ReceiveRoute, RouteKeepsItsEntriesInOrderThroughBothForms)
{
    const QVRouteEvent event = routeEvent({"A", "B", "A"});
    const std::string text = textOf(event);
    EXPECT_EQ(text.substr(text.size() - 15), " 3 1 A 1 B 1 A ");
    QVRouteEvent fromText(QVEventType(32), 1);
    ASSERT_TRUE(readText(fromText, text));
    EXPECT_EQ(routeOf(fromText), std::vector<TQVString>({"A", "B", "A"}));

    QVDicomDataset dataset;
    QVRouteEvent writer = routeEvent({"A", "B", "A"});
    writer.writeToDataset(&dataset);
    QVRouteEvent fromDataset(QVEventType(32), 1);
    fromDataset.readFromDataset(&dataset);
    EXPECT_EQ(routeOf(fromDataset), std::vector<TQVString>({"A", "B", "A"}));
}

TEST_F(ReceiveRoute, AnEmptyEntryIsWrittenAsZeroAndTwoBlanks)
{
    const QVRouteEvent event = routeEvent({""});
    const std::string text = textOf(event);
    // Count 1, length 0, the blank after the length and the blank after the empty text; the entry
    // survives as one empty string.
    EXPECT_EQ(text.substr(text.size() - 6), " 1 0  ");
    QVRouteEvent read(QVEventType(32), 1);
    ASSERT_TRUE(readText(read, text));
    EXPECT_EQ(routeOf(read), std::vector<TQVString>({""}));
}

TEST_F(ReceiveRoute, DatasetCountWithoutItemOneReadsItemsZeroAndTwo)
{
    QVDicomDataset dataset;
    qvevent::insertText(&dataset, qvevent::eventElement(0x1012), "3");
    for (const int k : {0, 2}) {
        // The address is built anew for each k, from the outside in: entry k of (9911,1090), the
        // item tag (FFFE,E000), then (9911,1091).
        QVTagAddress address = qvevent::eventItem();
        address.append(0x9911, 0x1090, k);
        address.append(0xFFFE, 0xE000, 0);
        address.append(0x9911, 0x1091, 0);
        qvevent::insertText(&dataset, address, k == 0 ? "erster" : "dritter");
    }
    QVRouteEvent event(QVEventType(33), 1);
    event.readFromDataset(&dataset);
    // The missing item 1 neither ends the reading nor leaves an empty entry.
    EXPECT_EQ(routeOf(event), std::vector<TQVString>({"erster", "dritter"}));
}

TEST_F(ReceiveRoute, ReadingAppendsToTheRoute)
{
    QVRouteEvent event = routeEvent({"X"});
    ASSERT_TRUE(readText(event, textOf(routeEvent({"Y", "Z"}))));
    EXPECT_EQ(routeOf(event), std::vector<TQVString>({"X", "Y", "Z"}));
}

TEST_F(ReceiveRoute, ACopyKeepsTheSourcesTime)
{
    QVRouteEvent event = routeEvent({"A"});
    // 2^40 does not fit in 32 bits, so the copy must carry the full time.
    event.setTime(int64_t(1) << 40);
    const std::unique_ptr<IQVEvent> copy = event.clone();
    EXPECT_EQ(copy->getTime(), int64_t(1) << 40);
    ASSERT_NE(dynamic_cast<QVRouteEvent*>(copy.get()), nullptr);
    EXPECT_EQ(routeOf(*dynamic_cast<QVRouteEvent*>(copy.get())), std::vector<TQVString>({"A"}));
}

} // namespace
