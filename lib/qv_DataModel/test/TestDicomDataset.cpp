// The DICOM dataset: nested paths, finding, removing, byte streams, files,
// text encodings and the error texts.

#include "DataModelTestSupport.h"
#include "QVDataModelException.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>

namespace {

// Drives the dataset class through its whole life: storing and finding elements by nested
// addresses, removing and adopting them, writing and reading streams and files, converting text
// between UTF-8 and the dataset's character set, and sharing content between copies. Most tests
// store values with put and read them back through the dataset, and some look at the DCMTK tree
// below it to see the structure that was built. The helpers build addresses in which a sequence
// step is followed by an item step. The private tags need the program's dictionaries, loaded by
// the fixture.
class DicomDataset : public ::testing::Test
{
protected:
    // Also serves the character set cases, whose fixture derives from this one.
    static void SetUpTestSuite() { dmtest::loadProgramDictionaries(); }
};

using devodirtest::messageOf;

using dmtest::put;

// (9911,1000) 0 / item / (9911,1090) k / item / (9911,1091)
QVTagAddress routeEntry(int k)
{
    QVTagAddress address(0x9911, 0x1000, 0);
    address.append(0xFFFE, 0xE000, 0);
    // The sequence step carries the item number k, while the item step after it keeps 0. Lookups
    // and stores in these tests choose an item this way; removing an item numbers it differently.
    address.append(0x9911, 0x1090, k);
    address.append(0xFFFE, 0xE000, 0);
    address.append(0x9911, 0x1091, 0);
    return address;
}

// Address of an element in the first item of (9911,1000), the same item that routeEntry goes
// through, so both helpers can fill one dataset together.
QVTagAddress inEvent(unsigned short element)
{
    QVTagAddress address(0x9911, 0x1000, 0);
    address.append(0xFFFE, 0xE000, 0);
    address.append(0x9911, element, 0);
    return address;
}

using dmtest::encoded;

// Looks at the item's own level and not into nested sequences. The pointer belongs to the item;
// when the tag is absent the expectation fails and null comes back.
DcmSequenceOfItems* sequenceIn(DcmItem* item, const DcmTagKey& key)
{
    DcmSequenceOfItems* sequence = nullptr;
    EXPECT_TRUE(item->findAndGetSequence(key, sequence).good()) << key;
    return sequence;
}

TEST_F(DicomDataset, NestedPathsBuildOneSequenceHoldingThreeItems)
{
    QVDicomDataset dataset;
    // The three addresses share their first two steps, so the second and third store must find the
    // existing sequences instead of adding new ones.
    for (int k = 0; k < 3; ++k)
        put(dataset, routeEntry(k), TQVString("Route ") + char('A' + k));

    DcmDataset* raw = dataset.getDcmDataset();
    // Counted on the DCMTK tree, because reading the values back through the same addresses would
    // not show a doubled sequence or item.
    ASSERT_EQ(raw->card(), 1u);
    DcmSequenceOfItems* event = sequenceIn(raw, DcmTagKey(0x9911, 0x1000));
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->card(), 1u);
    DcmSequenceOfItems* route = sequenceIn(event->getItem(0), DcmTagKey(0x9911, 0x1090));
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->card(), 3u);
    for (unsigned long k = 0; k < 3; ++k) {
        DcmItem* item = route->getItem(k);
        ASSERT_EQ(item->card(), 1u);
        OFString text;
        EXPECT_TRUE(item->findAndGetOFString(DcmTagKey(0x9911, 0x1091), text).good());
        EXPECT_EQ(text, OFString("Route ") + char('A' + k));
        EXPECT_EQ(item->getElement(0)->getVR(), EVR_LO);
        EXPECT_EQ(dataset.getElementValue(routeEntry(static_cast<int>(k))), std::string("Route ") + char('A' + k));
    }
}

TEST_F(DicomDataset, StoringAtAHigherItemAppendsTheMissingItems)
{
    QVDicomDataset dataset;
    put(dataset, routeEntry(0), "first");
    // Item 1 does not exist yet. The store fills the gap with an empty item so that the value
    // really lands at position 2.
    put(dataset, routeEntry(2), "third");
    DcmSequenceOfItems* route =
        sequenceIn(sequenceIn(dataset.getDcmDataset(), DcmTagKey(0x9911, 0x1000))->getItem(0), DcmTagKey(0x9911, 0x1090));
    ASSERT_EQ(route->card(), 3u);
    EXPECT_EQ(route->getItem(1)->card(), 0u);
    EXPECT_EQ(dataset.getElementValue(routeEntry(0)), "first");
    EXPECT_EQ(dataset.getElementValue(routeEntry(2)), "third");
}

TEST_F(DicomDataset, StoringTwiceAtOneAddressKeepsTheSecondValue)
{
    QVDicomDataset dataset;
    put(dataset, inEvent(0x1004), "one");
    put(dataset, inEvent(0x1004), "two");
    DcmItem* item = sequenceIn(dataset.getDcmDataset(), DcmTagKey(0x9911, 0x1000))->getItem(0);
    // A count of 1 shows that the first element was replaced and not kept beside the second.
    EXPECT_EQ(item->card(), 1u);
    EXPECT_EQ(dataset.getElementValue(inEvent(0x1004)), "two");
}

TEST_F(DicomDataset, OneStepAddressFindsAnElementNestedInAnEarlierSequence)
{
    QVDicomDataset dataset;
    QVTagAddress nested(DCM_ReferencedSeriesSequence, 0);
    nested.append(0xFFFE, 0xE000, 0);
    nested.append(0x0020, 0x000E, 0);
    put(dataset, nested, "1.2.3");

    // The top level has no (0020,000E): the one-step address finds the nested one.
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_SeriesInstanceUID, 0)), "1.2.3");
    auto element = dataset.getElement(QVTagAddress(DCM_SeriesInstanceUID, 0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getString(), "1.2.3");

    // The search goes in element order, into every sequence met on the way:
    // the nested element in the earlier sequence comes first.
    put(dataset, QVTagAddress(DCM_SeriesInstanceUID, 0), "9.9");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_SeriesInstanceUID, 0)), "1.2.3");
    // The store at the top level did add its own element next to the sequence, although the
    // one-step lookup still answers the nested one. To reach the top-level value a caller cannot
    // rely on a one-step address when an earlier sequence holds the same tag.
    EXPECT_EQ(dataset.getDcmDataset()->card(), 2u);
}

TEST_F(DicomDataset, ChosenItemIsNotLeftForASequenceNestedInIt)
{
    // Item 1 of (9911,1090) holds a sequence of its own; the item step after
    // the sequence step that chose item 1 stays in item 1.
    QVDicomDataset dataset;
    put(dataset, routeEntry(0), "zero");
    // Takes the path to (9911,1090) and swaps its last step for one with index 1, then goes down
    // into a second sequence inside that item.
    QVTagAddress deeper = inEvent(0x1090);
    deeper.popBack();
    deeper.append(0x9911, 0x1090, 1);
    deeper.append(0xFFFE, 0xE000, 0);
    deeper.append(0x9911, 0x1040, 0);
    deeper.append(0xFFFE, 0xE000, 0);
    deeper.append(0x9911, 0x1042, 0);
    put(dataset, deeper, "10.0.0.1");
    // Stored after the deeper value, so item 1 already holds a sequence when this address is
    // resolved. Going on into that sequence would put "one" in the wrong item.
    put(dataset, routeEntry(1), "one");
    EXPECT_EQ(dataset.getElementValue(routeEntry(1)), "one");
    EXPECT_EQ(dataset.getElementValue(deeper), "10.0.0.1");
}

TEST_F(DicomDataset, ElementValueIsEmptyForNothingNumbersAndSequences)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_Rows, 0), "512");
    put(dataset, inEvent(0x1004), "name");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), "");
    // Rows holds 512, but getElementValue answers text elements and gives an empty string for
    // numbers and sequences. An empty answer therefore does not prove that the element is absent;
    // getElement below tells the difference.
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_Rows, 0)), "");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(0x9911, 0x1000, 0)), "");
    EXPECT_EQ(dataset.getElement(QVTagAddress(DCM_PatientName, 0)), nullptr);
    EXPECT_EQ(dataset.getElement(QVTagAddress()), nullptr) << "the empty address names the dataset";
    auto rows = dataset.getElement(QVTagAddress(DCM_Rows, 0));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->getUint16(), 512);
    auto sequence = dataset.getElement(QVTagAddress(0x9911, 0x1000, 0));
    ASSERT_NE(sequence, nullptr) << "a sequence counts as an element";
}

TEST_F(DicomDataset, RemovesElementsAndItems)
{
    QVDicomDataset dataset;
    for (int k = 0; k < 3; ++k)
        put(dataset, routeEntry(k), TQVString(std::to_string(k)));
    put(dataset, QVTagAddress(DCM_PatientID, 0), "ID");

    dataset.removeElement(QVTagAddress(DCM_PatientName, 0)); // absent: nothing happens
    // The sequence and the patient ID: removing an absent element changed nothing.
    EXPECT_EQ(dataset.getDcmDataset()->card(), 2u);

    // An item: the sequence step with index 0 and the item step with the item number.
    QVTagAddress item = routeEntry(0);
    // Drops the leaf and the item step, leaving the path at (9911,1090) with index 0; the item to
    // remove is then named by the new item step.
    item.popBack();
    item.popBack();
    item.append(0xFFFE, 0xE000, 1);
    dataset.removeElement(item);
    EXPECT_EQ(dataset.getElementValue(routeEntry(0)), "0");
    // Removing item 1 moves the last item down one place, so the value "2" is now found at index
    // 1.
    EXPECT_EQ(dataset.getElementValue(routeEntry(1)), "2");

    // This address ends in a leaf, so the element goes and not the item around it.
    dataset.removeElement(routeEntry(1));
    EXPECT_EQ(dataset.getElementValue(routeEntry(1)), "");
    dataset.removeElement(QVTagAddress(DCM_PatientID, 0));
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientID, 0)), "");

    // Here the sequence that should hold the element is absent, which raises, whereas an absent
    // element at the top level is passed over quietly.
    QVTagAddress nowhere(DCM_ReferencedStudySequence, 0);
    nowhere.append(0xFFFE, 0xE000, 0);
    nowhere.append(0x0008, 0x1155, 0);
    EXPECT_EQ(messageOf([&] { dataset.removeElement(nowhere); }),
              "Failed to remove existing Element from Dataset - Parent type does not match");
}

TEST_F(DicomDataset, InsertAndAddRefuseWhatTheyCannotStore)
{
    QVDicomDataset dataset;
    EXPECT_EQ(messageOf([&] { dataset.addElement(nullptr); }), "Failed to add element to dataset - element is NULL");

    // The path goes through the patient ID, which is a plain value and cannot hold items.
    QVTagAddress underLeaf(DCM_PatientID, 0);
    underLeaf.append(0xFFFE, 0xE000, 0);
    underLeaf.append(0x0010, 0x0010, 0);
    const QVDicomDataElement name(underLeaf, "A^B");
    EXPECT_EQ(messageOf([&] { dataset.insertElement(&name); }), "Failed to insert Element - parent is not an item");
}

TEST_F(DicomDataset, AdoptHandsTheNodeOverAtTheTopLevel)
{
    QVDicomDataset dataset;
    // The element is built for a nested address to show that adoptElement does not follow it,
    // unlike insertElement.
    auto element = std::make_unique<QVDicomDataElement>(inEvent(0x1004), "adopted");
    DcmElement* node = element->getDcmElement();
    // Just the node changes hands. The wrapper remains the caller's and must still be deleted,
    // which the reset below does without harming the dataset.
    dataset.adoptElement(element.get());
    EXPECT_FALSE(element->ownsDcmElement());
    element.reset();
    // Top level, whatever the depth of the element's address.
    EXPECT_EQ(dataset.getDcmDataset()->getElement(0), node);
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(0x9911, 0x1004, 0)), "adopted");

    // A wrapper of another dataset's node: the dataset takes a copy.
    QVDicomDataset other;
    put(other, QVTagAddress(DCM_PatientID, 0), "P1");
    auto foreign = other.getElement(QVTagAddress(DCM_PatientID, 0));
    // This wrapper does not own its node, so the node cannot be handed over. Deleting the wrapper
    // and clearing its dataset before the check would expose a node that was shared instead of
    // copied.
    dataset.adoptElement(foreign.get());
    foreign.reset();
    other.clear();
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientID, 0)), "P1");
}

TEST_F(DicomDataset, StreamRoundTripReproducesEveryElement)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_StudyDate, 0), "20191216");
    put(dataset, QVTagAddress(DCM_PatientName, 0), "Doe^John");
    put(dataset, QVTagAddress(DCM_Rows, 0), "512");
    for (int k = 0; k < 3; ++k)
        put(dataset, routeEntry(k), TQVString("R") + char('0' + k));
    put(dataset, inEvent(0x1002), "7");
    put(dataset, QVTagAddress(0x9913, 0x1030, 0), "IOD_START");

    const std::string bytes = encoded(dataset);
    // getEncodedLength has to agree with the bytes the stream really gets.
    EXPECT_EQ(bytes.size(), dataset.getEncodedLength());
    // The bare dataset: the first tag (0008,0020) DA comes first, little endian.
    ASSERT_GE(bytes.size(), 8u);
    // The length 6 is given because the literal contains zero bytes. It is split before DA since
    // both letters are hexadecimal digits and would be taken into the escape.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x08\x00\x20\x00" "DA", 6));
    EXPECT_EQ(bytes.find("DICM"), std::string::npos);

    std::istringstream in(bytes);
    QVDicomDataset back;
    back.readDatasetFromStream(in);
    // Equal bytes mean that order, VRs, lengths and nesting all survived, which is stricter than
    // comparing single values.
    EXPECT_EQ(encoded(back), bytes);
    EXPECT_TRUE(back.compare(dataset));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(back.getElementValue(routeEntry(k)), std::string("R") + char('0' + k));
    EXPECT_EQ(back.getElement(inEvent(0x1002))->getUint16(), 7);
    EXPECT_EQ(back.getElementValue(QVTagAddress(0x9913, 0x1030, 0)), "IOD_START");
}

TEST_F(DicomDataset, OneElementStreamStartsWithItsTag)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(0x9913, 0x1030, 0), "IOD_STOP");
    const std::string bytes = encoded(dataset);
    // Sixteen bytes in all: four for the tag in little endian, two for the VR, two for the length
    // 8 and eight for the value.
    EXPECT_EQ(bytes, std::string("\x13\x99\x30\x10" "CS\x08\x00" "IOD_STOP", 16));
    std::istringstream in(bytes);
    QVDicomDataset back;
    back.readDatasetFromStream(in);
    EXPECT_EQ(back.getElementValue(QVTagAddress(0x9913, 0x1030, 0)), "IOD_STOP");
}

TEST_F(DicomDataset, EmptyStreamsAreRefused)
{
    QVDicomDataset empty;
    std::ostringstream out;
    // An empty dataset cannot be sent as zero bytes. Both directions refuse it, so a reader does
    // not mistake nothing for a dataset.
    EXPECT_EQ(messageOf([&] { empty.writeDatasetToStream(out); }), "Output stream size is 0");
    std::istringstream in("");
    EXPECT_EQ(messageOf([&] { empty.readDatasetFromStream(in); }), "Input stream size is 0");
}

TEST_F(DicomDataset, StreamReadJoinsTheCurrentContent)
{
    QVDicomDataset incoming;
    put(incoming, QVTagAddress(DCM_PatientName, 0), "New^Name");
    put(incoming, QVTagAddress(DCM_StudyDate, 0), "20200101");
    std::istringstream in(encoded(incoming));

    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_PatientName, 0), "Old^Name");
    put(dataset, QVTagAddress(DCM_PatientID, 0), "ID");
    // Reading adds what is missing and does not overwrite: the patient name already present wins
    // over the incoming one, and the study date is added. A caller that wants to replace the
    // content has to clear the dataset first.
    dataset.readDatasetFromStream(in);
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Old^Name");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientID, 0)), "ID");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_StudyDate, 0)), "20200101");
}

// Every cut of a stream that ends inside an element, and garbage, is refused
// as a whole and leaves the dataset as it was.
TEST_F(DicomDataset, CutOrGarbageStreamsAreRefusedWhole)
{
    QVDicomDataset source;
    put(source, QVTagAddress(DCM_PatientName, 0), "Doe^John");
    for (int k = 0; k < 2; ++k)
        put(source, routeEntry(k), "entry");
    put(source, QVTagAddress(0x9913, 0x1030, 0), "IOD_START");
    const std::string bytes = encoded(source);

    // Where a top-level element ends, a shorter dataset is complete in itself.
    std::vector<size_t> boundaries;
    {
        size_t offset = 0;
        DcmDataset* raw = source.getDcmDataset();
        for (unsigned long i = 0; i < raw->card(); ++i) {
            // Measured with explicit little endian and undefined lengths, as the stream is
            // written; another encoding would shift each boundary.
            offset += raw->getElement(i)->calcElementLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
            boundaries.push_back(offset);
        }
        // Proves that the computed boundaries fit the real bytes before the loop below relies on
        // them.
        ASSERT_EQ(offset, bytes.size());
    }

    // Starts at 1 because an empty stream has its own message, and stops before the full length.
    // The source has three top-level elements, so two cuts are complete datasets; the first is at
    // 16, after 8 bytes of header and the 8 letters of the name.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        QVDicomDataset dataset;
        // Content from before the read. It must still be the one element there after a refusal, so
        // a partly read stream may not leak into the dataset.
        put(dataset, QVTagAddress(DCM_PatientID, 0), "kept");
        std::istringstream in(bytes.substr(0, cut));
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        if (atBoundary) {
            EXPECT_NO_THROW(dataset.readDatasetFromStream(in)) << "cut at " << cut;
            continue;
        }
        EXPECT_THROW(dataset.readDatasetFromStream(in), QVDataModelException) << "cut at " << cut;
        EXPECT_EQ(dataset.getDcmDataset()->card(), 1u) << "cut at " << cut;
        EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientID, 0)), "kept");
    }

    // Covers a stream shorter than a tag, plain text, element headers that announce far more data
    // than follows, and a run of equal bytes. The sizes are given where the literal holds zero
    // bytes.
    const std::string garbage[] = {std::string("\x01", 1), "not a dataset at all",
                                   std::string("\x10\x00\x10\x00PN\xff\xff", 8),
                                   std::string("\x08\x00\x20\x00UN\x00\x00\xf0\xff\xff\x7f", 12),
                                   std::string(64, '\xff')};
    for (const std::string& g : garbage) {
        QVDicomDataset dataset;
        std::istringstream in(g);
        EXPECT_THROW(dataset.readDatasetFromStream(in), QVDataModelException) << g.size();
        EXPECT_EQ(dataset.getDcmDataset()->card(), 0u);
    }
}

TEST_F(DicomDataset, SaveAndLoadKeepPrivateTagsSequencesAndVRs)
{
    dmtest::TempFolder dir;
    const TQVString file = dir.file("event.dcm");
    QVDicomDataset dataset;
    put(dataset, inEvent(0x1002), "5");
    put(dataset, inEvent(0x1004), "Transfer");
    put(dataset, inEvent(0x1005), "1576490700");
    for (int k = 0; k < 3; ++k)
        put(dataset, routeEntry(k), TQVString("Route ") + char('A' + k));
    put(dataset, QVTagAddress(0x9911, 0x10A9, 0), "-0.7");
    put(dataset, QVTagAddress(0x3333, 0x1004, 0), "\\\\srv\\share\\a.dcm");
    put(dataset, QVTagAddress(0x9913, 0x1030, 0), "IOD_START");
    put(dataset, QVTagAddress(0x9913, 0x1032, 0), "4711");
    put(dataset, QVTagAddress(DCM_PatientName, 0), "Doe^John");
    // The elements were stored in no particular order; DCMTK keeps them sorted by tag, so the file
    // begins with the patient name that was put last.
    dataset.saveFile(file);
    EXPECT_EQ(dataset.getFilename(), file);

    // The dataset alone: implicit VR little endian, no preamble, no meta
    // header, no private creator element.
    const std::string bytes = dmtest::readFile(file);
    ASSERT_GE(bytes.size(), 8u);
    // The first four bytes are the tag (0010,0010) in little endian, with no preamble before it.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\x00\x10\x00", 4));
    EXPECT_EQ(bytes.find("DICM"), std::string::npos);
    EXPECT_EQ(bytes.find("QUORVEL"), std::string::npos);

    QVDicomDataset loaded;
    loaded.loadFile(file);
    EXPECT_EQ(loaded.getFilename(), file);
    // The file is implicit and carries no VRs, so equal explicit encodings show that loading got
    // each VR back from the dictionary. Without the program's dictionaries the private elements
    // could not pass this.
    EXPECT_EQ(encoded(loaded), encoded(dataset));

    struct Expected {
        DcmTagKey key;
        DcmEVR vr;
    };
    // The private elements within the item are checked apart from the top-level ones, because the
    // VR has to be found at both depths.
    DcmItem* event = sequenceIn(loaded.getDcmDataset(), DcmTagKey(0x9911, 0x1000))->getItem(0);
    for (const Expected& e : {Expected{DcmTagKey(0x9911, 0x1002), EVR_US}, Expected{DcmTagKey(0x9911, 0x1004), EVR_LO},
                              Expected{DcmTagKey(0x9911, 0x1005), EVR_LO}, Expected{DcmTagKey(0x9911, 0x1090), EVR_SQ}}) {
        DcmElement* element = nullptr;
        ASSERT_TRUE(event->findAndGetElement(e.key, element).good()) << e.key;
        EXPECT_EQ(element->getVR(), e.vr) << e.key;
    }
    for (const Expected& e : {Expected{DcmTagKey(0x9911, 0x10A9), EVR_FL}, Expected{DcmTagKey(0x3333, 0x1004), EVR_LT},
                              Expected{DcmTagKey(0x9913, 0x1030), EVR_CS}, Expected{DcmTagKey(0x9913, 0x1032), EVR_IS}}) {
        DcmElement* element = nullptr;
        ASSERT_TRUE(loaded.getDcmDataset()->findAndGetElement(e.key, element).good()) << e.key;
        EXPECT_EQ(element->getVR(), e.vr) << e.key;
    }
    EXPECT_EQ(loaded.getElement(inEvent(0x1002))->getUint16(), 5);
    // The digits are kept in an LO element, so they come back as text unchanged.
    EXPECT_EQ(loaded.getElement(inEvent(0x1005))->getString(), "1576490700");
    EXPECT_FLOAT_EQ(loaded.getElement(QVTagAddress(0x9911, 0x10A9, 0))->getFloat32(), -0.7f);
    EXPECT_EQ(loaded.getElementValue(routeEntry(2)), "Route C");
    EXPECT_EQ(loaded.getElementValue(QVTagAddress(0x3333, 0x1004, 0)), "\\\\srv\\share\\a.dcm");
}

TEST_F(DicomDataset, SaveFailureRaises)
{
    dmtest::TempFolder dir;
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_PatientID, 0), "ID");
    // The parent folder does not exist, so the file cannot be created.
    const TQVString file = dir.file("missing-folder/x.dcm");
    const std::string message = messageOf([&] { dataset.saveFile(file); });
    // Searching backwards from position 0 can match just at the start, so this tests the beginning
    // of the message and leaves the reason after it open.
    EXPECT_EQ(message.rfind("Failed to save dataset to file[" + file + "]", 0), 0u) << message;
    EXPECT_TRUE(dataset.getFilename().empty()) << "a failed save stores no name";
}

TEST_F(DicomDataset, LoadingAMissingFileLeavesNoDataset)
{
    dmtest::TempFolder dir;
    const TQVString file = dir.file("nothing.dcm");
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_PatientID, 0), "ID");
    // Written out instead of using messageOf because the type of the exception matters here and
    // not just its text.
    try {
        dataset.loadFile(file);
        FAIL() << "no exception";
    } catch (const QVDataModelException&) {
        FAIL() << "a missing file raises QVException, not the model's exception";
    } catch (const QVException& e) {
        EXPECT_EQ(std::string(e.what()), "File cannot be found[" + file + "]");
    }
    // The earlier content is gone as well: a failed load leaves no DCMTK dataset at all, not the
    // old one and not an empty one. Lookups and inserts then raise, while print writes nothing and
    // the encoded length is 0.
    EXPECT_EQ(dataset.getDcmDataset(), nullptr);
    EXPECT_EQ(messageOf([&] { dataset.getElementValue(QVTagAddress(DCM_PatientID, 0)); }),
              "Invalid OFFIS dataset. Search for group/element information aborted");
    const QVDicomDataElement id(QVTagAddress(DCM_PatientID, 0), "ID");
    EXPECT_EQ(messageOf([&] { dataset.insertElement(&id); }), "Failed to insert Element - parent is not an item");
    std::ostringstream printed;
    dataset.print(printed);
    EXPECT_TRUE(printed.str().empty());
    EXPECT_EQ(dataset.getEncodedLength(), 0u);

    // A folder is no file either.
    EXPECT_THROW(dataset.loadFile(dir.file("")), QVException);
}

TEST_F(DicomDataset, LoadingAFileThatIsNoDicomRaisesDcmtksText)
{
    dmtest::TempFolder dir;
    const TQVString file = dir.file("garbage.dcm");
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(300, '\x7f');
    }
    QVDicomDataset dataset;
    const std::string message = messageOf([&] { dataset.loadFile(file); });
    // messageOf answers this text when nothing was thrown. The real message comes from DCMTK, so
    // the test does not fix its wording.
    EXPECT_NE(message, "(no exception)");
    EXPECT_EQ(dataset.getDcmDataset(), nullptr);
}

// Datasets saved alone can be only a few bytes long; they load back whatever
// their length, while short files that are no dataset still fail.
TEST_F(DicomDataset, ShortBareDatasetsLoadBack)
{
    dmtest::TempFolder dir;
    // An implicit element has 8 bytes of header and an even value length, so the files have 10,
    // 18, 68, 128 and 408 bytes. The first four are shorter than the 132 bytes that a preamble
    // with its DICM marker takes, so the loader cannot count on that much being there.
    for (const size_t length : {1u, 10u, 60u, 120u, 400u}) {
        SCOPED_TRACE(length);
        const TQVString file = dir.file("short-" + std::to_string(length) + ".dcm");
        QVDicomDataset dataset;
        put(dataset, QVTagAddress(DCM_PatientID, 0), TQVString(std::string(length, 'P')));
        dataset.saveFile(file);
        QVDicomDataset loaded;
        loaded.loadFile(file);
        // The value of length 1 is padded to 2 bytes in the file, and the padding must not show in
        // the text.
        EXPECT_EQ(loaded.getElementValue(QVTagAddress(DCM_PatientID, 0)), std::string(length, 'P'));
    }
    const TQVString text = dir.file("short-text.dcm");
    {
        std::ofstream out(text, std::ios::binary);
        out << "no dataset here";
    }
    QVDicomDataset other;
    EXPECT_NE(messageOf([&] { other.loadFile(text); }), "(no exception)");
    EXPECT_EQ(other.getDcmDataset(), nullptr);
}

// The interface takes and gives UTF-8 while the stored bytes are single-byte text: ü becomes FC
// and the broken bar A6. Checking the bytes as well as the round trip shows that a conversion
// takes place on both ways.
TEST_F(DicomDataset, TextWithoutCharacterSetTravelsAsWindows1252)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_PatientName, 0), "Müller^Jürgen");
    put(dataset, QVTagAddress(0x9913, 0x1032, 0), "12¦13");
    const std::string bytes = encoded(dataset);
    EXPECT_NE(bytes.find("M\xFCller^J\xFCrgen"), std::string::npos);
    EXPECT_NE(bytes.find("12\xA6" "13"), std::string::npos);
    EXPECT_EQ(bytes.find("Müller"), std::string::npos);

    std::istringstream in(bytes);
    QVDicomDataset back;
    back.readDatasetFromStream(in);
    EXPECT_EQ(back.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Müller^Jürgen");
    auto name = back.getElement(QVTagAddress(DCM_PatientName, 0));
    EXPECT_EQ(name->getString(), "Müller^Jürgen");
    // The comma form counts as equal to the stored form with a caret. 12 is the value type code of
    // PN in the VR table.
    EXPECT_TRUE(name->isEqual("Müller, Jürgen", 12));
    EXPECT_EQ(back.getElementValue(QVTagAddress(0x9913, 0x1032, 0)), "12¦13");

    // Setting through the dataset's element writes the dataset's encoding.
    name->setString("Größe^Jörg");
    // Goes past the wrapper to the node, since getString of the wrapper would convert back to
    // UTF-8 and hide the stored bytes.
    DcmElement* node = dynamic_cast<QVDicomDataElement*>(name.get())->getDcmElement();
    char* raw = nullptr;
    node->getString(raw);
    // Split after DF because the letter e is a hexadecimal digit and would be read as part of the
    // escape.
    EXPECT_STREQ(raw, "Gr\xF6\xDF" "e^J\xF6rg");
    EXPECT_EQ(back.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Größe^Jörg");
}

TEST_F(DicomDataset, TextFollowsTheSpecificCharacterSet)
{
    QVDicomDataset latin1;
    // Comes before the name, since a text is encoded by the character set the dataset has when it
    // is stored.
    put(latin1, QVTagAddress(DCM_SpecificCharacterSet, 0), "ISO_IR 100");
    put(latin1, QVTagAddress(DCM_PatientName, 0), "Müller^Jürgen");
    const char* raw = nullptr;
    latin1.getDcmDataset()->findAndGetString(DCM_PatientName, raw);
    EXPECT_STREQ(raw, "M\xFCller^J\xFCrgen");
    EXPECT_EQ(latin1.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Müller^Jürgen");

    // A character the set lacks becomes "?" with a WARN line.
    {
        dmtest::LogCapture log(QV_LOG_WARN);
        // The euro sign is not in ISO 8859-1, but the ß and ö after it are: one lost character
        // does not spoil the rest, and the whole text gives a single warning.
        put(latin1, QVTagAddress(DCM_StudyDescription, 0), "Kosten 5 €, Größe");
        EXPECT_EQ(latin1.getElementValue(QVTagAddress(DCM_StudyDescription, 0)), "Kosten 5 ?, Größe");
        EXPECT_EQ(log.lines().size(), 1u);
    }

    QVDicomDataset utf8;
    put(utf8, QVTagAddress(DCM_SpecificCharacterSet, 0), "ISO_IR 192");
    put(utf8, QVTagAddress(DCM_PatientName, 0), "Wang^XiaoDong=王^小東");
    utf8.getDcmDataset()->findAndGetString(DCM_PatientName, raw);
    EXPECT_STREQ(raw, "Wang^XiaoDong=王^小東");

    // Between datasets of different sets the text is converted.
    auto name = latin1.getElement(QVTagAddress(DCM_PatientName, 0));
    // The handle knows the character set of its own dataset, so the bytes are converted from
    // Latin-1 to UTF-8 on the way. Copying them as they are would leave invalid UTF-8 in the
    // target.
    utf8.insertElement(name.get());
    utf8.getDcmDataset()->findAndGetString(DCM_PatientName, raw);
    EXPECT_STREQ(raw, "Müller^Jürgen");
    // Has no character set element, so the name is stored in the Windows-1252 form.
    QVDicomDataset cp1252;
    cp1252.insertElement(name.get());
    cp1252.getDcmDataset()->findAndGetString(DCM_PatientName, raw);
    EXPECT_STREQ(raw, "M\xFCller^J\xFCrgen");
    // A clone belongs to no dataset and holds UTF-8.
    auto copy = name->clone();
    char* copied = nullptr;
    // The raw bytes are read from the node because the wrapper's getString would give UTF-8 in
    // either case.
    dynamic_cast<QVDicomDataElement*>(copy.get())->getDcmElement()->getString(copied);
    EXPECT_STREQ(copied, "Müller^Jürgen");
}

// A test file of pydicom and the patient name it must give, written in UTF-8 whatever set the file
// uses.
struct CharsetFileCase {
    const char* file;
    const char* patientName;
};

std::ostream& operator<<(std::ostream& os, const CharsetFileCase& c)
{
    return os << c.file;
}

// Inherits the dictionary set-up from the dataset fixture and takes one file per test.
class CharsetFiles : public DicomDataset, public ::testing::WithParamInterface<CharsetFileCase>
{
};

TEST_P(CharsetFiles, ReadTheirNamesAsUtf8)
{
    const auto path = dmtest::pydicomCharsetFile(GetParam().file);
    // Ends the test here when the file cannot be made ready, so that a missing file is not
    // reported as a conversion error.
    ASSERT_TRUE(devodirtest::SetupPydicomFile(path));
    QVDicomDataset dataset;
    dataset.loadFile(TQVString(path.string()));
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), GetParam().patientName);
    // Compares through the element handle too, as it has its own path to the converted text.
    EXPECT_TRUE(dataset.getElement(QVTagAddress(DCM_PatientName, 0))->isEqual(GetParam().patientName, 12));
}

// The cases cover single-byte sets, UTF-8 and sets that switch within a value. An equals sign
// parts the groups of a name, and the one that ends the chrX1 and chrX2 names is kept and not
// trimmed.
INSTANTIATE_TEST_SUITE_P(DataModelCharsets, CharsetFiles,
                         ::testing::Values(CharsetFileCase{"chrGerm.dcm", "Äneas^Rüdiger"},
                                           CharsetFileCase{"chrFren.dcm", "Buc^Jérôme"},
                                           CharsetFileCase{"chrRuss.dcm", "Люкceмбypг"},
                                           CharsetFileCase{"chrGreek.dcm", "Διονυσιος"},
                                           CharsetFileCase{"chrX1.dcm", "Wang^XiaoDong=王^小東="},
                                           CharsetFileCase{"chrX2.dcm", "Wang^XiaoDong=王^小东="},
                                           CharsetFileCase{"chrArab.dcm", "قباني^لنزار"},
                                           CharsetFileCase{"chrHbrw.dcm", "שרון^דבורה"},
                                           CharsetFileCase{"chrI2.dcm", "Hong^Gildong=洪^吉洞=홍^길동"},
                                           CharsetFileCase{"chrKoreanMulti.dcm", "김희중"},
                                           // The conversion library here has no JIS X 0208: its
                                           // characters are marked, the rest is read.
                                           CharsetFileCase{"chrH31.dcm", "Yamada^Tarou=山田^太郎=やまだ^たろう"},
                                           CharsetFileCase{"chrH32.dcm", "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
                                           CharsetFileCase{"chrJapMulti.dcm", "やまだ^たろう"}));

TEST_F(DicomDataset, KanjiTheToolkitCannotConvertAreReadWithoutAWarning)
{
    // glibc's iconv has no ISO 2022 IR 87 under the name DCMTK asks for; the
    // kanji are read as ISO-2022-JP instead, and nothing is told as read in
    // part.
    const auto path = dmtest::pydicomCharsetFile("chrH31.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(path));
    QVDicomDataset dataset;
    dataset.loadFile(TQVString(path.string()));
    // The capture starts after the file is loaded because the text is converted when it is asked
    // for, by the call below.
    dmtest::LogCapture log(QV_LOG_WARN);
    const TQVString name = dataset.getElementValue(QVTagAddress(DCM_PatientName, 0));
    EXPECT_EQ(name, "Yamada^Tarou=山田^太郎=やまだ^たろう");
    const auto lines = log.lines();
    // Counts just the line about a partial conversion, so other warnings would not fail this test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.find("converted only in part") != std::string::npos; }),
              0);
}

TEST_F(DicomDataset, CopiesOfTheDcmtkDatasetAreIndependent)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_PatientID, 0), "ID");
    // release gives up the copy and the true makes the new wrapper its owner; with false nobody
    // would delete it.
    QVDicomDataset copy(dataset.copyDcmDataset().release(), true);
    put(copy, QVTagAddress(DCM_PatientID, 0), "other");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientID, 0)), "ID");
    EXPECT_EQ(copy.getElementValue(QVTagAddress(DCM_PatientID, 0)), "other");

    DcmDataset external;
    {
        // The dataset lives on the stack, so the wrapper must be told with false not to own it.
        QVDicomDataset wrapper(&external, false);
        put(wrapper, QVTagAddress(DCM_PatientID, 0), "X");
        wrapper.releaseDcmDataset();
        // After the release the wrapper has no dataset, and what was stored through it stays in
        // the external one.
        EXPECT_EQ(wrapper.getDcmDataset(), nullptr);
    }
    EXPECT_EQ(external.card(), 1u) << "a dataset it does not own is not deleted";
}

// Shared copies: whichever side changes, through whichever way, the other
// keeps its content.
struct SharedChange
{
    // Shown in the trace, so that a failure names the way of changing that broke the sharing.
    const char* name;
    // Makes one change on the dataset it is given; the test calls it on a fresh pair each time.
    std::function<void(QVDicomDataset&)> change;
};

// Lists the ways in which shared content can be changed. The element handle and the DCMTK dataset
// matter most: the change is made through the returned object, so the content must be separated
// before that object is handed out.
const SharedChange sharedChanges[] = {
    {"insertElement", [](QVDicomDataset& d) { put(d, QVTagAddress(DCM_PatientID, 0), "changed"); }},
    {"adoptElement",
     [](QVDicomDataset& d) {
         // On the stack, as adoptElement takes the node and leaves the wrapper to its scope.
         QVDicomDataElement element(QVTagAddress(DCM_PatientID, 0), "changed");
         d.adoptElement(&element);
     }},
    {"removeElement", [](QVDicomDataset& d) { d.removeElement(QVTagAddress(DCM_PatientID, 0)); }},
    {"element handle", [](QVDicomDataset& d) { d.getElement(QVTagAddress(DCM_PatientID, 0))->setString("changed"); }},
    {"DCMTK dataset", [](QVDicomDataset& d) { d.getDcmDataset()->putAndInsertString(DCM_PatientID, "changed"); }},
    {"clear", [](QVDicomDataset& d) { d.clear(); }},
    {"readDatasetFromStream",
     [](QVDicomDataset& d) {
         QVDicomDataset other;
         put(other, QVTagAddress(DCM_Modality, 0), "MR");
         // encoded needs at least one element, because an empty dataset refuses to be written;
         // hence the modality stored above.
         std::istringstream in(encoded(other));
         d.readDatasetFromStream(in);
     }},
    {"releaseDcmDataset", [](QVDicomDataset& d) { d.releaseDcmDataset(); }},
};

TEST_F(DicomDataset, SharedCopiesChangeApart)
{
    for (const SharedChange& c : sharedChanges) {
        for (const bool changeCopy : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (changeCopy ? " on the copy" : " on the original"));
            auto original = std::make_unique<QVDicomDataset>();
            put(*original, QVTagAddress(DCM_PatientID, 0), "ID");
            put(*original, QVTagAddress(DCM_PatientName, 0), "Doe^John");
            const std::string before = encoded(*original);
            std::unique_ptr<QVDicomDataset> copy = original->shareCopy();
            // Taken from the copy and not from the original, so three holders share one content
            // and a copy of a copy is covered too.
            std::unique_ptr<QVDicomDataset> third = copy->shareCopy();
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(encoded(*copy), before);
            EXPECT_TRUE(copy->hasElement(QVTagAddress(DCM_PatientID, 0)));
            EXPECT_EQ(copy->elementText(QVTagAddress(DCM_PatientID, 0)), "ID");
            EXPECT_FALSE(copy->hasElement(QVTagAddress(DCM_Modality, 0)));
            EXPECT_EQ(copy->elementText(QVTagAddress(DCM_Modality, 0)), "");

            // One of these two references names the original, which is deleted further down, so
            // neither may be used after that.
            QVDicomDataset& changed = changeCopy ? *copy : *original;
            QVDicomDataset& kept = changeCopy ? *original : *copy;
            c.change(changed);
            EXPECT_EQ(encoded(kept), before);
            EXPECT_EQ(encoded(*third), before);
            // Makes sure that the change did something. The order of the terms matters: after
            // releaseDcmDataset there is no dataset to count, and after clear there is nothing to
            // encode, since writing an empty dataset raises.
            EXPECT_TRUE(!changed.hasDcmDataset() || changed.getDcmDataset()->card() == 0 ||
                        encoded(changed) != before);
            // The last holder keeps the content alive (ASan checks the rest).
            original.reset();
            // The original is gone by now, and the third holder still has to give the first
            // content.
            EXPECT_EQ(encoded(*third), before);
        }
    }
}

// The reading lookups answer what the element handle gives, with and
// without sequences in the dataset, in the dataset's character set.
TEST_F(DicomDataset, ReadingLookupsAnswerAsTheElementHandle)
{
    QVDicomDataset flat;
    put(flat, QVTagAddress(DCM_SpecificCharacterSet, 0), "ISO_IR 100");
    put(flat, QVTagAddress(DCM_PatientName, 0), "M\xc3\xbcller^Hans");
    // Present but empty, to be told apart from the modality, which is absent.
    put(flat, QVTagAddress(DCM_PatientID, 0), "");
    // A binary number, for which elementText must give "512" as the handle does, although
    // getElementValue gives an empty string.
    flat.getDcmDataset()->putAndInsertUint16(DCM_Rows, 512);

    QVDicomDataset nested;
    // Puts the same tag into the sequence and, on the next line, at the top level, so that both
    // kinds of lookup have to agree on which one comes first.
    put(nested, routeEntry(0), "nested");
    put(nested, QVTagAddress(0x9911, 0x1091, 0), "top");
    put(nested, QVTagAddress(DCM_PatientName, 0), "Doe^John");

    const QVTagAddress inItem = inEvent(0x1090);
    // Holds addresses for a text, an empty text, a number, an absent element and a sequence, the
    // last also with index 1 where just item 0 exists. Each is asked of both datasets, so most are
    // absent in one of them.
    const QVTagAddress addresses[] = {
        QVTagAddress(DCM_PatientName, 0), QVTagAddress(DCM_PatientID, 0), QVTagAddress(DCM_Rows, 0),
        QVTagAddress(DCM_Modality, 0),    QVTagAddress(0x9911, 0x1091, 0), QVTagAddress(0x9911, 0x1000, 0),
        QVTagAddress(0x9911, 0x1000, 1),  inItem,
    };
    for (QVDicomDataset* dataset : {&flat, &nested}) {
        for (size_t i = 0; i < std::size(addresses); ++i) {
            SCOPED_TRACE(i);
            const QVTagAddress& address = addresses[i];
            // The reading lookups run on a shared copy and getElement on the dataset itself, so
            // equal answers also show that the copy has the same content.
            auto shared = dataset->shareCopy();
            const std::unique_ptr<IQVDataElement> element = dataset->getElement(address);
            EXPECT_EQ(shared->hasElement(address), element != nullptr);
            // An absent element gives an empty text, the same as an empty element; hasElement
            // above is what separates them.
            EXPECT_EQ(shared->elementText(address), element ? element->getString() : TQVString());
        }
    }
    EXPECT_EQ(flat.elementText(QVTagAddress(DCM_PatientName, 0)), "M\xc3\xbcller^Hans");
    EXPECT_EQ(nested.elementText(QVTagAddress(0x9911, 0x1091, 0)), "nested") << "found first in the sequence";
}

// Naming group and element answers as the one-step address with index 0,
// with and without sequences, for the item tag and for a dataset whose
// DICOM data was released, and keeps a shared dataset shared.
TEST_F(DicomDataset, LookupsByGroupAndElementAnswerAsTheAddress)
{
    QVDicomDataset flat;
    put(flat, QVTagAddress(DCM_SpecificCharacterSet, 0), "ISO_IR 100");
    put(flat, QVTagAddress(DCM_PatientName, 0), "M\xc3\xbcller^Hans");
    put(flat, QVTagAddress(DCM_PatientID, 0), "");
    put(flat, QVTagAddress(0x9911, 0x10B2, 0), "1");
    flat.getDcmDataset()->putAndInsertUint16(DCM_Rows, 512);

    QVDicomDataset nested;
    put(nested, routeEntry(0), "nested");
    put(nested, QVTagAddress(0x9911, 0x1091, 0), "top");
    put(nested, QVTagAddress(DCM_PatientName, 0), "Doe^John");

    QVDicomDataset released;
    put(released, QVTagAddress(DCM_PatientID, 0), "gone");
    // Leaves the wrapper without DICOM data, for the checks at the end that every form of lookup
    // raises then.
    released.releaseDcmDataset();

    // Besides ordinary tags the list holds the item tag and the lowest and highest possible
    // numbers, which no stored element has.
    const std::pair<uint16_t, uint16_t> tags[] = {
        {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0028, 0x0010}, {0x0008, 0x0060}, {0x9911, 0x1091},
        {0x9911, 0x10B2}, {0x9911, 0x1000}, {0x0008, 0x0005}, {0xFFFE, 0xE000}, {0x0000, 0x0000},
        {0xFFFF, 0xFFFF},
    };
    for (QVDicomDataset* dataset : {&flat, &nested}) {
        for (const auto& [group, element] : tags) {
            SCOPED_TRACE(std::to_string(group) + "," + std::to_string(element));
            const QVTagAddress address(group, element, 0);
            auto shared = dataset->shareCopy();
            EXPECT_EQ(shared->hasElement(group, element), shared->hasElement(address));
            EXPECT_EQ(shared->elementText(group, element), shared->elementText(address));
            // Joins the two questions in one call: no value means that the element is absent, and
            // an empty string means that it is there without content.
            const std::optional<TQVString> present = shared->presentElementText(group, element);
            EXPECT_EQ(present.has_value(), shared->hasElement(address));
            EXPECT_EQ(present.value_or("(none)"), shared->hasElement(address) ? shared->elementText(address) : "(none)");
            // Reading kept the DICOM data shared: a change of the copy is its own.
            put(*shared, QVTagAddress(DCM_PatientName, 0), "Changed");
            // Had the reading lookups returned to the shared data in a way that let the copy write
            // into it, this name would have changed in the dataset too.
            EXPECT_NE(dataset->elementText(0x0010, 0x0010), "Changed");
        }
    }
    EXPECT_EQ(flat.elementText(0x0010, 0x0010), "M\xc3\xbcller^Hans");
    EXPECT_TRUE(flat.hasElement(0x0010, 0x0020));
    EXPECT_EQ(nested.elementText(0x9911, 0x1091), "nested") << "found first in the sequence";
    EXPECT_THROW(released.hasElement(QVTagAddress(DCM_PatientID, 0)), QVDataModelException);
    EXPECT_THROW(released.hasElement(0x0010, 0x0020), QVDataModelException);
    EXPECT_THROW(released.elementText(0x0010, 0x0020), QVDataModelException);
    EXPECT_THROW(released.presentElementText(0x0010, 0x0020), QVDataModelException);
    // The patient ID was stored as an empty text, so the optional has a value and that value is
    // empty.
    EXPECT_EQ(flat.presentElementText(0x0010, 0x0020), TQVString()) << "present and empty";
}

TEST_F(DicomDataset, SharedCopyOfAWrappedDatasetIsItsOwn)
{
    DcmDataset external;
    external.putAndInsertString(DCM_PatientID, "ID");
    QVDicomDataset wrapper(&external, false);
    // The wrapped dataset belongs to someone else who can change it without the wrapper knowing,
    // so its content cannot be shared and is copied at this point. The change on the next line
    // shows it.
    std::unique_ptr<QVDicomDataset> copy = wrapper.shareCopy();
    external.putAndInsertString(DCM_PatientID, "changed");
    EXPECT_EQ(copy->elementText(QVTagAddress(DCM_PatientID, 0)), "ID");
    // Making the copy does not move the wrapper to another dataset; it still works on the external
    // one.
    EXPECT_EQ(wrapper.getDcmDataset(), &external);

    QVDicomDataset empty;
    empty.releaseDcmDataset();
    // A wrapper without data still gives a usable copy: not null, and holding an empty dataset
    // that can be filled.
    std::unique_ptr<QVDicomDataset> none = empty.shareCopy();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getDcmDataset()->card(), 0u);
}

TEST_F(DicomDataset, PrintWritesAReadableDump)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_PatientName, 0), "Doe^John");
    std::ostringstream out;
    dataset.print(out);
    // Looks for the part with tag, VR and value, so the rest of the dump may be laid out in
    // another way.
    EXPECT_NE(out.str().find("(0010,0010) PN [Doe^John]"), std::string::npos) << out.str();
    dataset.clear();
    // clear leaves an empty dataset that can be used further, whereas a failed load leaves none.
    EXPECT_EQ(dataset.getDcmDataset()->card(), 0u);
}

} // namespace
