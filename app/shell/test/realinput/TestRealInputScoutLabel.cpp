// The demo's topogram (top left) carries the scout lines of the lung series
// (bottom left), the last one labelled "40" at its left end, which lies on
// the overlay's accession line "Auftr.-Nr.: DEMO-ACC-0001". That line must
// stay readable: written there as the lung viewport writes it, where no
// line crosses it, while the label is still shown.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// The labels of a picture of the topogram with scout lines: the text
// pixels it shows where the same viewport without lines (`plain`) has none,
// leaving out those next to a line (its smoothing over the image). A
// label's digits lie closer than a line's height apart; each label's box.
std::vector<QRect> LabelsOf(const QImage& lined, const QImage& plain)
{
    std::vector<QRect> labels;
    const auto nearALine = [&lined](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (lined.valid(x + dx, y + dy) && LinePixel(lined.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    constexpr int join = 6;
    for (int y = 0; y < lined.height(); ++y)
        for (int x = 0; x < lined.width(); ++x) {
            if (!OverlayTextPixel(lined.pixel(x, y)) || OverlayTextPixel(plain.pixel(x, y)) || nearALine(x, y))
                continue;
            const QRect pixel(x, y, 1, 1);
            const auto near = std::find_if(labels.begin(), labels.end(), [&](const QRect& label) {
                return label.adjusted(-join, -join, join, join).intersects(pixel);
            });
            if (near == labels.end())
                labels.push_back(pixel);
            else
                *near |= pixel;
        }
    // Stray pixels (a text's smoothing that a line changed) are no label.
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [](const QRect& label) { return label.height() < 8 || label.width() < 4; }),
                 labels.end());
    return labels;
}

// The blank columns a label keeps at least from a text left of it: a
// blank's width at this text size and the two texts' shadows.
constexpr int LeastGap = 8;

// The columns between a label and the corner text left of it in the rows
// the label takes: none when no text stands there.
std::optional<int> GapLeftOf(const QImage& plain, const QRect& label)
{
    int right = -1;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = 0; x < label.left(); ++x)
            if (OverlayTextPixel(plain.pixel(x, y)))
                right = std::max(right, x);
    if (right < 0)
        return std::nullopt;
    return label.left() - right - 1;
}

// At the largest text size the corner texts' lines reach the scout lines'
// rows: the first line's label "1" would stand right after "ID: DEMO-0001"
// (read as "DEMO-00011"), the last one's "40" near the accession line. Each
// label stands clear of a text beside it by a blank at least, and covers
// none of the texts.
class RealInputScoutLabelAtLargestText : public RealInputScoutLabel
{
protected:
    // The topogram's left half, where the lines' labels and the corner
    // texts beside them stand (the navigation window, wider at this text
    // size, may cover the right half).
    const QRect LabelledPart = QRect(TopogramViewport.topLeft(), QSize(480, TopogramViewport.height()));

    std::string settings() const override { return SettingsAtTextSize(LargestTextSize); }
};

TEST_F(RealInputScoutLabelAtLargestText, EveryLabelStandsABlankOffTheCornerTextBesideIt)
{
    const std::string manager = WindowManagerOfRun();
    const std::string suffix = manager.empty() ? std::string() : "-" + manager;
    const QImage plain = still(LabelledPart);
    ASSERT_LT(LinePixels(plain), 200) << "scout lines before the lung image was clicked: "
                                      << SavePicture(plain, "scout-label-22-plain" + suffix);
    input->click(QPoint(330, 760));
    ASSERT_TRUE(WaitUntil([&] { return LinePixels(display->grab(LabelledPart)) > 2000; }, WaitSeconds))
        << "the topogram shows no scout lines: " << SavePicture(display->grab(), "scout-label-22-no-lines" + suffix)
        << logTail();
    const QImage lined = still(LabelledPart);
    const std::string saved = SavePicture(lined, "scout-label-22" + suffix);
    SavePicture(plain, "scout-label-22-plain" + suffix);
    const std::vector<QRect> labels = LabelsOf(lined, plain);
    std::string seen;
    for (const QRect& label : labels) {
        const std::optional<int> gap = GapLeftOf(plain, label);
        seen += " " + std::to_string(label.x()) + "," + std::to_string(label.y()) + " " +
                std::to_string(label.width()) + "x" + std::to_string(label.height()) + " gap " +
                (gap ? std::to_string(*gap) : std::string("none"));
    }
    // The first line's "1" and the last one's "40".
    ASSERT_GE(labels.size(), 2u) << "labels:" << seen << " " << saved;
    size_t besideText = 0;
    for (const QRect& label : labels) {
        EXPECT_EQ(TextPixelsOffLines(plain, lined, label.adjusted(-2, -2, 2, 2)), 0)
            << "a label covers a corner text: " << seen << " " << saved;
        const std::optional<int> gap = GapLeftOf(plain, label);
        besideText += gap.has_value() ? 1 : 0;
        EXPECT_GE(gap.value_or(LeastGap), LeastGap) << "a label stands right after a corner text:" << seen << " " << saved;
    }
    // At this size the first line's label shares its rows with the ID.
    EXPECT_GE(besideText, 1u) << "no label beside a corner text:" << seen << " " << saved;
}

} // namespace scoutlabelinput
