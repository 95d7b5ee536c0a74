#include "LayoutMetrics.h"

#include "SettingsGlobals.h"

#include <algorithm>
#include <limits>

// The sizes depend on the x87 extended format: its 64-bit mantissa keeps
// 12 x k x 3 just below 48, where a double rounds it to 48 exactly.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the layout metrics need the 80-bit extended format of x86");

int32_t NaviRowHeight = 0;
int32_t NaviIconHeight = 0;
int32_t NaviIconWidth = 0;
int32_t NaviIconMargin = 0;
int32_t ViewerTextHeight = 0;
int32_t SkinTitleSize = 28;
int32_t NaviSeriesRowHeight = 0;
int32_t MenuButtonSize = 0;
int32_t MenuBandHeight = 0;

namespace {

// The double nearest to 4/3 and the float nearest to 0.1, widened exactly.
constexpr long double K = static_cast<long double>(4.0 / 3.0);
constexpr long double OneTenth = static_cast<long double>(0.1f);

// Truncation toward zero, saturating at the 32-bit bounds.
int32_t Truncate(long double value)
{
    constexpr long double low = std::numeric_limits<int32_t>::min();
    constexpr long double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(value, low, high));
}

} // namespace

LayoutMetrics CalculateLayoutMetrics(int32_t defaultFontSize, int32_t treeBigFontSizeDiff,
                                     int32_t treeSmallFontSizeDiff)
{
    // Sums of the 32-bit settings cannot overflow in 64 bits.
    const long double smallFont = static_cast<long double>(int64_t{defaultFontSize} + treeSmallFontSizeDiff);
    const long double bigFont = static_cast<long double>(int64_t{defaultFontSize} + treeBigFontSizeDiff);

    LayoutMetrics m;
    m.NaviRowHeight = Truncate(smallFont * K * 3.0L + 20.0L);
    m.NaviIconHeight = Truncate(static_cast<long double>(m.NaviRowHeight) - 2.0L);
    m.NaviIconWidth = m.NaviIconHeight;
    m.NaviIconMargin = Truncate(static_cast<long double>(m.NaviIconWidth) * OneTenth);
    m.ViewerTextHeight = Truncate(static_cast<long double>(defaultFontSize) + 2.0L);
    m.SkinTitleSize = Truncate((static_cast<long double>(defaultFontSize) + 2.0L) * 2.0L);
    m.NaviSeriesRowHeight = Truncate(bigFont * K * 2.0L + 4.0L);
    m.MenuButtonSize = std::max(Truncate(static_cast<long double>(m.NaviIconHeight) * 0.5L), 26);
    m.MenuBandHeight = Truncate(static_cast<long double>(m.NaviIconHeight) + m.MenuButtonSize);
    return m;
}

void ComputeLayoutMetrics()
{
    const LayoutMetrics m = CalculateLayoutMetrics(DefaultFontSize, TreeBigFontSizeDiff, TreeSmallFontSizeDiff);
    NaviRowHeight = m.NaviRowHeight;
    NaviIconHeight = m.NaviIconHeight;
    NaviIconWidth = m.NaviIconWidth;
    NaviIconMargin = m.NaviIconMargin;
    ViewerTextHeight = m.ViewerTextHeight;
    SkinTitleSize = m.SkinTitleSize;
    NaviSeriesRowHeight = m.NaviSeriesRowHeight;
    MenuButtonSize = m.MenuButtonSize;
    MenuBandHeight = m.MenuBandHeight;
}
