// Tag addresses: steps, the text-path parse, the log form and the private leaf.

#include "DevodirTestSupport.h"
#include "QVDataModelException.h"
#include "QVTagAddress.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using devodirtest::printed;

// Checks how a tag address is built, printed, taken apart and joined. The path tests reduce an
// address to pairs of name and index through steps and compare them with a table. The other tests
// build addresses mainly from tag numbers and check both ends, the exceptions on an empty address,
// the private leaf test and that a copy does not follow changes to its source.
struct Step {
    std::string name;
    int index;
};

// Also checks that the steps carry no tag numbers. EXPECT is needed here: an ASSERT returns
// without a value and would not compile in a function that returns a vector.
std::vector<Step> steps(const QVTagAddress& address)
{
    std::vector<Step> result;
    for (const auto& step : address) {
        EXPECT_EQ(step.getGroup(), 0);
        EXPECT_EQ(step.getElement(), 0);
        result.push_back({step.getName(), step.getIndex()});
    }
    return result;
}

struct PathCase {
    const char* text;
    int index;
    std::vector<Step> expected;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << "[" << c.text << "] " << c.index;
}

class TagAddressPathParse : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(TagAddressPathParse, GivesNamedStepsWithTheIndexOnTheLast)
{
    const PathCase& c = GetParam();
    const std::vector<Step> got = steps(QVTagAddress(TQVString(c.text), c.index));
    // Stops on a length mismatch, since the loop indexes both lists by the size of got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, c.expected[i].name) << c.text << " step " << i;
        EXPECT_EQ(got[i].index, c.expected[i].index) << c.text << " step " << i;
    }
}

// Empty pieces between slashes are dropped and the index goes to the last piece left:
// /Study//Series/ with 5 gives Study 0 and Series 5. A path without pieces gives no step, so its
// index is lost.
INSTANTIATE_TEST_SUITE_P(
    DataModelPaths, TagAddressPathParse,
    ::testing::Values(PathCase{"Study/Series/Image", 2, {{"Study", 0}, {"Series", 0}, {"Image", 2}}},
                      PathCase{"/Study//Series/", 5, {{"Study", 0}, {"Series", 5}}},
                      PathCase{"", 3, {}}, PathCase{"/", 1, {}}, PathCase{"///", 1, {}},
                      PathCase{"Single", -1, {{"Single", -1}}},
                      // The text form never yields tag numbers.
                      PathCase{"0010,0010", 0, {{"0010,0010", 0}}}));

TEST(TagAddress, OneStepFromATagKey)
{
    const QVTagAddress address(DCM_PatientName, 0);
    ASSERT_EQ(address.size(), 1u);
    const QVTagAddressElement& step = address.lastElement();
    EXPECT_EQ(step.getGroup(), 0x0010);
    EXPECT_EQ(step.getElement(), 0x0010);
    EXPECT_EQ(step.getIndex(), 0);
    EXPECT_TRUE(step.getName().empty());
}

TEST(TagAddress, PrintsStepsInHexadecimalAndLeavesTheStreamDecimal)
{
    EXPECT_EQ(printed(QVTagAddressElement(0x9913, 0x1030, 0)), "(9913, 1030) - Name=[] - Index=[0]");
    EXPECT_EQ(printed(QVTagAddressElement(0x0008, 0x0018, 0)), "(8, 18) - Name=[] - Index=[0]");
    // The index is printed as an unsigned 32-bit number, so -1 reads 2^32 - 1 = 4294967295.
    EXPECT_EQ(printed(QVTagAddressElement(0x0008, 0x0018, -1)), "(8, 18) - Name=[] - Index=[4294967295]");
    EXPECT_EQ(printed(QVTagAddressElement("Series", 3)), "(0, 0) - Name=[Series] - Index=[3]");

    QVTagAddress address(0x9911, 0x1000, 0);
    address.append(0xFFFE, 0xE000, 0);
    EXPECT_EQ(printed(address), "(9911, 1000) - Name=[] - Index=[0](fffe, e000) - Name=[] - Index=[0]");

    std::ostringstream os;
    // Index 12 and the 255 written afterwards show that hexadecimal covers the tag numbers alone;
    // left set, it would give c and ff.
    os << QVTagAddressElement(0x00FF, 0x00AB, 12) << ' ' << 255;
    EXPECT_EQ(os.str(), "(ff, ab) - Name=[] - Index=[12] 255");
}

TEST(TagAddress, PopBackOfTheOnlyStepLeavesAnEmptyAddress)
{
    QVTagAddress address(0x0010, 0x0020, 4);
    // Held as a copy, so it stays usable after the step has left the address.
    const QVTagAddressElement step = address.popBack();
    EXPECT_EQ(step.getGroup(), 0x0010);
    EXPECT_EQ(step.getElement(), 0x0020);
    EXPECT_EQ(step.getIndex(), 4);
    EXPECT_TRUE(address.isEmpty());
}

TEST(TagAddress, PopFrontAndPrependWorkAtTheFront)
{
    QVTagAddress address(0x0010, 0x0020, 0);
    address.prependNamed("Root", 2);
    EXPECT_EQ(address.size(), 2u);
    const QVTagAddressElement first = address.popFront();
    EXPECT_EQ(first.getName(), "Root");
    EXPECT_EQ(first.getIndex(), 2);
    EXPECT_EQ(address.lastElement().getElement(), 0x0020);
}

TEST(TagAddress, EmptyAddressRefusesTheOperationsThatNeedAStep)
{
    QVTagAddress address;
    EXPECT_THROW(address.popBack(), QVDataModelException);
    EXPECT_THROW(address.popFront(), QVDataModelException);
    EXPECT_THROW(address.lastElement(), QVDataModelException);
    EXPECT_THROW(address.isPrivateLeaf(), QVDataModelException);
}

TEST(TagAddress, ConcatenationKeepsTheOrderOfTheSteps)
{
    QVTagAddress three(0x9911, 0x1000, 0);
    three.append(0xFFFE, 0xE000, 0);
    three.append(0x9911, 0x1091, 1);

    const QVTagAddress fromEmpty = QVTagAddress() + three;
    EXPECT_EQ(printed(fromEmpty), printed(three));

    const QVTagAddress both = QVTagAddress(0x0008, 0x1115, 0) + three;
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both.begin()->getElement(), 0x1115);
    EXPECT_EQ(both.lastElement().getElement(), 0x1091);

    const QVTagAddress plusStep = three + QVTagAddressElement(0x0010, 0x0010, 7);
    EXPECT_EQ(plusStep.size(), 4u);
    EXPECT_EQ(plusStep.lastElement().getIndex(), 7);
    // Joining builds a new address; the left operand keeps its three steps.
    EXPECT_EQ(three.size(), 3u);
}

TEST(TagAddress, PrivateLeafLooksAtTheLastStepOnly)
{
    for (unsigned short group : {0x3333, 0x9911, 0x9913, 0x9915, 0x9917, 0x9919})
        EXPECT_TRUE(QVTagAddress(group, 0x1030, 0).isPrivateLeaf()) << std::hex << group;

    QVTagAddress nested(0x0008, 0x1115, 0);
    nested.append(0xFFFE, 0xE000, 0);
    nested.append(0x9913, 0x1030, 0);
    EXPECT_TRUE(nested.isPrivateLeaf());

    // The first step is in a group that counts as private above, but the last one is (0010,0010),
    // and that decides.
    QVTagAddress publicLeaf(0x9913, 0x1030, 0);
    publicLeaf.append(0xFFFE, 0xE000, 0);
    publicLeaf.append(0x0010, 0x0010, 0);
    EXPECT_FALSE(publicLeaf.isPrivateLeaf());
    // Group 0009 is odd, which makes it private in DICOM, yet the answer is false: the method does
    // not go by odd group numbers alone.
    EXPECT_FALSE(QVTagAddress(0x0009, 0x1030, 0).isPrivateLeaf());
}

TEST(TagAddress, CopiesAreIndependent)
{
    QVTagAddress a(0x0010, 0x0010, 0);
    QVTagAddress b(a);
    b.append(0x0010, 0x0020, 0);
    const QVTagAddress& self = a;
    // An assignment that emptied the target before copying would leave no step here.
    a = self; // self-assignment changes nothing
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
    a = b;
    b.clear();
    EXPECT_EQ(a.size(), 2u);
    EXPECT_TRUE(b.isEmpty());
}

} // namespace
