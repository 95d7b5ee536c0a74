// Number texts of multi-valued DICOM values, window texts and the slice-plane test.

#include "DevodirTestSupport.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"
#include "TApplication.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Blanks go wherever they stand, so "-1 2,3" closes up to "-12.3", while the backslash stays: a
// whole multi-valued text can be converted before it is split.
TEST(CommaToDot, DropsBlanksAndReadsCommaAsDot)
{
    EXPECT_EQ(::CommaToDot(" 1,5 "), "1.5");
    EXPECT_EQ(::CommaToDot("-1 2,3\\4"), "-12.3\\4");
    EXPECT_EQ(::CommaToDot(""), "");
}

struct ThreeCase
{
    const char* text;
    std::array<float, 3> expected;
};

class ParseThreeDecimals : public ::testing::TestWithParam<ThreeCase> {};

TEST_P(ParseThreeDecimals, ReadsFirstMiddleAndLastPart)
{
    // The preset 99 shows that the parser writes all three outputs. A part that is absent or
    // unreadable must come back as 0, not as whatever the caller had there.
    float a = 99, b = 99, c = 99;
    ::ParseThreeDecimals(GetParam().text, a, b, c);
    EXPECT_FLOAT_EQ(a, GetParam().expected[0]);
    EXPECT_FLOAT_EQ(b, GetParam().expected[1]);
    EXPECT_FLOAT_EQ(c, GetParam().expected[2]);
}

// The third output is the last part, not the third one: "1\2\3\4" gives 1, 2 and 4. A part counts
// only with the separators that delimit it, so "7" gives three zeros and "1\2" gives only the 1;
// the 2 is not taken as middle or last value.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseThreeDecimals,
    ::testing::Values(ThreeCase{"-120.5\\-98.2\\33", {-120.5f, -98.2f, 33.0f}}, ThreeCase{"1\\2\\3\\4", {1, 2, 4}},
                      ThreeCase{"7", {0, 0, 0}}, ThreeCase{"1\\2", {1, 0, 0}}, ThreeCase{"", {0, 0, 0}},
                      ThreeCase{" 1,5\\2,5 \\ 3", {1.5f, 2.5f, 3.0f}},
                      // A backslash in the last position is no separator.
                      ThreeCase{"1\\2\\", {1, 0, 0}}, ThreeCase{"x\\y\\z", {0, 0, 0}}));

struct SixCase
{
    const char* text;
    std::array<float, 6> expected;
};

class ParseSixDecimals : public ::testing::TestWithParam<SixCase> {};

TEST_P(ParseSixDecimals, ReadsTheValuesInOrder)
{
    std::array<float, 6> v;
    v.fill(99);
    ::ParseSixDecimals(GetParam().text, v[0], v[1], v[2], v[3], v[4], v[5]);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(v[k], GetParam().expected[k]) << "value " << k + 1;
}

// Unlike the three-value parser, this one counts from the front: the 7 in seventh place is ignored
// and "1\0\0" leaves the remaining outputs at 0. A lone "3" without a separator still reads as
// nothing. The empty braces for the empty text stand for six zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSixDecimals,
    ::testing::Values(SixCase{"1\\0\\0\\0\\1\\0", {1, 0, 0, 0, 1, 0}}, SixCase{"1\\0\\0", {1, 0, 0, 0, 0, 0}},
                      SixCase{"0.5\\-0.5\\0\\0,25\\1\\-1\\7", {0.5f, -0.5f, 0, 0.25f, 1, -1}}, SixCase{"", {}},
                      SixCase{"3", {0, 0, 0, 0, 0, 0}}));

struct TwoCase
{
    const char* text;
    float a;
    float b;
};

class ParseTwoDecimalsAbs : public ::testing::TestWithParam<TwoCase> {};

TEST_P(ParseTwoDecimalsAbs, ReadsAbsoluteValues)
{
    float a = 99, b = 99;
    ::ParseTwoDecimalsAbs(GetParam().text, a, b);
    EXPECT_FLOAT_EQ(a, GetParam().a);
    EXPECT_FLOAT_EQ(b, GetParam().b);
}

// Both signs are dropped, and a text needs a separator before any value counts, so "0.5" gives 0
// and 0. Of three parts the second is taken, not the last: "1\2\3" gives 1 and 2.
INSTANTIATE_TEST_SUITE_P(Table, ParseTwoDecimalsAbs,
                         ::testing::Values(TwoCase{"-0.7\\0.7", 0.7f, 0.7f}, TwoCase{"0.5", 0, 0},
                                           TwoCase{"0,5\\-0,6", 0.5f, 0.6f}, TwoCase{"", 0, 0},
                                           TwoCase{"1\\2\\3", 1, 2}));

// Texts that read as no finite float give 0 in every parser, so that no
// "nan" or "inf" reaches a position, an orientation or a pixel spacing.
class NonFiniteValue : public ::testing::TestWithParam<const char*> {};

// The unreadable text is put at the front, in the middle and at the end of otherwise good values.
// Only its own place may turn to 0; the neighbours must keep their values, so a parser may not
// give up at the first bad part.
TEST_P(NonFiniteValue, ReadsAsZero)
{
    // Held as std::string because the texts below are joined with +, which two plain character
    // pointers do not allow.
    const std::string bad = GetParam();
    float a = 99, b = 99, c = 99;
    ::ParseThreeDecimals(bad + "\\2\\" + bad, a, b, c);
    EXPECT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_EQ(c, 0.0f);

    std::array<float, 6> v;
    v.fill(99);
    ::ParseSixDecimals("1\\" + bad + "\\0\\0\\1\\" + bad, v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(v, (std::array<float, 6>{1, 0, 0, 0, 1, 0}));

    ::ParseTwoDecimalsAbs(bad + "\\0.5", a, b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    ::ParseTwoDecimalsAbs("0.5\\" + bad, a, b);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(b, 0.0f);
}

// "1e400" overflows even a double, but "1e39" and "3,5e38" fit a double and only exceed the float
// maximum of about 3.4e38. A parser that tests for finiteness before narrowing to float would let
// these two through as infinity.
INSTANTIATE_TEST_SUITE_P(Table, NonFiniteValue,
                         ::testing::Values("nan", "NAN", "-nan", "inf", "-Infinity", "1e400", "-1e400",
                                           "1e39", "3,5e38", "nan(0x1)"));

// The separator is the broken bar in UTF-8, the two bytes C2 A6. Only the first one splits, so a
// second stays in the right part. Without a bar the whole text lands in the second output and the
// first is emptied. The literals are broken after \xA6 because the hex escape would otherwise
// swallow the digits that follow.
TEST(SplitAtBrokenBar, SplitsWindowTexts)
{
    TQVString before = "x", after = "y";
    ::SplitAtBrokenBar("40\xC2\xA6" "400", before, after);
    EXPECT_EQ(before, "40");
    EXPECT_EQ(after, "400");
    ::SplitAtBrokenBar("40", before, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "40");
    ::SplitAtBrokenBar("-1024\xC2\xA6-40\xC2\xA6" "9", before, after);
    EXPECT_EQ(before, "-1024");
    EXPECT_EQ(after, "-40\xC2\xA6" "9");
}

// Makes the application object on first use and hands out the same one afterwards. The platform
// variable has to be set before the constructor runs, since Qt reads it there; a value already in
// the environment is respected, otherwise "offscreen" lets the tests run without a display.
TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because a Qt application takes argc by reference and needs it and argv for as
        // long as it lives, which is longer than this call.
        static int argc = 1;
        static char name[] = "app_render_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

// Two images of one series in a store of the test's own.
class SlicePlane : public ::testing::Test
{
protected:
    // Gives both images the same axial cosines and a spacing of 0.5, so each test only changes
    // what it is about. The two comparison settings are globals: they are saved before being
    // overwritten, and the destructor puts them back for the tests that follow.
    SlicePlane()
        : folder("devodir-render"), configEnv("KV_CFG_PATH", folder.path()), tempEnv("TMPDIR", folder.path()),
          runtimeEnv("XDG_RUNTIME_DIR", folder.path())
    {
        application();
        store.AllocSeries(0, 2);
        store.GetSerieBilder(0)->ImageCount = 2;
        setImage(1, {1, 0, 0, 0, 1, 0}, 0.5f);
        setImage(2, {1, 0, 0, 0, 1, 0}, 0.5f);
        savedCalc = OrientationCalc;
        savedDeviation = OrientationCalcMaxDeviation;
        OrientationCalc = true;
        OrientationCalcMaxDeviation = 0.2;
    }
    ~SlicePlane() override
    {
        OrientationCalc = savedCalc;
        OrientationCalcMaxDeviation = savedDeviation;
    }

    // Images count from 1. The first three cosines are the row direction and the last three the
    // column direction, in the order the class function later receives them.
    void setImage(int32_t image, std::array<float, 6> cosines, float spacing)
    {
        DataChange* change = store.GetDataChange(0, image);
        for (int k = 0; k < 3; ++k) {
            change->RowCosines[k] = cosines[k];
            change->ColumnCosines[k] = cosines[k + 3];
        }
        change->PixelSpacing = spacing;
    }

    bool different() { return IsDifferentSlicePlane(store, 0, 1, 0, 2, classOf); }

    // The order of these members matters: they are built from top to bottom, so the folder exists
    // before the variables point to it, and the variables are set before the store is made.
    // Destruction runs the other way round.
    devodirtest::TempFolder folder;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    TDataMan store;
    // The viewer's orientation classes; none where the cosines decide.
    SliceOrientationClass classOf;
    bool savedCalc = false;
    double savedDeviation = 0.0;
};

TEST_F(SlicePlane, CosinesWithinTheDeviationAreTheSamePlane)
{
    // Each component is 0.1 away from the axial cosines, inside the limit of 0.2. The coronal
    // column direction (0, 0, -1) is a full 1 away from (0, 1, 0).
    setImage(2, {0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f}, 0.5f);
    EXPECT_FALSE(different());
    setImage(2, {1, 0, 0, 0, 0, -1}, 0.5f);   // coronal
    EXPECT_TRUE(different());
}

TEST_F(SlicePlane, TheDeviationSettingDecides)
{
    // The largest gap is 0.3, from 1 to 0.7 and from 0 to 0.3. That exceeds the fixture's 0.2 but
    // not 0.35, so the same pair changes its answer with the setting alone.
    setImage(2, {0.7f, 0.3f, 0, 0, 1, 0}, 0.5f);
    EXPECT_TRUE(different());
    OrientationCalcMaxDeviation = 0.35;
    EXPECT_FALSE(different());
}

TEST_F(SlicePlane, NoPixelSpacingIsNeverADifferentPlane)
{
    // These are the coronal cosines that count as different elsewhere in this fixture; the zero
    // spacing alone turns the answer to false.
    setImage(2, {1, 0, 0, 0, 0, -1}, 0.0f);
    EXPECT_FALSE(different());
}

TEST_F(SlicePlane, WithoutCosineComparisonTheClassCodesDecide)
{
    OrientationCalc = false;
    std::vector<int32_t> codes;
    // Stands in for the viewer's classes: 2 for coronal, 1 for axial, 0 for undetermined. It
    // records each answer so that the number of calls can be checked at the end.
    classOf = [&](const float (&cosines)[6]) {
        codes.push_back(cosines[5] < -0.5f ? 2 : cosines[4] > 0.5f ? 1 : 0);
        return codes.back();
    };
    EXPECT_FALSE(different());                // both axial (1, 1)
    setImage(2, {1, 0, 0, 0, 0, -1}, 0.5f);
    EXPECT_TRUE(different());                 // axial and coronal
    setImage(1, {0, 0, 0, 0, 0, 0}, 0.5f);
    setImage(2, {0, 0, 0, 0, 0, 0}, 0.5f);
    // Equal codes are not enough: two zeros mean that neither plane is known, and that counts as
    // different.
    EXPECT_TRUE(different());                 // both undetermined
    // Three comparisons with two images each make six calls, so the class is asked afresh each
    // time, also when the first image is already undetermined.
    EXPECT_EQ(codes.size(), 6u);
}

} // namespace
