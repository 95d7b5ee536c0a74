#pragma once
// The layout metrics: row and icon sizes of the navigator, the menu bands,
// the viewer texts and the skin captions, derived once at start-up from the
// font sizes of zuvor.ini [LayoutSettings] and read by every unit that lays
// out the viewer. GUI thread only.
//
// The sizes are computed as the program always computed them: with the
// factor k, the double nearest to 4/3 (slightly less than 4/3), and the float
// nearest to 0.1, every expression evaluated in 80-bit extended precision and
// truncated toward zero. A font sum that is a multiple of 3 therefore gives a
// row height one less than the exact value (font size 14 gives a row of 67,
// not 68); plain double arithmetic would round those cases up and move every
// viewer window by two pixels.

#include <cstdint>

// (DefaultFontSize + TreeSmallFontSizeDiff) x k x 3 + 20.
extern int32_t NaviRowHeight;
// NaviRowHeight - 2.
extern int32_t NaviIconHeight;
// NaviIconHeight.
extern int32_t NaviIconWidth;
// NaviIconWidth x 0.1.
extern int32_t NaviIconMargin;
// DefaultFontSize + 2.
extern int32_t ViewerTextHeight;
// (DefaultFontSize + 2) x 2: the caption height of skinned forms; 28 until
// the start-up computes it.
extern int32_t SkinTitleSize;
// (DefaultFontSize + TreeBigFontSizeDiff) x k x 2 + 4.
extern int32_t NaviSeriesRowHeight;
// NaviIconHeight x 0.5, at least 26: the height of the menu band's tab row.
extern int32_t MenuButtonSize;
// NaviIconHeight + MenuButtonSize: the height of a menu band.
extern int32_t MenuBandHeight;

struct LayoutMetrics
{
    int32_t NaviRowHeight = 0;
    int32_t NaviIconHeight = 0;
    int32_t NaviIconWidth = 0;
    int32_t NaviIconMargin = 0;
    int32_t ViewerTextHeight = 0;
    int32_t SkinTitleSize = 0;
    int32_t NaviSeriesRowHeight = 0;
    int32_t MenuButtonSize = 0;
    int32_t MenuBandHeight = 0;

    friend bool operator==(const LayoutMetrics&, const LayoutMetrics&) = default;
};

// The metrics for the given font settings, in the order of the table above.
LayoutMetrics CalculateLayoutMetrics(int32_t defaultFontSize, int32_t treeBigFontSizeDiff,
                                     int32_t treeSmallFontSizeDiff);

// Computes the metrics from DefaultFontSize, TreeBigFontSizeDiff and
// TreeSmallFontSizeDiff and stores them in the process-wide values above.
void ComputeLayoutMetrics();
