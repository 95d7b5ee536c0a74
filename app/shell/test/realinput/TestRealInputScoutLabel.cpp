// The demo's topogram (top left) carries the scout lines of the lung series
// (bottom left), the last one labelled "40" at its left end, which lies on
// the overlay's accession line "Auftr.-Nr.: DEMO-ACC-0001". That line must
// stay readable: written there as the lung viewport writes it, where no
// line crosses it, while the label is still shown.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// Named apart from the other real-input files, which one unity source may
// join.
namespace scoutlabelinput {

using namespace realinput;

const QRect TopogramViewport = ViewportArea(0);
const QRect LungViewport = ViewportArea(2);
// In both viewports' coordinates: the accession line at the bottom left
// (its text, the frame of the active viewport left of it and no more),
// and the band of the overlay's lines that the two viewports write alike
// ("Datum" down to "Überweiser"), from the left edge to the middle of the
// topogram, where the last line's label stands (the navigation window may
// cover what lies further right).
const QRect AccessionLine(19, 386, 240, 24);
const QRect SharedTextRows(0, 250, 600, 180);
// The scout lines' colours: olive for the lines, green for the active
// one, alone or smoothed into what lies under them (a text's blue among
// it): less blue than green, where a text has more.
bool LinePixel(QRgb pixel)
{
    return qBlue(pixel) < qGreen(pixel) - 30 && std::max(qRed(pixel), qGreen(pixel)) > 40;
}

// The text pixels of an area that no scout line covers in `lined`.
int TextPixelsOffLines(const QImage& picture, const QImage& lined, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += OverlayTextPixel(picture.pixel(x, y)) && !LinePixel(lined.pixel(x, y));
    return count;
}

// The pixels of an area that are text in `a` and not in `b` moved by
// `shift`, or the other way round, leaving out those a scout line covers
// in `a`.
int TextDifferences(const QImage& a, const QImage& b, const QRect& area, QPoint shift)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += OverlayTextPixel(a.pixel(x, y)) != OverlayTextPixel(b.pixel(QPoint(x, y) + shift)) &&
                     !LinePixel(a.pixel(x, y));
    return count;
}

// The fewest such differences where `b` lies up to two pixels off `a` (the
// viewports' places round the screen's halves differently).
int FewestTextDifferences(const QImage& a, const QImage& b, const QRect& area)
{
    int fewest = area.width() * area.height();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            fewest = std::min(fewest, TextDifferences(a, b, area, QPoint(dx, dy)));
    return fewest;
}

int LinePixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += LinePixel(picture.pixel(x, y));
    return count;
}

class RealInputScoutLabel : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }
};

TEST_F(RealInputScoutLabel, TheLastLinesLabelLeavesTheAccessionLineReadable)
{
    // A click on the lung image makes it the source of the scout lines.
    input->click(QPoint(330, 760));
    ASSERT_TRUE(WaitUntil([&] { return LinePixels(display->grab(TopogramViewport)) > 2000; }, WaitSeconds))
        << "the topogram shows no scout lines: " << SavePicture(display->grab(), "scout-label-no-lines")
        << logTail();
    const QImage topogram = still(TopogramViewport);
    const QImage lung = still(LungViewport);
    const std::string saved = SavePicture(topogram, "scout-label-topogram");
    SavePicture(lung, "scout-label-lung");
    // The lung viewport's own accession line, written without lines over it.
    ASSERT_GT(TextPixelsOffLines(lung, lung, AccessionLine), 300) << "no accession line in the lung viewport";
    // The labels are shown: the topogram has more text than the lung
    // viewport in the rows the two write alike.
    EXPECT_GT(TextPixelsOffLines(topogram, topogram, SharedTextRows),
              TextPixelsOffLines(lung, topogram, SharedTextRows) + 40)
        << "no label of the last line near the texts: " << saved;
    // Pixel for pixel the same accession line, but where a line crosses it.
    EXPECT_LE(FewestTextDifferences(topogram, lung, AccessionLine), 10)
        << "the accession line is covered: " << saved;
}

} // namespace scoutlabelinput
