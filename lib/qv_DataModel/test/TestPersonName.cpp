// Person names: the three text forms, equality, the stream form, and the
// form the navigator and the corner texts show.

#include "DataModelTestSupport.h"
#include "QVPersonName.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct NameCase {
    const char* text;
    const char* family;
    const char* given;
    const char* middle;
    const char* prefix;
    const char* suffix;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << "[" << c.text << "]";
}

class PersonNameParse : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PersonNameParse, SplitsIntoFiveComponents)
{
    const NameCase& c = GetParam();
    const QVPersonName name{TQVString(c.text)};
    EXPECT_EQ(name.GetFamilyName(), c.family) << c.text;
    EXPECT_EQ(name.GetGivenName(), c.given) << c.text;
    EXPECT_EQ(name.GetMiddleName(), c.middle) << c.text;
    EXPECT_EQ(name.GetNamePrefix(), c.prefix) << c.text;
    EXPECT_EQ(name.GetNameSuffix(), c.suffix) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    DataModelNames, PersonNameParse,
    ::testing::Values(
        // DICOM form
        NameCase{"Family^Given^^Dr.", "Family", "Given", "", "Dr.", ""},
        NameCase{"Family^Given^Middle^Dr.^jun", "Family", "Given", "Middle", "Dr.", "jun"},
        NameCase{"Yamada^Tarou=山田^太郎", "Yamada", "Tarou", "", "", ""},
        NameCase{"Family^Given, jun", "Family", "Given, jun", "", "", ""},
        NameCase{"  Müller ^ Jürgen \r\n", "Müller", "Jürgen", "", "", ""},
        // comma form
        NameCase{"Family, Given", "Family", "Given", "", "", ""},
        NameCase{"A,B", "A", "B", "", "", ""},
        NameCase{"A,B,C,D,E", "A", "B", "C", "D", "E"},
        NameCase{"A,B,C,D,E,F", "A", "B", "C", "D", "E,F"},
        NameCase{"A,,,,,,", "A", "", "", "", ",,"},
        NameCase{"Family First Second, Given", "Family First Second", "Given", "", "", ""},
        // blank form
        NameCase{"Given Family", "Given", "Family", "", "", ""},
        NameCase{"First Second Third", "First", "Second Third", "", "", ""},
        // single word and nothing
        NameCase{"Family", "Family", "", "", "", ""}, NameCase{"   ", "", "", "", "", ""},
        NameCase{"", "", "", "", "", ""}, NameCase{"\tFamily\t", "Family", "", "", "", ""}));

TEST(PersonName, EqualityComparesTheComponentsWhateverTheForm)
{
    EXPECT_TRUE(QVPersonName("Family^Given") == QVPersonName("Family, Given"));
    EXPECT_TRUE(QVPersonName("Family^Given") == QVPersonName("Family Given"));
    EXPECT_FALSE(QVPersonName("Given^Family") == QVPersonName("Family^Given"));
    EXPECT_FALSE(QVPersonName("Family^Given") == QVPersonName("family^Given"));
}

TEST(PersonName, StreamFormPutsThePrefixFirstAndSkipsEmptyComponents)
{
    std::ostringstream full;
    full << QVPersonName("Family^Given^Middle^Dr.^jun");
    EXPECT_EQ(full.str(), "Dr. Family Middle Given jun");

    std::ostringstream partial;
    partial << QVPersonName("Family^^^Prof.");
    EXPECT_EQ(partial.str(), "Prof. Family");

    std::ostringstream none;
    none << QVPersonName("");
    EXPECT_EQ(none.str(), "");
}

// The shown form of a stored value: family and given name of the first
// component group that holds a name.
struct ShownCase {
    const char* stored;
    const char* shown;
};

class PersonNameShown : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(PersonNameShown, IsFamilyAndGivenNameOfTheFirstGroupWithAName)
{
    EXPECT_EQ(ShownPersonName(GetParam().stored), GetParam().shown) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(
    DataModelNames, PersonNameShown,
    ::testing::Values(ShownCase{"Wahrheit^Jörg^^Dr.", "Wahrheit Jörg"},
                      ShownCase{"Family^Given^Middle^Prof.^jun.", "Family Given"},
                      ShownCase{"Family^^^Dr.", "Family"}, ShownCase{"^Given", "Given"},
                      ShownCase{"Family^Given^^^", "Family Given"}, ShownCase{" Family ^ Given ", "Family Given"},
                      // Ideographic and phonetic groups: the alphabetic one first,
                      // the next where it is empty.
                      ShownCase{"Yamada^Tarou=山田^太郎=やまだ^たろう", "Yamada Tarou"},
                      ShownCase{"=山田^太郎=やまだ^たろう", "山田 太郎"}, ShownCase{"==やまだ^たろう", "やまだ たろう"},
                      ShownCase{"^^^Dr.=山田^太郎", "山田 太郎"},
                      // No DICOM form: read as a typed name.
                      ShownCase{"Wahrheit, Jörg", "Wahrheit Jörg"}, ShownCase{"Wahrheit", "Wahrheit"},
                      // Nothing that names anyone.
                      ShownCase{"", ""}, ShownCase{"^^^", ""}, ShownCase{"^^^Dr.", ""}, ShownCase{"==", ""}));

TEST(PersonName, TheDictionaryTellsWhichElementsHoldNames)
{
    dmtest::loadProgramDictionaries();
    EXPECT_TRUE(IsPersonNameElement(0x0010, 0x0010));   // Patient's Name
    EXPECT_TRUE(IsPersonNameElement(0x0008, 0x0090));   // Referring Physician's Name
    EXPECT_TRUE(IsPersonNameElement(0x0008, 0x1050));   // Performing Physician's Name
    EXPECT_FALSE(IsPersonNameElement(0x0010, 0x0020));  // Patient ID
    EXPECT_FALSE(IsPersonNameElement(0x0008, 0x1030));  // Study Description
    EXPECT_FALSE(IsPersonNameElement(0x0009, 0x0010));  // a private creator
}

} // namespace
