// Single-object and transfer events: their format lists, peers, date-times
// and both forms.

#include "EventsTestSupport.h"
#include "QVDicomDataset.h"

#include <gtest/gtest.h>

namespace {

using evtest::readText;
using evtest::textOf;

// Checks the single-object and transfer events by writing them to text or a dataset, reading them
// into a second event and comparing getters or the text written again. Other tests feed hand-built
// text or datasets to the reader, or look at ownership: formats and peers go in by pointer, and
// the event must keep and hand out copies of its own. Only the dictionaries and the registered
// factory, set up once before the first test, are shared.
class ObjectEvents : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        evtest::loadProgramDictionaries();
        evtest::registeredFactory();
    }
};

QVDateTime dateTime(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s)
{
    QVDateTime value;
    value.setDateTime(y, mo, d, h, mi, s);
    return value;
}

// The dataset announces two items, of kinds 7 and 0. Item 0 yields no format and does not stop the
// reading, so item 1 is still read and the list has one entry.
TEST_F(ObjectEvents, DatasetItemOfAnUnknownKindIsSkipped)
{
    QVDicomDataset dataset;
    qvevent::insertText(&dataset, qvevent::eventElement(0x1011), "2");
    qvevent::insertText(&dataset, BQVObjectFormat::itemElement(0, 0x9911, 0x1021), "7");
    qvevent::insertText(&dataset, BQVObjectFormat::itemElement(1, 0x9911, 0x1021), "0");
    qvevent::insertText(&dataset, BQVObjectFormat::itemElement(1, 0x0008, 0x0018), "2.25.9");
    BQVSingleObjectEvent event(QVEventType(4), 1);
    event.readFromDataset(&dataset);
    const std::vector<IQVObjectFormat*> formats = event.getFormats();
    ASSERT_EQ(formats.size(), 1u);
    // The index is the item's place in the dataset, 1, and not its place in the list, which is 0.
    EXPECT_EQ(formats[0]->getIndex(), 1);
    ASSERT_NE(dynamic_cast<QVDicomFormat*>(formats[0]), nullptr);
    EXPECT_EQ(dynamic_cast<QVDicomFormat*>(formats[0])->getSopInstanceUid(), "2.25.9");
}

TEST_F(ObjectEvents, WritingRenumbersTheFormats)
{
    BQVSingleObjectEvent event(QVEventType(4), 1);
    for (const char* uid : {"1.1", "2.2", "3.3"}) {
        QVDicomFormat format("c", uid, 0, 0, "");
        // All three get the same index 5, so the 0, 1 and 2 found later can only come from the
        // write.
        format.setIndex(5);
        // The local format is gone after this pass, so the event has to keep a copy and not the
        // pointer.
        event.addFormat(&format);
    }
    QVDicomDataset dataset;
    event.writeToDataset(&dataset);
    const std::vector<IQVObjectFormat*> formats = event.getFormats();
    ASSERT_EQ(formats.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(formats[static_cast<size_t>(i)]->getIndex(), i);
        EXPECT_EQ(dataset.getElementValue(BQVObjectFormat::itemElement(i, 0x0008, 0x0018)),
                  TQVString(std::to_string(i + 1) + "." + std::to_string(i + 1)));
    }
    BQVSingleObjectEvent read(QVEventType(4), 1);
    read.readFromDataset(&dataset);
    ASSERT_EQ(read.getFormats().size(), 3u);
    EXPECT_EQ(dynamic_cast<QVDicomFormat*>(read.getFormats()[2])->getSopInstanceUid(), "3.3");
}

TEST_F(ObjectEvents, GetFormatGivesNullOrAnIndependentClone)
{
    BQVSingleObjectEvent event(QVEventType(4), 1);
    EXPECT_EQ(event.getFormat(), nullptr);
    const QVHL7Format hl7("text", 0, 0, "name");
    event.setFormat(&hl7);
    std::unique_ptr<IQVObjectFormat> copy = event.getFormat();
    ASSERT_NE(copy, nullptr);
    copy->setName("changed");
    EXPECT_EQ(event.getFormats()[0]->getName(), "name");
    EXPECT_NE(copy.get(), event.getFormats()[0]);
    // A null format is ignored when added, so the list keeps its one entry; given to setFormat
    // below, null empties the list.
    event.addFormat(nullptr);
    EXPECT_EQ(event.getFormats().size(), 1u);
    event.setFormat(nullptr);
    EXPECT_TRUE(event.getFormats().empty());
}

TEST_F(ObjectEvents, TextWithPeerKindOneGivesAFileSystemPeer)
{
    BQVTransferObjectEvent source(QVEventType(6), 1, 0);
    const std::string text = textOf(source);
    // No peer yet: written as kind 255.
    EXPECT_EQ(text, "6 1 0  0 0 0 255  0 0 0 0 0 0 0  0 0 0 0 0 0  0 ");
    // After the header come 0 formats, peer kind 1 and the path with its length 13, then flag 3,
    // the two date-times and the number 42.
    const std::string withPeer = "6 1 0  0 0 0 1 13 /srv/dicom/in  3 2019 12 16 10 5 7  2020 1 2 3 4 5  42 ";
    BQVTransferObjectEvent event(QVEventType(6), 1, 0);
    ASSERT_TRUE(readText(event, withPeer));
    auto* peer = dynamic_cast<QVObjectPeerFileSystem*>(event.getPeer());
    ASSERT_NE(peer, nullptr);
    // The path comes back with a closing slash that the text did not have.
    EXPECT_EQ(peer->getPath().toString(), "/srv/dicom/in/");
    EXPECT_EQ(event.getFlag(), 3);
    EXPECT_EQ(event.getFirstDateTime(), dateTime(2019, 12, 16, 10, 5, 7));
    EXPECT_EQ(event.getSecondDateTime(), dateTime(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(event.getNumber(), 42);
}

TEST_F(ObjectEvents, TransferEventRoundTripsInBothForms)
{
    const QVDicomFormat dicom("1.2.840.10008.5.1.4.1.1.7", "2.25.77", 1, 2, "SC");
    const QVHL7Format hl7("ORU^R01", 3, 4, "");
    const QVObjectPeerNetwork peer("192.168.1.5", 104, "PACS", "VIEWER", "192.168.1.6", 9);
    BQVTransferObjectEvent event(QVEventType(20), 1, -1, &dicom, &peer);
    event.addFormat(&hl7);
    event.setFirstDateTime(dateTime(2019, 12, 16, 10, 5, 7));
    event.setSecondDateTime(dateTime(2024, 2, 29, 23, 59, 58));
    // 2147483648 is one more than a signed 32-bit integer holds, so a narrower field on the way
    // would change it.
    event.setNumber(int64_t(1) << 31);

    BQVTransferObjectEvent fromText(QVEventType(20), 1, 0);
    ASSERT_TRUE(readText(fromText, textOf(event)));
    // fromText starts with flag 0, no formats and no peer, so the texts match only if flag -1,
    // both formats and the peer were read.
    EXPECT_EQ(textOf(fromText), textOf(event));

    QVDicomDataset dataset;
    event.writeToDataset(&dataset);
    // The dataset holds date-times as fourteen digits, with month to second padded to two:
    // 10:05:07 becomes 100507.
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1031)), "20191216100507");
    BQVTransferObjectEvent fromDataset(QVEventType(20), 1, 0);
    fromDataset.readFromDataset(&dataset);
    EXPECT_EQ(fromDataset.getFirstDateTime(), event.getFirstDateTime());
    EXPECT_EQ(fromDataset.getSecondDateTime(), event.getSecondDateTime());
    EXPECT_EQ(fromDataset.getFlag(), -1);
    EXPECT_EQ(fromDataset.getNumber(), int64_t(1) << 31);
    ASSERT_NE(dynamic_cast<QVObjectPeerNetwork*>(fromDataset.getPeer()), nullptr);
    EXPECT_EQ(dynamic_cast<QVObjectPeerNetwork*>(fromDataset.getPeer())->getDestinationAeTitle(), "PACS");
    ASSERT_EQ(fromDataset.getFormats().size(), 2u);
    EXPECT_EQ(dynamic_cast<QVHL7Format*>(fromDataset.getFormats()[1])->getText(), "ORU^R01");
}

TEST_F(ObjectEvents, DatasetDateTimesAreReadInBothForms)
{
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"20191216100507", true},
        {"16.12.2019 10:05:7.00", true},
        {"16.12.2019 10:05:07", true},
        {"31.02.2019 10:05:07", false},
        {"gestern", false},
    };
    for (const Case& c : cases) {
        QVDicomDataset dataset;
        qvevent::insertText(&dataset, qvevent::eventElement(0x1031), c.text);
        BQVTransferObjectEvent event(QVEventType(6), 1, 0);
        // None of the texts means 2000-01-01, so finding this value afterwards shows that an
        // unreadable text changes nothing; 31 February counts as unreadable.
        const QVDateTime before = dateTime(2000, 1, 1, 0, 0, 0);
        event.setFirstDateTime(before);
        event.readFromDataset(&dataset);
        EXPECT_EQ(event.getFirstDateTime(), c.read ? dateTime(2019, 12, 16, 10, 5, 7) : before) << c.text;
    }
    // What peers write with the display form comes back to the second.
    const QVDateTime written = dateTime(2021, 7, 3, 8, 9, 1);
    QVDicomDataset dataset;
    qvevent::insertText(&dataset, qvevent::eventElement(0x1032), written.toString());
    BQVTransferObjectEvent event(QVEventType(6), 1, 0);
    event.readFromDataset(&dataset);
    EXPECT_EQ(event.getSecondDateTime(), written);
}

TEST_F(ObjectEvents, CopiesOwnTheirFormatsAndPeer)
{
    const QVHL7Format hl7("a", 0, 0, "");
    const QVObjectPeerFileSystem folder(TQVPath("/in"));
    BQVTransferObjectEvent event(QVEventType(13), 1, 0, &hl7, &folder);
    const std::unique_ptr<IQVEvent> copy = event.clone();
    auto* transfer = dynamic_cast<BQVTransferObjectEvent*>(copy.get());
    ASSERT_NE(transfer, nullptr);
    EXPECT_NE(transfer->getPeer(), event.getPeer());
    transfer->getFormats()[0]->setName("changed");
    EXPECT_EQ(event.getFormats()[0]->getName(), "");
    // The copy's text grows by the seven letters of "changed" alone: the length before the name
    // goes from 0 to 7 and stays one digit.
    EXPECT_EQ(textOf(*copy).size(), textOf(event).size() + 7);
}

} // namespace
