// The one laterality rule set of image reading and the mammography views.

#include "Laterality.h"

#include <gtest/gtest.h>

namespace {

struct LateralityCase
{
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique and free of blanks and punctuation.
    const char* name;
    LateralityTexts texts;
    const char* expected;
};

class DecideLaterality : public ::testing::TestWithParam<LateralityCase> {};

TEST_P(DecideLaterality, FirstAnsweringSourceWins)
{
    // The leading :: is needed because the fixture class has the same name and would hide the
    // function.
    EXPECT_EQ(::DecideLaterality(GetParam().texts), GetParam().expected);
}

// Text and flag go together: without HasProcessingDescription the text is not consulted.
LateralityTexts adpd(const char* text)
{
    LateralityTexts t;
    t.HasProcessingDescription = true;
    t.ProcessingDescription = text;
    return t;
}

// The literal's doubled backslash is a single one separating two values. The second decides, and
// the side is its opposite: A\L gives R, P\R gives L, in either letter case.
LateralityTexts orientation(const char* text)
{
    LateralityTexts t;
    t.PatientOrientation = text;
    return t;
}

// Here the side has to be a letter standing between blanks: "MAMMO R CC" gives R, while "RCC"
// gives nothing.
LateralityTexts protocol(const char* text)
{
    LateralityTexts t;
    t.ProtocolName = text;
    return t;
}

LateralityTexts value(const char* text)
{
    LateralityTexts t;
    t.LateralityValue = text;
    return t;
}

// Looser than the protocol name: "RCC" is enough for R, and the German word "links" counts as
// left.
LateralityTexts description(const char* text)
{
    LateralityTexts t;
    t.SeriesDescription = text;
    return t;
}

// "PREMIUM" names no side, so the search goes on to the orientation, where P\R gives L.
LateralityTexts premiumThenOrientation()
{
    LateralityTexts t = adpd("PREMIUM");
    t.PatientOrientation = "P\\R";
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecideLaterality,
    ::testing::Values(LateralityCase{"LeftPremium", adpd("LEFT PREMIUM"), "L"},
                      LateralityCase{"PremiumAlone", adpd("PREMIUM"), ""},
                      LateralityCase{"PremiumFallsThrough", premiumThenOrientation(), "L"},
                      LateralityCase{"RightLowerCase", adpd("right breast"), "R"},
                      LateralityCase{"AdpdUnreadableIsSkipped",
                                     [] {
                                         // The flag keeps its default here, so "RIGHT" is ignored
                                         // and the answer stays empty.
                                         LateralityTexts t;
                                         t.ProcessingDescription = "RIGHT";
                                         return t;
                                     }(),
                                     ""},
                      LateralityCase{"OrientationAL", orientation("A\\L"), "R"},
                      LateralityCase{"OrientationPR", orientation("P\\R"), "L"},
                      LateralityCase{"OrientationAR", orientation("a\\r"), "L"},
                      LateralityCase{"ProtocolR", protocol("MAMMO R CC"), "R"},
                      LateralityCase{"ProtocolL", protocol("mammo l mlo"), "L"},
                      LateralityCase{"ProtocolWithoutBlanks", protocol("RCC"), ""},
                      LateralityCase{"ValueR", value("R"), "R"},
                      LateralityCase{"ValueOther", value("B"), ""},
                      LateralityCase{"DescriptionLeft", description("links"), "L"},
                      LateralityCase{"DescriptionRcc", description("RCC"), "R"},
                      LateralityCase{"DescriptionLcc", description("LCC"), "L"},
                      LateralityCase{"Nothing", LateralityTexts{}, ""}),
    [](const ::testing::TestParamInfo<LateralityCase>& info) { return std::string(info.param.name); });

// The side is not limited to L and R: "CC" gives "C" and "MLO" gives "M". A caller must therefore
// compare with L or R and not merely test for an empty result.
struct ViewCase
{
    const char* view;
    const char* side;
};

class ViewPosition : public ::testing::TestWithParam<ViewCase>
{
};

// The views whose first letter is no side give none; a side written into the
// view ("R CC", "LMLO") still counts.
TEST_P(ViewPosition, GivesASideOnlyWhereTheViewNamesOne)
{
    EXPECT_EQ(LateralityFromViewPosition(GetParam().view), GetParam().side) << GetParam().view;
}

// "LM" and "LMO" start with L yet give no side, also in lower case and with blanks around. "LMLO"
// does give L, being a side in front of "MLO".
INSTANTIATE_TEST_SUITE_P(Views, ViewPosition,
                         ::testing::Values(ViewCase{"LM", ""}, ViewCase{"LMO", ""}, ViewCase{" lmo ", ""},
                                           ViewCase{"CC", "C"}, ViewCase{"MLO", "M"}, ViewCase{"LMLO", "L"},
                                           ViewCase{"R CC", "R"}, ViewCase{"RCC", "R"}, ViewCase{"", ""}));

TEST(LateralityRules, ValueComesBeforeProtocolAndOrientation)
{
    // Just the value says L; the protocol and the orientation both lead to R. An L can therefore
    // come from the value alone, and clearing it has to turn the result.
    LateralityTexts t = value("L");
    t.ProtocolName = "X R X";
    t.PatientOrientation = "A\\L";
    EXPECT_EQ(::DecideLaterality(t), "L");
    t.LateralityValue.clear();
    EXPECT_EQ(::DecideLaterality(t), "R");   // the protocol
    t.ProtocolName.clear();
    EXPECT_EQ(::DecideLaterality(t), "R");   // the orientation points away from the breast
}

} // namespace
