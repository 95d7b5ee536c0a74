// The call-study event's pairs, the error event's description under its odd
// dataset step, and the Zuvor event's two numbers.

#include "EventsTestSupport.h"
#include "QVDicomDataset.h"

#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

namespace {

using devodirtest::LogCapture;
using evtest::readText;
using evtest::textOf;

// Builds the event under test with key 60 and category 1, the two numbers that open its text form.
// The pairs go in through setValuePairs, so a test's list is the event's whole content.
QVCallStudyEvent callStudy(const ValuePairList& pairs)
{
    QVCallStudyEvent event(QVEventType(60), 1);
    event.setValuePairs(pairs);
    return event;
}

// The dictionaries are loaded once for the suite, before its first test. Tests that write or read
// a dataset use this fixture, while the pure text tests get by with plain TEST.
class EventsWithDataset : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { evtest::loadProgramDictionaries(); }
};

TEST(CallStudyEvent, TextFormOfThePairs)
{
    struct Case {
        ValuePairList pairs;
        const char* text;
    };
    // After key, category, name, time and status comes the number of pairs, then each key and
    // value behind its own length. The empty name leaves two blanks after its 0. In "1 5 ai_id 2
    // A1 " there is one pair, a key of 5 characters and a value of 2. Lengths let "van der  Berg"
    // (13) keep its double blank, and a repeated key stays as separate pairs in their order.
    const Case cases[] = {
        {{{"ai_id", "A1"}}, "60 1 0  0 0 1 5 ai_id 2 A1 "},
        {{}, "60 1 0  0 0 0 "},
        {{{"pa_id", "1"}, {"pa_id", "2"}, {"pa_id", "3"}}, "60 1 0  0 0 3 5 pa_id 1 1 5 pa_id 1 2 5 pa_id 1 3 "},
        {{{"pa_familyname", "van der  Berg"}, {"Username", ""}},
         "60 1 0  0 0 2 13 pa_familyname 13 van der  Berg 8 Username 0  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(callStudy(c.pairs)), c.text);
        // Each case reads into a new event, because reading appends and pairs already held would
        // spoil the comparison.
        QVCallStudyEvent read(QVEventType(60), 1);
        EXPECT_TRUE(readText(read, c.text)) << c.text;
        EXPECT_EQ(read.getValuePairs(), c.pairs) << c.text;
    }
}

TEST(CallStudyEvent, ReadingAppendsAndSettingReplaces)
{
    QVCallStudyEvent event = callStudy({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
    // Five pairs shrink to two, so leftovers of a longer list would show.
    event.setValuePairs({{"x", "9"}, {"y", "8"}});
    EXPECT_EQ(event.getValuePairs(), (ValuePairList{{"x", "9"}, {"y", "8"}}));
    // The event's own list is handed back to its setter. A setter that cleared its list before
    // copying the argument would end up empty here.
    event.setValuePairs(event.getValuePairs());
    EXPECT_EQ(event.getValuePairs().size(), 2u);

    readText(event, "60 1 0  0 0 1 5 ai_id 2 A1 ");
    EXPECT_EQ(event.getValuePairs(), (ValuePairList{{"x", "9"}, {"y", "8"}, {"ai_id", "A1"}}));

    // A text ending inside the pairs gives the pair it ends in, and no
    // further pair of those announced.
    QVCallStudyEvent cut(QVEventType(60), 1);
    // Three pairs are announced. The first is complete, and the text ends after the second key,
    // before the length of its value, so that pair stays with an empty value.
    EXPECT_FALSE(readText(cut, "60 1 0  0 0 3 5 ai_id 2 A1 5 pa_id "));
    EXPECT_EQ(cut.getValuePairs(), (ValuePairList{{"ai_id", "A1"}, {"pa_id", ""}}));
    // A count that is no number gives no pairs.
    QVCallStudyEvent noCount(QVEventType(60), 1);
    EXPECT_FALSE(readText(noCount, "60 1 0  0 0 x 5 ai_id 2 A1 "));
    EXPECT_TRUE(noCount.getValuePairs().empty());
}

TEST(CallStudyEvent, CloneOwnsItsPairs)
{
    const QVCallStudyEvent event = callStudy({{"ai_id", "A1"}});
    const std::unique_ptr<IQVEvent> clone = event.clone();
    // The cast to a reference throws std::bad_cast if the clone has another class, so a wrong type
    // fails the test here.
    auto& copy = dynamic_cast<QVCallStudyEvent&>(*clone);
    // One change lengthens the copy's list and the next alters an element both lists started with,
    // so sharing at either level would show in the original.
    copy.getValuePairs().emplace_back("pa_id", "7");
    copy.getValuePairs()[0].second = "B2";
    EXPECT_EQ(event.getValuePairs(), (ValuePairList{{"ai_id", "A1"}}));
    EXPECT_EQ(copy.getValuePairs().size(), 2u);
}

TEST_F(EventsWithDataset, CallStudyDatasetHoldsOnlyTheHeader)
{
    QVCallStudyEvent event = callStudy({{"ai_id", "A1"}});
    event.setName("Aufruf");
    QVDicomDataset dataset;
    // The pairs exist only in the text form. The dataset gets the header, whose name is set above
    // to have something to find again.
    event.writeToDataset(&dataset);
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(dataset.getDcmDataset()->findAndGetSequence(DcmTagKey(0x9911, 0x1000), sequence).good());
    EXPECT_EQ(sequence->card(), 1u);
    // Five header elements (a private creator may come on top).
    unsigned long elements = 0;
    // Private creators sit at element numbers 0x0010 to 0x00FF, so counting from 0x1000 upwards
    // leaves them out and gives the same sum with or without one.
    for (unsigned long i = 0; i < sequence->getItem(0)->card(); ++i)
        elements += sequence->getItem(0)->getElement(i)->getTag().getElement() >= 0x1000 ? 1 : 0;
    EXPECT_EQ(elements, 5u);
    // The pair held beforehand has to survive while the name changes, which shows that the read
    // took place and left the pairs alone.
    QVCallStudyEvent read = callStudy({{"kept", "1"}});
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getName(), "Aufruf");
    EXPECT_EQ(read.getValuePairs(), (ValuePairList{{"kept", "1"}}));
}

TEST_F(EventsWithDataset, ErrorDescriptionSitsUnderTheFeeeStep)
{
    QVErrorEvent event(QVEventType(3), 2, "Speicher voll: 0 MB frei");
    // The description follows the header as a sized text: "Speicher voll: 0 MB frei" has 24
    // characters, blanks included.
    EXPECT_EQ(textOf(event), "3 2 0  0 0 24 Speicher voll: 0 MB frei ");
    QVErrorEvent fromText(QVEventType(3), 2, "");
    ASSERT_TRUE(readText(fromText, textOf(event)));
    EXPECT_EQ(fromText.getErrorDescription(), "Speicher voll: 0 MB frei");

    QVDicomDataset dataset;
    // The capture has to stand before the write, at trace level, so that the line announcing the
    // description is caught.
    LogCapture log(QV_LOG_TRACE);
    event.writeToDataset(&dataset);
    EXPECT_EQ(log.count("DCMDATASET QVErrorEvent: Adding ErrorDescription"), 1u) << log.text();
    // An item of its own after the header's item, not the event's item where
    // every other element sits.
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(dataset.getDcmDataset()->findAndGetSequence(DcmTagKey(0x9911, 0x1000), sequence).good());
    // The count is asserted because the lines below dereference both items.
    ASSERT_EQ(sequence->card(), 2u);
    EXPECT_FALSE(sequence->getItem(0)->tagExists(DcmTagKey(0x9911, 0x1061)));
    EXPECT_TRUE(sequence->getItem(0)->tagExists(DcmTagKey(0x9911, 0x1002)));
    // The second item holds the description and nothing else, not even a private creator.
    EXPECT_EQ(sequence->getItem(1)->card(), 1u);
    OFString value;
    // The array form returns the complete value, where the plain string getter would return just
    // one component of a value containing backslashes.
    EXPECT_TRUE(sequence->getItem(1)->findAndGetOFStringArray(DcmTagKey(0x9911, 0x1061), value).good());
    EXPECT_EQ(value, "Speicher voll: 0 MB frei");
    // The ordinary event address does not reach the description, so code looking for it there gets
    // a null pointer.
    EXPECT_EQ(dataset.getElement(qvevent::eventElement(0x1061)), nullptr);

    // Read back, also after the round trip through a file.
    devodirtest::TempFolder dir;
    dataset.saveFile(dir.file("error.dcm"));
    QVDicomDataset loaded;
    loaded.loadFile(dir.file("error.dcm"));
    // Key, category and text all differ from the saved event, so the values checked below can come
    // only from the file.
    QVErrorEvent read(QVEventType(31), 1, "vorher");
    read.readFromDataset(&loaded);
    EXPECT_EQ(read.getErrorDescription(), "Speicher voll: 0 MB frei");
    EXPECT_EQ(read.getCategory(), 2);
    QVDicomDataset empty;
    read.setErrorDescription("bleibt");
    // A dataset without the element leaves the description as it was and does not clear it.
    read.readFromDataset(&empty);
    EXPECT_EQ(read.getErrorDescription(), "bleibt");
}

TEST_F(EventsWithDataset, ZuvorNumbersKeepThroughBothForms)
{
    // The two values are the ends of the unsigned 32-bit range. A signed conversion would turn the
    // second into -1.
    QVZuvorEvent event(QVEventType(38), 1, 0, 4294967295u);
    EXPECT_EQ(textOf(event), "38 1 0  0 0 0 4294967295 ");
    // Both numbers start at 5, so the 0 expected below has to come from the text and cannot be a
    // default.
    QVZuvorEvent fromText(QVEventType(38), 1, 5, 5);
    ASSERT_TRUE(readText(fromText, textOf(event)));
    EXPECT_EQ(fromText.getValue1(), 0u);
    EXPECT_EQ(fromText.getValue2(), 4294967295u);

    QVDicomDataset dataset;
    event.writeToDataset(&dataset);
    QVZuvorEvent fromDataset(QVEventType(38), 1, 5, 5);
    fromDataset.readFromDataset(&dataset);
    EXPECT_EQ(fromDataset.getValue1(), 0u);
    EXPECT_EQ(fromDataset.getValue2(), 4294967295u);

    // A number beyond 32 bits raises; the second one is then not read.
    QVDicomDataset big;
    qvevent::insertText(&big, qvevent::eventElement(0x1008), "4294967296");
    // The second number is valid by itself. That it still reads as 5 afterwards shows that the
    // exception left the read before reaching it.
    qvevent::insertText(&big, qvevent::eventElement(0x1009), "12");
    QVZuvorEvent overflow(QVEventType(38), 1, 5, 5);
    EXPECT_EQ(devodirtest::messageOf([&] { overflow.readFromDataset(&big); }), "Conversion Error.");
    EXPECT_EQ(overflow.getValue1(), 5u);
    EXPECT_EQ(overflow.getValue2(), 5u);
}

TEST(CallStudyErrorZuvor, AcceptCallsTheOperationOfEachClass)
{
    QVCallStudyEvent call(QVEventType(60), 1);
    QVErrorEvent error(QVEventType(3), 2, "");
    QVZuvorEvent zuvor(QVEventType(38), 1, 0, 0);
    // The list takes the addresses of the three local events, which therefore have to live until
    // the call returns.
    evtest::expectAcceptCalls({
        {&call, 14, static_cast<QVCallStudyEvent*>(&call)},
        {&error, 7, static_cast<QVErrorEvent*>(&error)},
        {&zuvor, 13, static_cast<QVZuvorEvent*>(&zuvor)},
    });
}

} // namespace
