// The layout metrics of the start-up, in the program's extended arithmetic.

#include "LayoutMetrics.h"
#include "SettingsGlobals.h"

#include <gtest/gtest.h>

#include <cstdint>

// Found by the printer of GoogleTest next to the type.
void PrintTo(const LayoutMetrics& m, std::ostream* os)
{
    *os << "{row " << m.NaviRowHeight << ", icon " << m.NaviIconHeight << "x" << m.NaviIconWidth << ", margin "
        << m.NaviIconMargin << ", text " << m.ViewerTextHeight << ", title " << m.SkinTitleSize << ", series row "
        << m.NaviSeriesRowHeight << ", button " << m.MenuButtonSize << ", band " << m.MenuBandHeight << "}";
}

namespace {

struct MetricsCase
{
    int32_t fontSize;
    LayoutMetrics expected;
};

void PrintTo(const MetricsCase& c, std::ostream* os)
{
    *os << "DefaultFontSize " << c.fontSize;
}

class LayoutMetricsTable : public ::testing::TestWithParam<MetricsCase>
{
};

// TreeBigFontSizeDiff 0 and TreeSmallFontSizeDiff -2, the defaults.
TEST_P(LayoutMetricsTable, MatchTheProgramsArithmetic)
{
    EXPECT_EQ(CalculateLayoutMetrics(GetParam().fontSize, 0, -2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    FontSizes, LayoutMetricsTable,
    ::testing::Values(
        // 8 x k x 3 lies just below 32: 51, not 52; the tab row is at least 26.
        MetricsCase{10, {51, 49, 49, 4, 12, 24, 30, 26, 75}},
        // 12 x k x 3 lies just below 48: 67, not 68 (a double rounds it up).
        MetricsCase{14, {67, 65, 65, 6, 16, 32, 41, 32, 97}},
        MetricsCase{16, {75, 73, 73, 7, 18, 36, 46, 36, 109}}));

TEST(LayoutMetrics, FontDifferencesApplyToTheirRows)
{
    const LayoutMetrics m = CalculateLayoutMetrics(14, 2, 0);
    EXPECT_EQ(m.NaviRowHeight, 75);       // 14 x k x 3 + 20
    EXPECT_EQ(m.NaviSeriesRowHeight, 46); // 16 x k x 2 + 4
    EXPECT_EQ(m.ViewerTextHeight, 16);
}

TEST(LayoutMetrics, ExtremeSettingsDoNotOverflow)
{
    const LayoutMetrics m = CalculateLayoutMetrics(INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_EQ(m.NaviRowHeight, INT32_MAX);
    EXPECT_EQ(m.MenuButtonSize, (INT32_MAX - 2) / 2);
    const LayoutMetrics low = CalculateLayoutMetrics(INT32_MIN, INT32_MIN, INT32_MIN);
    EXPECT_EQ(low.NaviRowHeight, INT32_MIN);
    EXPECT_EQ(low.MenuButtonSize, 26);
}

TEST(LayoutMetrics, ComputeStoresTheProcessWideValues)
{
    const int32_t font = DefaultFontSize;
    const int32_t big = TreeBigFontSizeDiff;
    const int32_t small = TreeSmallFontSizeDiff;
    DefaultFontSize = 14;
    TreeBigFontSizeDiff = 0;
    TreeSmallFontSizeDiff = -2;
    ComputeLayoutMetrics();
    EXPECT_EQ(NaviRowHeight, 67);
    EXPECT_EQ(NaviIconHeight, 65);
    EXPECT_EQ(NaviIconWidth, 65);
    EXPECT_EQ(NaviIconMargin, 6);
    EXPECT_EQ(ViewerTextHeight, 16);
    EXPECT_EQ(SkinTitleSize, 32);
    EXPECT_EQ(NaviSeriesRowHeight, 41);
    EXPECT_EQ(MenuButtonSize, 32);
    EXPECT_EQ(MenuBandHeight, 97);
    DefaultFontSize = font;
    TreeBigFontSizeDiff = big;
    TreeSmallFontSizeDiff = small;
}

} // namespace
