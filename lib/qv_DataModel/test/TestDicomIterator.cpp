// The depth-first walk over a DICOM dataset and the comparison of datasets.

#include "DataModelTestSupport.h"
#include "QVDatasetIterator.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks how the dataset iterator walks nested DICOM sequences and how two datasets are compared.
// The tests fill datasets through put with addresses from inItem, and walk turns an iteration into
// a list of name, text and printed address that the assertions read by position. Other tests step
// an iterator from createIterator by hand to pin down its begin and end flags. The comparison
// tests change one element of a common five-element sample or use very small datasets.
class DicomWalk : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { dmtest::loadProgramDictionaries(); }
};

using dmtest::put;

// Builds a three-step address: the sequence with the item number, the item tag (FFFE,E000), then
// the element. The number sits on the sequence step, so item 1 of (0008,1115) gives the indexes 1,
// 0, 0.
QVTagAddress inItem(const DcmTagKey& sequence, int item, const DcmTagKey& key)
{
    QVTagAddress address(sequence, item);
    address.append(0xFFFE, 0xE000, 0);
    address.append(key.getGroup(), key.getElement(), 0);
    return address;
}

std::string printed(const QVTagAddress& address)
{
    std::ostringstream os;
    os << address;
    return os.str();
}

struct Visit {
    std::string name;
    std::string text;
    std::string address;
};

std::vector<Visit> walk(IQVDataset& dataset)
{
    std::vector<Visit> visits;
    QVDatasetIterator it(dataset);
    while (!it.isEnd()) {
        auto element = it.current();
        // A null element before the end stops the walk, so an iterator that loses its place gives
        // a list that is too short, and the size assertions report it instead of a crash.
        if (!element)
            break;
        visits.push_back({it.getName(), element->getString(), printed(element->getTagAddress())});
        it.next();
    }
    return visits;
}

// A, sequence S with items {B, C} and {D}, E.
void buildSample(QVDicomDataset& dataset)
{
    // The tags rise from (0008,0020) over (0008,1115) to (0010,0010), and DCMTK keeps a dataset
    // sorted by tag, so the letters also give the order of the walk.
    put(dataset, QVTagAddress(DCM_StudyDate, 0), "A");
    put(dataset, inItem(DCM_ReferencedSeriesSequence, 0, DCM_ReferencedSOPClassUID), "B");
    put(dataset, inItem(DCM_ReferencedSeriesSequence, 0, DCM_ReferencedSOPInstanceUID), "C");
    put(dataset, inItem(DCM_ReferencedSeriesSequence, 1, DCM_SeriesInstanceUID), "D");
    put(dataset, QVTagAddress(DCM_PatientName, 0), "E");
}

TEST_F(DicomWalk, VisitsEveryElementDepthFirst)
{
    QVDicomDataset dataset;
    buildSample(dataset);
    const std::vector<Visit> visits = walk(dataset);
    ASSERT_EQ(visits.size(), 5u);
    const char* texts[] = {"A", "B", "C", "D", "E"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(visits[i].text, texts[i]);
    EXPECT_EQ(visits[0].name, "0x8 , 0x20");
    EXPECT_EQ(visits[1].name, "0x8 , 0x1150");
    EXPECT_EQ(visits[4].name, "0x10 , 0x10");
    // D: the sequence step carries index 0 whatever item is walked.
    EXPECT_EQ(visits[3].address, "(8, 1115) - Name=[] - Index=[0](fffe, e000) - Name=[] - Index=[0]"
                                 "(20, e) - Name=[] - Index=[0]");
    EXPECT_EQ(visits[0].address, "(8, 20) - Name=[] - Index=[0]");
    EXPECT_EQ(visits[4].address, "(10, 10) - Name=[] - Index=[0]");
}

TEST_F(DicomWalk, EndsAfterTheLastElement)
{
    QVDicomDataset dataset;
    buildSample(dataset);
    auto it = dataset.createIterator();
    // A new iterator already stands on the first element; the begin position lies before it.
    EXPECT_FALSE(it->isBegin());
    for (int i = 0; i < 4; ++i)
        it->next();
    EXPECT_EQ(it->getElement()->getString(), "E");
    it->next();
    EXPECT_TRUE(it->isEnd());
    EXPECT_EQ(it->current(), nullptr);
    EXPECT_EQ(it->getName(), "");
    it->next(); // stays at the end
    EXPECT_TRUE(it->isEnd());
    EXPECT_EQ(it->getReserved(), 0);
}

TEST_F(DicomWalk, EmptyDatasetIsAtBeginAndEnd)
{
    QVDicomDataset dataset;
    auto it = dataset.createIterator();
    EXPECT_TRUE(it->isBegin());
    EXPECT_TRUE(it->isEnd());
    EXPECT_EQ(it->current(), nullptr);
    EXPECT_TRUE(walk(dataset).empty());
}

TEST_F(DicomWalk, PassesEmptyItemsAndKeepsThePathsOfTheLevels)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_StudyDate, 0), "A");
    // Item 0 of S stays empty, item 1 holds D, item 2 is empty again.
    DcmItem* empty = nullptr;
    // The addresses given to put here name an element with a value, so an item without content is
    // made through DCMTK directly.
    ASSERT_TRUE(dataset.getDcmDataset()->findOrCreateSequenceItem(DCM_ReferencedSeriesSequence, empty, 0).good());
    put(dataset, inItem(DCM_ReferencedSeriesSequence, 1, DCM_SeriesInstanceUID), "D");
    ASSERT_TRUE(dataset.getDcmDataset()->findOrCreateSequenceItem(DCM_ReferencedSeriesSequence, empty, 2).good());
    put(dataset, QVTagAddress(DCM_PatientName, 0), "E");

    const std::vector<Visit> visits = walk(dataset);
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[1].text, "D");
    EXPECT_EQ(visits[1].address, "(8, 1115) - Name=[] - Index=[0](fffe, e000) - Name=[] - Index=[0]"
                                 "(20, e) - Name=[] - Index=[0]");
    EXPECT_EQ(visits[2].text, "E");
    EXPECT_EQ(visits[2].address, "(10, 10) - Name=[] - Index=[0]");
}

TEST_F(DicomWalk, FollowsSequencesInsideItems)
{
    QVDicomDataset dataset;
    QVTagAddress deep(0x9911, 0x1000, 0);
    deep.append(0xFFFE, 0xE000, 0);
    deep.append(0x9911, 0x1090, 0);
    deep.append(0xFFFE, 0xE000, 0);
    deep.append(0x9911, 0x1091, 0);
    put(dataset, deep, "inner");
    // This element follows the inner sequence in the same outer item, since 10B0 sorts after 1090.
    // Its address comes out right only if the walk drops the steps of the inner sequence on the
    // way back up.
    QVTagAddress after = inItem(DcmTagKey(0x9911, 0x1000), 0, DcmTagKey(0x9911, 0x10B0));
    put(dataset, after, "after");
    const std::vector<Visit> visits = walk(dataset);
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].address, printed(deep));
    EXPECT_EQ(visits[1].address, printed(after));
}

TEST_F(DicomWalk, WalksItsOwnCopy)
{
    QVDicomDataset dataset;
    buildSample(dataset);
    auto it = dataset.createIterator();
    dataset.clear();
    EXPECT_EQ(it->current()->getString(), "A");
    it->next();
    EXPECT_EQ(it->current()->getString(), "B");
}

TEST_F(DicomWalk, PreviousOnlyMovesTheFlags)
{
    QVDicomDataset dataset;
    put(dataset, QVTagAddress(DCM_StudyDate, 0), "A");
    auto it = dataset.createIterator();
    it->next();
    ASSERT_TRUE(it->isEnd());
    // Three calls lead from the end of a one-element dataset to the begin position: the first
    // takes back isEnd, after the second isBegin is still false, and the third sets it.
    it->previous();
    EXPECT_FALSE(it->isEnd());
    EXPECT_EQ(it->current(), nullptr) << "previous does not change the current element";
    it->previous(); // element number 1 -> 0
    EXPECT_FALSE(it->isBegin());
    it->previous(); // at element number 0: the begin position
    EXPECT_TRUE(it->isBegin());
    it->next(); // from the begin position back onto the first element
    EXPECT_FALSE(it->isBegin());
}

TEST_F(DicomWalk, EqualDatasetsCompareEqual)
{
    QVDicomDataset a;
    QVDicomDataset b;
    buildSample(a);
    buildSample(b);
    dmtest::LogCapture log(QV_LOG_INFO);
    EXPECT_TRUE(a.compare(b));
    EXPECT_EQ(log.count("datasets are equal"), 1u);
    QVDicomDataset emptyA;
    QVDicomDataset emptyB;
    EXPECT_TRUE(emptyA.compare(emptyB));
}

TEST_F(DicomWalk, OneMoreElementComparesUnequal)
{
    QVDicomDataset a;
    QVDicomDataset b;
    buildSample(a);
    buildSample(b);
    // (0010,0020) sorts behind the whole sample, so the first five elements agree and the extra
    // one at the end makes the difference. Both directions are compared because either side may
    // run out first.
    put(b, QVTagAddress(DCM_PatientID, 0), "more");
    dmtest::LogCapture log(QV_LOG_INFO);
    EXPECT_FALSE(a.compare(b));
    EXPECT_FALSE(b.compare(a));
    EXPECT_EQ(log.count("datasets are not equal"), 2u);
}

TEST_F(DicomWalk, DatasetsDifferingOnlyInTheirFirstElementsCompareUnequal)
{
    QVDicomDataset a;
    QVDicomDataset b;
    buildSample(a);
    buildSample(b);
    // b differs at the first element of the dataset, and c further down at the first element
    // inside the first item. What follows agrees, so a comparison that skipped the element it
    // starts on would miss the change.
    put(b, QVTagAddress(DCM_StudyDate, 0), "changed");
    EXPECT_FALSE(a.compare(b));
    QVDicomDataset c;
    buildSample(c);
    put(c, inItem(DCM_ReferencedSeriesSequence, 0, DCM_ReferencedSOPClassUID), "changed");
    EXPECT_FALSE(a.compare(c));
}

TEST_F(DicomWalk, DifferentTagsCompareUnequalWithALine)
{
    QVDicomDataset a;
    QVDicomDataset b;
    // The same value under two tags: comparing values alone would call these datasets equal.
    put(a, QVTagAddress(DCM_PatientID, 0), "x");
    put(b, QVTagAddress(DCM_PatientName, 0), "x");
    dmtest::LogCapture log(QV_LOG_INFO);
    EXPECT_FALSE(a.compare(b));
    EXPECT_EQ(log.count("datasets are not equal"), 1u);
}

} // namespace
