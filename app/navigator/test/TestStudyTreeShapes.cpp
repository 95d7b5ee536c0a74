// Row sets into tree shapes under the merge, check and kind settings.

#include "NavigatorTestSupport.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <functional>

using navtest::SeriesRow;
using navtest::Tag;

namespace {

struct ShapeCase
{
    const char* name;
    std::function<void()> settings;
    // The rows go in from first to last, and the order can matter: a later row is matched against
    // what the earlier ones have built. The same UID may appear twice.
    std::vector<std::pair<std::string, std::vector<Tag>>> rows; // series UID and changed tags
    // P is a patient, S a study, s a series and r a series shown as an image range. Children stand
    // in brackets and siblings are parted by commas; an empty text means that no row made it into
    // the tree.
    const char* shape;
};

class StudyTreeShapes : public navtest::StudyTreeTest, public ::testing::WithParamInterface<ShapeCase>
{
};

// The settings are changed before the first row goes in, because they govern how rows are matched
// and which kinds are dropped.
TEST_P(StudyTreeShapes, RowsBecomeTheExpectedTree)
{
    const ShapeCase& c = GetParam();
    if (c.settings) {
        c.settings();
    }
    for (const auto& [uid, tags] : c.rows) {
        Insert(SeriesRow(uid, tags));
    }
    EXPECT_EQ(Shape(), c.shape);
}

const Tag NoBirth{0x0010, 0x0030, "<none>"};

// The two families of settings run in opposite directions. A MergeOn flag set to true leaves that
// field out of the comparison, so rows merge in spite of it, while a StudyCheck flag set to true
// compares the field and can split studies. Missing values differ as well: a missing birth date,
// modality or scout flag matches nothing, not even another missing modality, but a missing
// separation key matches a series that has one. Two image range rows with the same value in
// 9913,1058 become one r although their series UIDs differ; with 4 and then 5 the second row is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, StudyTreeShapes,
    ::testing::Values(
        ShapeCase{"OneRow", nullptr, {{"s1", {}}}, "P(S(s))"},
        ShapeCase{"TwoSeriesOneStudy", nullptr, {{"s1", {}}, {"s2", {}}}, "P(S(s,s))"},
        ShapeCase{"SameSeriesTwice", nullptr, {{"s1", {}}, {"s1", {}}}, "P(S(s))"},
        ShapeCase{"NamesDifferOnlyInCaseAndIds",
                  nullptr,
                  {{"s1", {{0x0010, 0x0010, "Doe^John"}, {0x0010, 0x0020, "1"}}},
                   {"s2", {{0x0010, 0x0010, "DOE^JOHN"}, {0x0010, 0x0020, "2"}}}},
                  "P(S(s,s))"},
        ShapeCase{"OtherGivenNameIsOtherPatient",
                  nullptr,
                  {{"s1", {}}, {"s2", {{0x0010, 0x0010, "DOE^JANE"}}}},
                  "P(S(s)),P(S(s))"},
        ShapeCase{"MissingBirthDateNeverMatches", nullptr, {{"s1", {}}, {"s2", {NoBirth}}}, "P(S(s)),P(S(s))"},
        ShapeCase{"MissingBirthDateMergedWhenNotCompared",
                  [] { MergeOnPatientBirthDate = true; },
                  {{"s1", {}}, {"s2", {NoBirth}}},
                  "P(S(s,s))"},
        // A site that compares the sex or the ID keeps two patients of one
        // name and birth date apart by it.
        ShapeCase{"OtherSexIsOtherPatientWhenCompared",
                  [] { MergeOnPatientSex = false; },
                  {{"s1", {{0x0010, 0x0040, "M"}}}, {"s2", {{0x0010, 0x0040, "F"}}}},
                  "P(S(s)),P(S(s))"},
        ShapeCase{"SexComparedWithoutRegardToCase",
                  [] { MergeOnPatientSex = false; },
                  {{"s1", {{0x0010, 0x0040, "F"}}}, {"s2", {{0x0010, 0x0040, "f"}}}},
                  "P(S(s,s))"},
        ShapeCase{"OtherIdIsOtherPatientWhenCompared",
                  [] { MergeOnPatientID = false; },
                  {{"s1", {}}, {"s2", {{0x0010, 0x0020, "124"}}}},
                  "P(S(s)),P(S(s))"},
        ShapeCase{"AllMergeFlagsOnOnePatient",
                  [] {
                      // Name and birth date no longer count, so DOE and X^Y land under one
                      // patient. The second row has another study UID, 9.9, and this still gives
                      // it a study of its own: the flags merge patients, not studies.
                      MergeOnPatientFamilyName = MergeOnPatientGivenName = MergeOnPatientBirthDate = true;
                  },
                  {{"s1", {}}, {"s2", {{0x0010, 0x0010, "X^Y"}, {0x0020, 0x000D, "9.9"}}}},
                  "P(S(s),S(s))"},
        ShapeCase{"AccessionSplitsStudies",
                  nullptr,
                  {{"s1", {}}, {"s2", {{0x0008, 0x0050, "A2"}}}},
                  "P(S(s),S(s))"},
        ShapeCase{"AccessionNotChecked",
                  [] { StudyCheckAccession = false; },
                  {{"s1", {}}, {"s2", {{0x0008, 0x0050, "A2"}}}},
                  "P(S(s,s))"},
        ShapeCase{"MissingModalityNeverMatches",
                  nullptr,
                  {{"s1", {{0x0008, 0x0060, "<none>"}}}, {"s2", {{0x0008, 0x0060, "<none>"}}}},
                  "P(S(s),S(s))"},
        ShapeCase{"StudyTimeCheckedWhenOn",
                  [] { StudyCheckStudyTime = true; },
                  {{"s1", {}}, {"s2", {{0x0008, 0x0030, "111111"}}}},
                  "P(S(s),S(s))"},
        ShapeCase{"ScoutPartIsItsOwnSeries",
                  nullptr,
                  {{"s1", {{0x9911, 0x10B2, "1"}}}, {"s1", {}}},
                  "P(S(r,s))"},
        ShapeCase{"RowWithoutScoutFlagNeverMatches",
                  nullptr,
                  {{"s1", {}}, {"s1", {{0x9911, 0x10B2, "<none>"}}}},
                  "P(S(s,s))"},
        ShapeCase{"SeparationKeysSplit",
                  nullptr,
                  {{"s1", {{0x9911, 0x10B3, "1"}}}, {"s1", {{0x9911, 0x10B3, "2"}}}},
                  "P(S(s,s))"},
        ShapeCase{"MissingSeparationKeyMatches", nullptr, {{"s1", {{0x9911, 0x10B3, "1"}}}, {"s1", {}}}, "P(S(s))"},
        ShapeCase{"OldSeparationIgnoresKeys",
                  [] { OldSeriesSeparation = true; },
                  {{"s1", {{0x9911, 0x10B3, "1"}}}, {"s1", {{0x9911, 0x10B3, "2"}}}},
                  "P(S(s))"},
        ShapeCase{"PresentationStateDropped", nullptr, {{"s1", {{0x0008, 0x0060, "PR"}}}}, ""},
        ShapeCase{"PresentationStateShownWhenAsked",
                  [] { QueryPR = true; },
                  {{"s1", {{0x0008, 0x0060, "PR"}}}},
                  "P(S(s))"},
        ShapeCase{"LowerCaseSrDropped", nullptr, {{"s1", {{0x0008, 0x0060, "sr"}}}}, ""},
        ShapeCase{"PdfDropped",
                  nullptr,
                  {{"s1", {{0x9913, 0x10E9, "1.2.840.10008.5.1.4.1.1.104.1"}}}},
                  ""},
        ShapeCase{"RtKindsDropped",
                  nullptr,
                  {{"s1", {{0x0008, 0x0060, "RTDOSE"}}},
                   {"s2", {{0x0008, 0x0060, "RTSTRUCT"}}},
                   {"s3", {{0x0008, 0x0060, "RTPLAN"}}}},
                  ""},
        ShapeCase{"ImageRangeRowsOfOneQueryMerge",
                  nullptr,
                  {{"s1", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "4"}}},
                   {"s2", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "4"}}}},
                  "P(S(r))"},
        ShapeCase{"ImageRangeRowOfLaterQueryDropped",
                  nullptr,
                  {{"s1", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "4"}}},
                   {"s2", {{0x9911, 0x10B2, "1"}, {0x9913, 0x1058, "5"}}}},
                  "P(S(r))"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

} // namespace
