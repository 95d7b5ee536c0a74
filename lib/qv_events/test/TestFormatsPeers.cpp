// Object formats and peers: their text and dataset forms, their kinds,
// copies and the network peer's assignment.

#include "BQVObjectFormat.h"
#include "BQVObjectPeer.h"
#include "EventsTestSupport.h"
#include "QVDicomDataset.h"
#include "QVException.h"

#include <gtest/gtest.h>

namespace {

class FormatsPeers : public ::testing::Test
{
protected:
    // Runs once before the first test: the dictionaries serve the dataset forms, and the factory
    // gets its prototypes.
    static void SetUpTestSuite()
    {
        evtest::loadProgramDictionaries();
        evtest::registeredFactory();
    }
};

// Works for formats and peers alike, as it needs only writeToStream. The German locale would turn
// 65535 into 65.535 if a writer formatted numbers by the stream's locale.
template <class T>
std::string written(const T& object)
{
    std::ostringstream out;
    out.imbue(evtest::germanLocale());
    object.writeToStream(out);
    return out.str();
}

TEST_F(FormatsPeers, DicomFormatKeepsItsUidsApartThroughTheText)
{
    QVDicomFormat format("1.2.840.10008.5.1.4.1.1.2", "2.25.1234", int64_t(1) << 40, -2, "CT Bild");
    format.setNumber(77);
    const std::string text = written(format);
    // The text order differs from the constructor's: kind 0, the two numbers, the name, then the
    // instance UID (9 characters) before the class UID (25), and last the number 77. The -2 is
    // written unsigned as 2^64 - 2.
    EXPECT_EQ(text, "0 1099511627776 18446744073709551614 7 CT Bild 9 2.25.1234 25 1.2.840.10008.5.1.4.1.1.2 77 ");

    std::istringstream in(text);
    // The kind has to be taken off first, because readFromStream starts behind it. A caller uses
    // it to choose the class to read into.
    EXPECT_EQ(BQVObjectFormat::readKindFromStream(in), 0);
    // The format's kind reader leaves the blank after the kind.
    EXPECT_EQ(in.peek(), ' ');
    QVDicomFormat read("", "", 0, 0, "");
    read.readFromStream(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(read.getSopInstanceUid(), "2.25.1234");
    EXPECT_EQ(read.getSopClassUid(), "1.2.840.10008.5.1.4.1.1.2");
    EXPECT_EQ(read.getNumber1(), int64_t(1) << 40);
    EXPECT_EQ(read.getNumber2(), -2);
    EXPECT_EQ(read.getName(), "CT Bild");
    EXPECT_EQ(read.getNumber(), 77);
}

TEST_F(FormatsPeers, PeerKindReaderConsumesTheBlankAfterTheKind)
{
    const QVObjectPeerFileSystem peer(TQVPath("/srv/eingang"));
    const std::string text = written(peer);
    EXPECT_EQ(text, "1 13 /srv/eingang/ ");
    std::istringstream in(text);
    EXPECT_EQ(BQVObjectPeer::readKindFromStream(in), 1);
    // The next character is already the first digit of the length 13. The format's kind reader
    // stops one character earlier, so the two are not interchangeable for code that looks at the
    // stream.
    EXPECT_EQ(in.peek(), '1');
    QVObjectPeerFileSystem read(TQVPath("/x"));
    read.readFromStream(in);
    EXPECT_EQ(read.getPath().toString(), "/srv/eingang/");
}

TEST_F(FormatsPeers, FileSystemPathWithoutTrailingSeparatorIsWrittenWithOne)
{
    const QVObjectPeerFileSystem peer(TQVPath("/srv/eingang"));
    QVDicomDataset dataset;
    peer.writeToDataset(&dataset);
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(0x3333, 0x1003, 0)), "/srv/eingang/");
    // Starts at 9, which is no kind used here, so the 1 has to come from the dataset.
    uint8_t kind = 9;
    ASSERT_TRUE(BQVObjectPeer::readKindFromDataset(&dataset, kind));
    EXPECT_EQ(kind, 1);
}

TEST_F(FormatsPeers, NetworkPeerRoundTripsInBothForms)
{
    // The destination title ARCHIV comes before the source title VIEWER, while the source address
    // comes before the destination address. All four are strings, so the compiler would not notice
    // a swap. 65535 is the largest 16-bit port value.
    const QVObjectPeerNetwork peer("10.0.0.1", 65535, "ARCHIV", "VIEWER", "10.0.0.2", int64_t(1) << 33);
    EXPECT_EQ(written(peer), "0 8 10.0.0.1 65535 6 ARCHIV 6 VIEWER 8 10.0.0.2 8589934592 ");

    std::istringstream in(written(peer));
    // Moves the stream past the kind, which the peer's own reader does not expect.
    EXPECT_EQ(BQVObjectPeer::readKindFromStream(in), 0);
    QVObjectPeerNetwork fromText("", 0, "", "", "", 0);
    fromText.readFromStream(in);
    QVDicomDataset dataset;
    peer.writeToDataset(&dataset);
    QVObjectPeerNetwork fromDataset("", 0, "", "", "", 0);
    fromDataset.readFromDataset(&dataset);
    // Both readers started with empty fields and have to arrive at the same values.
    for (const QVObjectPeerNetwork* read : {&fromText, &fromDataset}) {
        EXPECT_EQ(read->getSourceIp(), "10.0.0.1");
        EXPECT_EQ(read->getDestinationIp(), "10.0.0.2");
        EXPECT_EQ(read->getSourceAeTitle(), "VIEWER");
        EXPECT_EQ(read->getDestinationAeTitle(), "ARCHIV");
        EXPECT_EQ(read->getNumber16(), 65535);
        EXPECT_EQ(read->getNumber64(), int64_t(1) << 33);
    }
}

TEST_F(FormatsPeers, HL7BesideDicomWritesItsTextIntoItemZero)
{
    QVDicomFormat dicom("1.2.3", "4.5.6", 0, 0, "");
    QVHL7Format hl7("MSH|^~\\&|RIS", int64_t(1) << 31, 5, "Befund");
    // Index 1 makes this the second format beside the DICOM one at index 0. Its name goes to item
    // 1, but its text goes to item 0.
    hl7.setIndex(1);
    QVDicomDataset dataset;
    dicom.writeToDataset(&dataset);
    hl7.writeToDataset(&dataset);
    EXPECT_EQ(dataset.getElementValue(BQVObjectFormat::itemElement(0, 0x9911, 0x1023)), "MSH|^~\\&|RIS");
    EXPECT_EQ(dataset.getElementValue(BQVObjectFormat::itemElement(1, 0x9911, 0x1023)), "");
    EXPECT_EQ(dataset.getElementValue(BQVObjectFormat::itemElement(0, 0x0008, 0x0016)), "1.2.3");
    EXPECT_EQ(dataset.getElementValue(BQVObjectFormat::itemElement(1, 0x9911, 0x1024)), "Befund");

    QVHL7Format read("", 0, 0, "");
    // The index has to be set before reading, as it selects the item the name is taken from.
    read.setIndex(1);
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getText(), "MSH|^~\\&|RIS");
    EXPECT_EQ(read.getName(), "Befund");
    // number1 of 2^31 comes back whole from its text.
    EXPECT_EQ(read.getNumber1(), int64_t(1) << 31);
    EXPECT_EQ(read.getNumber2(), 5);
    // Starts as the DICOM kind, so HL7 can result only from a real read.
    uint8_t kind = 0;
    ASSERT_TRUE(BQVObjectFormat::readKindFromDataset(&dataset, 1, kind));
    EXPECT_EQ(kind, IQVObjectFormat::HL7);
}

TEST_F(FormatsPeers, AssignTakesOnlyANetworkPeer)
{
    QVObjectPeerNetwork peer("a", 1, "b", "c", "d", 2);
    const QVObjectPeerFileSystem folder(TQVPath("/x"));
    EXPECT_EQ(devodirtest::messageOf([&] { peer.assign(nullptr); }),
              "Failed to assign Network peer - source is NULL");
    EXPECT_EQ(devodirtest::messageOf([&] { peer.assign(&folder); }),
              "Failed to assign Network peer - source is not a network peer");
    // Both refusals raise before any field is changed, so the peer still has its original values.
    EXPECT_EQ(written(peer), "0 1 a 1 1 b 1 c 1 d 2 ");

    // Every field differs from the target's, so one left out of the assignment would show in the
    // text.
    const QVObjectPeerNetwork other("A", 7, "B", "C", "D", 8);
    peer.assign(&other);
    EXPECT_EQ(written(peer), "0 1 A 7 1 B 1 C 1 D 8 ");
}

TEST_F(FormatsPeers, CopiesCarryTheIndex)
{
    QVDicomFormat dicom("1", "2", 3, 4, "n");
    dicom.setIndex(6);
    const std::unique_ptr<IQVObjectFormat> copy = dicom.clone();
    // The index is not part of the text form, so comparing the texts below could not reveal that a
    // copy lost it.
    EXPECT_EQ(copy->getIndex(), 6);
    EXPECT_EQ(written(*copy), written(dicom));
    QVHL7Format hl7("t", 0, 0, "");
    hl7.setIndex(3);
    EXPECT_EQ(hl7.clone()->getIndex(), 3);
}

TEST_F(FormatsPeers, SizedTextsUseWindows1252WhenEveryCharacterFits)
{
    QVHL7Format format("", 0, 0, "Müller");
    // Six bytes: "ü" is 0xFC in Windows-1252.
    EXPECT_EQ(written(format), std::string("1 0 0 6 M\xFCller 0  "));
    // "Ł", "ó" and "ź" take two bytes each and "d" one, which makes 7. Although "ó" does exist in
    // Windows-1252, the whole text changes to UTF-8 as soon as one character does not fit.
    QVHL7Format other("", 0, 0, "Łódź");
    // No Windows-1252 form: the UTF-8 bytes, counted as such.
    EXPECT_EQ(written(other), "1 0 0 7 Łódź 0  ");
    // Neither text says which encoding it uses, yet both names have to come back as they were set.
    for (const QVHL7Format* f : {&format, &other}) {
        std::istringstream in(written(*f));
        BQVObjectFormat::readKindFromStream(in);
        QVHL7Format read("", 0, 0, "");
        read.readFromStream(in);
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(read.getName(), f->getName());
    }
}

} // namespace
