// The event header in its text and dataset forms, and the handler dispatch.

#include "EventsTestSupport.h"
#include "QVDicomDataset.h"

#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

namespace {

using evtest::readText;
using evtest::textOf;

// The header alone: the smallest concrete event.
class HeaderEvent : public BQVEvent
{
public:
    HeaderEvent(int key, int16_t category) : BQVEvent(QVEventType(key), category, TQVString(), 0) {}
    // Copying through the copy constructor keeps the class and all header fields. This is the one
    // override the class needs to be instantiable.
    std::unique_ptr<IQVEvent> clone() const override { return std::make_unique<HeaderEvent>(*this); }
};

class EventHeader : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { evtest::loadProgramDictionaries(); }
};

// The step through uint8_t makes key 200 compare as 200. Read as a signed byte it would be -56.
int keyOf(const IQVEvent& event)
{
    return static_cast<uint8_t>(event.getType());
}

TEST_F(EventHeader, TextFormOfTheHeader)
{
    const HeaderEvent event(21, 1);
    // In order: key 21, category 1, name length 0 with the empty name behind it, time 0 and status
    // 0. The empty name is why two blanks meet.
    EXPECT_EQ(textOf(event), "21 1 0  0 0 ");
}

TEST_F(EventHeader, TextFormRoundTripsEveryField)
{
    struct Case {
        int key;
        int16_t category;
        const char* name;
        int64_t time;
        int32_t status;
        const char* text;
    };
    // Key, category and time are written unsigned, the status signed. Category -1 becomes 65535.
    // Key 200 is -56 as a signed byte, and 65536 - 56 gives 65480. Time -1 becomes 2^64 - 1, while
    // status -7 keeps its sign. "Neue Studie  da" counts 15 characters with its double blank.
    const Case cases[] = {
        {21, -1, "", 0, 0, "21 65535 0  0 0 "},
        {200, 2, "", 0, 0, "65480 2 0  0 0 "},
        {36, 1, "Neue Studie  da", 1234567, -7, "36 1 15 Neue Studie  da 1234567 -7 "},
        {2, 1, "x", int64_t(1) << 31, 2147483647, "2 1 1 x 2147483648 2147483647 "},
        {2, 1, "x", -1, 0, "2 1 1 x 18446744073709551615 0 "},
    };
    for (const Case& c : cases) {
        HeaderEvent event(c.key, c.category);
        event.setName(c.name);
        event.setTime(c.time);
        event.setStatus(c.status);
        // Written under a German locale without grouping or decimal comma.
        EXPECT_EQ(textOf(event), c.text);

        // Key 3 and category 9 occur in none of the cases, so a header field that is not read
        // cannot match by chance.
        HeaderEvent read(3, 9);
        ASSERT_TRUE(readText(read, c.text)) << c.text;
        EXPECT_EQ(keyOf(read), c.key) << c.text;
        EXPECT_EQ(read.getCategory(), c.category) << c.text;
        EXPECT_EQ(read.getName(), c.name) << c.text;
        EXPECT_EQ(read.getTime(), c.time) << c.text;
        EXPECT_EQ(read.getStatus(), c.status) << c.text;
    }
}

TEST_F(EventHeader, DatasetFormRoundTripsThroughAFile)
{
    devodirtest::TempFolder dir;
    HeaderEvent event(200, -1);
    event.setName("Müller & Söhne");
    // 2^31 is one more than a signed 32-bit number holds, so a narrowing anywhere on the way
    // through the file would change it.
    event.setTime(int64_t(1) << 31);
    event.setStatus(-3);
    QVDicomDataset dataset;
    event.writeToDataset(&dataset);

    // Item 0 of (9911,1000), elements under the creator "QUORVEL".
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(dataset.getDcmDataset()
                    ->findAndGetSequence(DcmTagKey(0x9911, 0x1000), sequence)
                    .good());
    ASSERT_EQ(sequence->card(), 1u);
    DcmItem* item = sequence->getItem(0);
    // The VRs those elements have under the creator "QUORVEL".
    struct Expected {
        Uint16 element;
        DcmEVR vr;
    };
    // Element 0x1005 carries the time as LO text. An IS value is limited to the signed 32-bit
    // range and could not hold 2^31.
    for (const Expected e : {Expected{0x1002, EVR_US}, Expected{0x1003, EVR_IS}, Expected{0x1004, EVR_LO},
                             Expected{0x1005, EVR_LO}, Expected{0x1007, EVR_IS}}) {
        DcmElement* node = nullptr;
        // Asserted, since the next line dereferences the node.
        ASSERT_TRUE(item->findAndGetElement(DcmTagKey(0x9911, e.element), node).good()) << e.element;
        EXPECT_EQ(node->getVR(), e.vr) << e.element;
    }
    // Key 200 is written as the negative number of its signed byte.
    EXPECT_EQ(dataset.getElement(qvevent::eventElement(0x1002))->getUint16(), 65480);
    // Category -1 goes out as the unsigned 16-bit number 65535 and has to come back as -1 below.
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1003)), "65535");
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1005)), "2147483648");

    const TQVString file = dir.file("event.dcm");
    dataset.saveFile(file);
    QVDicomDataset loaded;
    loaded.loadFile(file);
    // Starts with another key and category, so what is checked below comes from the loaded file.
    HeaderEvent read(5, 1);
    read.readFromDataset(&loaded);
    EXPECT_EQ(keyOf(read), 200);
    EXPECT_EQ(read.getCategory(), -1);
    EXPECT_EQ(read.getName(), "Müller & Söhne");
    // The time comes back whole: its element is read as a 64-bit text.
    EXPECT_EQ(read.getTime(), int64_t(1) << 31);
    EXPECT_EQ(read.getStatus(), -3);
}

TEST_F(EventHeader, AnEmptyDatasetLeavesEveryField)
{
    // Every field gets a value other than zero or empty, so a reader that stored defaults for
    // missing elements would be noticed.
    HeaderEvent event(21, 2);
    event.setName("kept");
    event.setTime(99);
    event.setStatus(4);
    QVDicomDataset empty;
    event.readFromDataset(&empty);
    EXPECT_EQ(keyOf(event), 21);
    EXPECT_EQ(event.getCategory(), 2);
    EXPECT_EQ(event.getName(), "kept");
    EXPECT_EQ(event.getTime(), 99);
    EXPECT_EQ(event.getStatus(), 4);
}

TEST_F(EventHeader, AcceptCallsTheOperationOfEachClass)
{
    // The format and the folder are declared before the events that take their addresses, and so
    // are destroyed after them.
    const QVHL7Format hl7("MSH|", 0, 0, "");
    const QVObjectPeerFileSystem folder(TQVPath("/data/in"));
    BQVSingleObjectEvent single(QVEventType(4), 1, &hl7);
    BQVTransferObjectEvent transfer(QVEventType(13), 1, 0, &hl7, &folder);
    QVReceiveObjectEvent receive(QVEventType(8), 1, 0, &hl7, &folder, 1, "a.log");
    QVRouteEvent route(QVEventType(32), 1);
    // The plain single-object event is expected as an IQVEvent pointer, the other three as
    // pointers to their own class.
    evtest::expectAcceptCalls({
        {&single, 2, static_cast<IQVEvent*>(&single)},
        {&transfer, 3, static_cast<BQVTransferObjectEvent*>(&transfer)},
        {&receive, 6, static_cast<QVReceiveObjectEvent*>(&receive)},
        {&route, 8, static_cast<QVRouteEvent*>(&route)},
    });
}

} // namespace
