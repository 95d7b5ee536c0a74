// Person names: the three text forms, equality and the stream form.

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

} // namespace
