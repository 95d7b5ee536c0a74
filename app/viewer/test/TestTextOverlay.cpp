// The text overlay of a tile: which tiles get it, where each header entry is
// written, how the entries of one line merge, the window texts, the shadow
// copies, and the legend and layer names beside it.

#include "TextOverlayTestSupport.h"

#include "MeasurementLegend.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN_Repaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using overlaytest::Background;
using overlaytest::OverlayFixture;
using overlaytest::TextColour;
using overlaytest::Written;
using viewertest::ScopedGlobal;

// The colour that tells written text from its black shadow and from the background in the pixel
// counts below. The comparison is exact, so a blended pixel at the rim of a letter does not count
// as text.
const QColor Text = coordstest::colourOf(TextColour);

// Hands the annotation out as a pointer to its base, so that a test can push it straight into a
// frame's list, which then owns it. The object behind it stays a QVAnnotationFloat, which the
// legend test relies on when it casts back.
std::unique_ptr<BQVAnnotation> distance(float millimetres)
{
    auto annotation = std::make_unique<QVAnnotationFloat>(AnnotationDistance);
    annotation->SetValue0(millimetres);
    return annotation;
}

// ---- which tiles get the overlay ------------------------------------------------------

struct OverlayGateCase {
    const char* name;
    int32_t w, h;
    int32_t layoutCode;
    bool drawn;
};

class OverlayGate : public OverlayFixture, public ::testing::WithParamInterface<OverlayGateCase> {};

// Header and legend are looked for in two areas that do not overlap: the left half of the top 40
// rows, and the right half below them. For a tile of 240 by 400 these are 120 by 40 and 120 by 360
// pixels, so one text cannot pass for the other.
TEST_P(OverlayGate, HeaderAndLegendTogether)
{
    const OverlayGateCase& c = GetParam();
    viewer->TileLayoutCode = c.layoutCode;
    entry(screen(), 0, 0, 0, "Kopf");
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    store.GetFrameData(Slot, 1, 0)->Annotations.push_back(distance(12.5f));
    const QImage picture = overlay(c.w, c.h);
    const int32_t header = countColour(picture, Text, QRect(0, 0, c.w / 2, 40));
    const int32_t legend = countColour(picture, Text, QRect(c.w / 2, 40, c.w / 2, c.h - 40));
    if (c.drawn) {
        EXPECT_GT(header, 0);
        EXPECT_GT(legend, 0);
    } else {
        EXPECT_EQ(header, 0);
        EXPECT_EQ(legend, 0);
        // Counting the background over the whole tile also rules out black shadow pixels and texts
        // outside the two areas, which the two zero counts above would miss.
        EXPECT_EQ(countColour(picture, Background, picture.rect()), c.w * c.h);
    }
}

// The same 240 by 400 tile is refused under layout code 5 and written under code 1, so size alone
// does not decide. A width of 240 or a height of 280 is enough for the refusal under code 5, yet
// 216 by 216 is written there: that size is an exception and not the low end of a range.
INSTANTIATE_TEST_SUITE_P(Tiles, OverlayGate,
                         ::testing::Values(OverlayGateCase{"NarrowTileOfAFourTileGrid", 240, 400, 5, false},
                                           OverlayGateCase{"LowTileOfAFourTileGrid", 400, 280, 5, false},
                                           OverlayGateCase{"NarrowTileAlone", 240, 400, 1, true},
                                           OverlayGateCase{"PictureSizeInAFourTileGrid", 216, 216, 5, true}),
                         [](const ::testing::TestParamInfo<OverlayGateCase>& info) { return std::string(info.param.name); });

TEST_F(OverlayFixture, APictureOf216PixelsUsesEightPixelCharacters)
{
    viewer->TileLayoutCode = 5;
    entry(screen(), 0, 0, 0, "Klein");
    // The font height is negative, which in GDI asks for the height of the characters and not of
    // the line cell. The two pictures are compared as a whole, so position, size and shadow must
    // agree together.
    EXPECT_EQ(overlay(216, 216), expected(216, 216, -8, {{3, 3, "Klein", TA_LEFT | TA_TOP}}));
}

struct CrowdedCase {
    const char* name;
    int32_t width;
    int32_t height;
    bool small;
};

// A lone tile too small for its texts, as the small views beside a large one
// are: texts that would cover each other are written in the small
// characters of the pictures instead.
TEST_F(OverlayFixture, TextsThatWouldCoverEachOtherAreWrittenInSmallCharacters)
{
    // The first size is the counter-check: the same three texts fit there and keep the normal
    // font. The second is too narrow for entries 0 and 1, which share row 0; the third is so low
    // that the line from the bottom meets those from the top.
    const CrowdedCase cases[] = {
        {"WideEnoughForBoth", 800, 600, false},
        {"TooNarrowForBothOnOneLine", 300, 360, true},
        {"TooLowForTheTopAndBottomLines", 800, 40, true},
    };
    entry(screen(), 0, 0, 0, "PHANTOM^ÜBUNG Patientin");
    entry(screen(), 1, 30, 0, "CT Thorax Abdomen Kontrast");
    entry(screen(), 2, 0, 29, "Schicht [mm]: 5");
    for (const CrowdedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t font = c.small ? -8 : ScreenFont;
        // The line height has to come from the font chosen for the case, because the bottom entry
        // is placed by it: row 29 stands one line above the lower margin, at height - 3 - lh. A
        // height from the wrong font would shift that text.
        const int32_t lh = textHeight("A", font);
        EXPECT_EQ(overlay(c.width, c.height),
                  expected(c.width, c.height, font,
                           {{3, 3, "PHANTOM^ÜBUNG Patientin", TA_LEFT | TA_TOP},
                            {c.width - 3, 3, "CT Thorax Abdomen Kontrast", TA_RIGHT | TA_TOP},
                            {3, c.height - 3 - lh, "Schicht [mm]: 5", TA_LEFT | TA_BOTTOM}}));
    }
}

// ---- placement ---------------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    int32_t column, row;
    const char* text;
};

class OverlayPlacement : public OverlayFixture, public ::testing::WithParamInterface<PlaceCase> {};

// The expected place is worked out from a grid of 30 columns and 30 rows. Rows below 15 count down
// from the top margin, the others count up from the bottom one; columns below 15 align left, the
// others right.
TEST_P(OverlayPlacement, OnTheGridWithAThreePixelMargin)
{
    const PlaceCase& c = GetParam();
    constexpr int32_t W = 400;
    constexpr int32_t H = 500;
    entry(screen(), 0, c.column, c.row, c.text);
    const int32_t lh = textHeight("A", ScreenFont);
    const bool left = c.column < 15;
    const bool top = c.row < 15;
    // The column is a share of the width between the margins, cut to whole pixels. With W = 400,
    // column 0 gives 3, column 30 gives 397, and column 10 gives 394 / 3 + 3 = 134.33, so 134.
    // Without the floating-point 30.0, the division would drop to 0 for columns below 30.
    const int32_t x = static_cast<int32_t>(c.column / 30.0 * (W - 6) + 3);
    // Row 2 starts at 3 + 2 * lh. Row 28 ends two lines above the lower margin, at 497 - 2 * lh,
    // and row 30 ends on the margin itself, at 497. With TA_BOTTOM the y is the lower edge of the
    // text, hence no further line is subtracted.
    const int32_t y = top ? 3 + c.row * lh : H - 3 - (30 - c.row) * lh;
    const Written text{x, y, c.text, (left ? TA_LEFT : TA_RIGHT) | (top ? TA_TOP : TA_BOTTOM)};
    EXPECT_EQ(overlay(W, H), expected(W, H, ScreenFont, {text}));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OverlayPlacement,
    ::testing::Values(PlaceCase{"RightEdgeShortText", 30, 0, "CT"},
                      PlaceCase{"RightEdgeLongText", 30, 0, "Ein viel längerer Text"},
                      PlaceCase{"LeftEdgeThirdRow", 0, 2, "Links"},
                      PlaceCase{"BottomLeftStandsOnItsLine", 0, 28, "Unten"},
                      PlaceCase{"BottomRightLastRow", 30, 30, "Ganz unten"},
                      PlaceCase{"InnerColumnTruncated", 10, 1, "Mitte"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// The entry stands in row 1 and not in row 0, because only then does the line height enter its
// position: a bold text spaced by the height of the normal font would show up as a shift wherever
// the two heights differ.
TEST_F(OverlayFixture, BoldEntriesAndTheirOwnLineHeight)
{
    entry(screen(), 0, 0, 1, "Fett");
    screen().Entries[0].Bold = 1;
    const int32_t lh = textHeight("A", ScreenFont, 700);
    EXPECT_EQ(overlay(400, 500), expected(400, 500, ScreenFont, {{3, 3 + lh, "Fett", TA_LEFT | TA_TOP}}, false, 700));
}

// The overlay tells the paint where its texts stand, so that the letters
// drawn after it can keep clear of them: every written pixel but the shadow's
// lies in one of the boxes.
TEST_F(OverlayFixture, ReportsTheBoxesOfItsTexts)
{
    entry(screen(), 0, 0, 1, "Oben links");
    entry(screen(), 1, 0, 22, "Datum: 15.03.2024");
    std::vector<QRect> boxes;
    QImage picture(400, 500, QImage::Format_RGB32);
    picture.fill(Background);
    {
        // The inner block ends the device context before the pixels are read. DrawTextOverlay
        // takes the height before the width, so the picture of 400 by 500 is passed as 500, 400;
        // swapped, the texts would be placed for another tile.
        DeviceContext dc(&picture);
        viewer->DrawTextOverlay(&dc, Slot, false, 500, 400, 1, &boxes);
    }
    ASSERT_EQ(boxes.size(), 2u);
    int32_t outside = 0;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != Background && picture.pixelColor(x, y) != QColor(Qt::black))
                outside += std::none_of(boxes.begin(), boxes.end(),
                                        [&](const QRect& box) { return box.contains(x, y); });
    EXPECT_EQ(outside, 0);
    // A box that covered nothing, or lay beside its text, could slip through the count above if
    // the other box were too large. The second box must therefore hold both background and written
    // pixels: some of its area is background, but less than the whole.
    EXPECT_GT(countColour(picture, Background, boxes[1]), 0);
    EXPECT_LT(countColour(picture, Background, boxes[1]), boxes[1].width() * boxes[1].height());
}

// Group 0 marks the end of the list even in the first place, so the valid entry at index 1 is not
// reached and the tile stays background throughout.
TEST_F(OverlayFixture, AFirstEntryOfGroupZeroEndsTheList)
{
    entry(screen(), 0, 0, 0, "Nie", 0);
    entry(screen(), 1, 0, 1, "Auch nicht");
    EXPECT_EQ(countColour(overlay(400, 500), Background, QRect(0, 0, 400, 500)), 400 * 500);
}

TEST_F(OverlayFixture, LegendOnlyLeavesTheHeaderOut)
{
    entry(screen(), 0, 0, 0, "Kopf");
    EXPECT_EQ(countColour(overlay(400, 500, true), Background, QRect(0, 0, 400, 500)), 400 * 500);
}

// The black copies reach one pixel beyond the text on the screen, two on
// paper.
TEST_F(OverlayFixture, ShadowCopiesOnScreenAndOnPaper)
{
    for (const bool paper : {false, true}) {
        SCOPED_TRACE(paper ? "paper" : "screen");
        viewer->PrintViewport = paper;
        viewer->PrintTextHeight = 20;
        auto layout = std::make_unique<OverlayLayout>(screen());
        // The screen and the print layout receive the same entry, so both passes write the same
        // text whichever layout the paint reads. The second pass replaces the print layout of the
        // first with a new copy and fills its entry 0 again.
        change(1).PrintOverlay = std::move(layout);
        entry(*change(1).PrintOverlay, 0, 0, 5, "Schatten");
        entry(screen(), 0, 0, 5, "Schatten");
        const QImage picture = overlay(400, 500);
        QRect text;
        QRect all;
        for (int32_t y = 0; y < 500; ++y)
            for (int32_t x = 0; x < 400; ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c == Text)
                    text |= QRect(x, y, 1, 1);
                if (c != Background)
                    all |= QRect(x, y, 1, 1);
            }
        const int32_t d = paper ? 2 : 1;
        ASSERT_FALSE(text.isEmpty());
        // The outer box must exceed the text by exactly d on all four sides. A text spanning
        // columns 3 to 60, for example, must have a shadow from 2 to 61 on the screen and from 1
        // to 62 on paper.
        EXPECT_EQ(all, text.adjusted(-d, -d, d, d));
    }
    viewer->PrintViewport = false;
}

// ---- merging the entries of a line -----------------------------------------------------------

struct MergeCase {
    const char* name;
    int32_t entry;
    const char* expected;
};

class OverlayMerging : public OverlayFixture, public ::testing::WithParamInterface<MergeCase>
{
protected:
    // The entries are stored out of column order on purpose: B, fern, A and C have indices 1 to 4
    // but stand in columns 2, 10, 0 and 4 of row 0, so "ABC" can only come from sorting by column.
    // P, Q and R do the same at the right edge. X and Y share one cell, and the entry of group 0
    // at index 10 cuts off the one at index 11.
    OverlayMerging()
    {
        OverlayLayout& l = screen();
        entry(l, 0, 5, 1, "E0");
        entry(l, 1, 2, 0, "B");
        entry(l, 2, 10, 0, "fern");
        entry(l, 3, 0, 0, "A");
        entry(l, 4, 4, 0, "C");
        entry(l, 5, 30, 0, "R");
        entry(l, 6, 27, 0, "Q");
        entry(l, 7, 26, 0, "P");
        entry(l, 8, 0, 3, "X");
        entry(l, 9, 0, 3, "Y");
        entry(l, 10, 0, 4, "Ende", 0);
        entry(l, 11, 0, 5, "Dahinter");
    }
};

// The text is asked for entry by entry. Where a line is merged, one entry returns the joined text
// and its partners return an empty one; if a partner kept its own text, it would be written a
// second time.
TEST_P(OverlayMerging, ComposedText)
{
    EXPECT_EQ(viewer->ComposeOverlayEntryText(screen(), GetParam().entry, 500, 400, 1, Slot), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OverlayMerging,
    ::testing::Values(MergeCase{"EdgeEntryCarriesTheLeftLine", 3, "ABC"},
                      MergeCase{"InnerLeftEntryDrawsNothing", 1, ""},
                      MergeCase{"SecondInnerLeftEntryDrawsNothing", 4, ""},
                      MergeCase{"EntryBeyondSixColumnsStaysAlone", 2, "fern"},
                      MergeCase{"AloneOnItsLine", 0, "E0"},
                      MergeCase{"RightLineFromInsideToTheEdge", 5, "PQR"},
                      MergeCase{"InnerRightEntryDrawsNothing", 6, ""},
                      MergeCase{"SameCellFirst", 8, ""},
                      MergeCase{"SameCellSecond", 9, ""},
                      MergeCase{"PastTheEndOfTheList", 11, ""}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// The joined line has no separator of its own: the blank in "eins zwei" is the one at the end of
// "eins ". It appears at the place of entry 3, in column 0, although its second half comes from
// entry 1, which is stored earlier and draws nothing itself.
TEST_F(OverlayFixture, TheEdgeEntryDrawsTheMergedLine)
{
    entry(screen(), 1, 2, 0, "zwei");
    entry(screen(), 3, 0, 0, "eins ");
    entry(screen(), 0, 0, 1, "Zeile 1");
    entry(screen(), 2, 0, 2, "Zeile 2");
    const int32_t lh = textHeight("A", ScreenFont);
    EXPECT_EQ(overlay(400, 500), expected(400, 500, ScreenFont,
                                          {{3, 3 + lh, "Zeile 1", TA_LEFT | TA_TOP},
                                           {3, 3 + 2 * lh, "Zeile 2", TA_LEFT | TA_TOP},
                                           {3, 3, "eins zwei", TA_LEFT | TA_TOP}}));
}

// ---- window texts ------------------------------------------------------------------------------

struct WindowCase {
    const char* name;
    bool colour;
    int32_t kind;          // -1: no current window entry
    int32_t centre, width; // of the window entry
    const char* label;
    int32_t element;
    const char* expected;
};

class OverlayWindowTexts : public OverlayFixture, public ::testing::WithParamInterface<WindowCase> {};

// The composed text of the entry is the fallback: where no window text applies, WindowInfoText is
// expected to return "zusammengesetzt" unchanged. The label is stored separately and stands in
// front of the number, as in "C: 40".
TEST_P(OverlayWindowTexts, OfTheEntry)
{
    const WindowCase& c = GetParam();
    entry(screen(), 0, 0, 0, "zusammengesetzt", 0x0028, c.element);
    StoreLayoutText(screen().Entries[0].Label, c.label);
    change(1).ColorImage = c.colour;
    change(1).Photometric = "RGB";
    // As image reading sets it for 8-bit RGB: bits stored times samples.
    store.GetControlStruct(Slot, 1)->BitDepth = 24;
    // These two values feed the brightness and contrast texts, while the window below feeds centre
    // and width; they differ so that a mix-up shows. The expected "+2%" and "+13%" fit a tenth of
    // each, with the sign of the centre turned: 25 / 10 = 2.5, shown as 2, and 130 / 10 = 13.
    store.GetCWStruct(Slot, 1)->Centre = -25;
    store.GetCWStruct(Slot, 1)->Width = 130;
    VoiLutParam window;
    // A kind of -1 stands for no entry and would become 255 in the unsigned byte, so it is raised
    // to 0 first. The value is then unused, since the pointer below is null for that case.
    window.Kind = static_cast<uint8_t>(std::max(c.kind, 0));
    window.Centre = c.centre;
    window.Width = c.width;
    std::strcpy(window.Name, "Lunge");
    change(1).CurrentVoiLut = c.kind >= 0 ? &window : nullptr;
    EXPECT_EQ(viewer->WindowInfoText(screen(), 0, 500, 400, 1, Slot), c.expected);
    // The store keeps a plain pointer to the local window and outlives this function, so the
    // pointer has to be cleared before the window goes out of scope.
    change(1).CurrentVoiLut = nullptr;
}

// Kind 1 on a grey image gives brightness and contrast like a colour image, kind 6 gives the name
// of the table, and kinds 0 and 2 give the plain numbers. A window with centre and width both 0
// counts as empty. Element 0x1052 is neither centre nor width, so even a colour image keeps the
// composed text there.
INSTANTIATE_TEST_SUITE_P(
    Entries, OverlayWindowTexts,
    ::testing::Values(
        WindowCase{"ColourBrightnessAndContrast", true, 0, 40, 400, "C:", 0x1050, "B: +2%  C: +13%"},
        WindowCase{"ColourDepth", true, 0, 40, 400, "W:", 0x1051, "24-Bit RGB"},
        WindowCase{"LookupTableBrightness", false, 1, 40, 400, "C:", 0x1050, "B: +2%  C: +13%"},
        WindowCase{"NamedTableDescription", false, 6, 40, 400, "W:", 0x1051, "C/W: Lunge"},
        WindowCase{"CentreWithLabel", false, 0, 40, 400, "C:", 0x1050, "C: 40"},
        WindowCase{"CentreWithoutLabel", false, 0, 40, 400, "", 0x1050, "40"},
        WindowCase{"WidthWithLabel", false, 2, 40, 400, "W:", 0x1051, "W: 400"},
        WindowCase{"EmptyWindowKeepsTheText", false, 0, 0, 0, "C:", 0x1050, "zusammengesetzt"},
        WindowCase{"NoWindowEntryKeepsTheText", false, -1, 0, 0, "C:", 0x1050, "zusammengesetzt"},
        WindowCase{"OtherElementKeepsTheText", true, 0, 40, 400, "C:", 0x1052, "zusammengesetzt"}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// ---- legend and layer names ------------------------------------------------------------------

class OverlayLegendFixture : public OverlayFixture
{
protected:
    OverlayLegendFixture()
    {
        store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
        // Lengths in millimetres: the image has a spacing.
        store.GetDataChange(Slot, 1)->RowSpacing = 0.5f;
        store.GetDataChange(Slot, 1)->ColumnSpacing = 0.5f;
    }
    TAnnotationList& annotations() { return store.GetFrameData(Slot, 1, 0)->Annotations; }
    int32_t legendLine() { return textHeight("Aq", ScreenFont); }
};

// The expected wording comes from MeasurementLegendLines itself, so this test is about placement.
// Both lines share one left edge, taken from the width text of the first result: W - width - 4 *
// lh. The first line starts at 7 * lh and the second one line lower.
TEST_F(OverlayLegendFixture, LinesFromTheStartLineAtTheRightEdge)
{
    annotations().push_back(distance(12.5f));
    annotations().push_back(distance(3.0f));
    constexpr int32_t W = 400;
    const int32_t lh = legendLine();
    const std::string first = MeasurementLegendLines(annotations(), "", LengthCalibration::Millimetres)[0].Text;
    const std::string second = MeasurementLegendLines(annotations(), "", LengthCalibration::Millimetres)[1].Text;
    const int32_t width = textWidth(
        MeasurementWidthText(static_cast<QVAnnotationFloat&>(*annotations()[0]), "", LengthCalibration::Millimetres),
        ScreenFont);
    const int32_t x = W - width - 4 * lh;
    EXPECT_EQ(overlay(W, 500, true), expected(W, 500, ScreenFont,
                                              {{x, 7 * lh, first, TA_LEFT | TA_TOP},
                                               {x, 8 * lh, second, TA_LEFT | TA_TOP}}));
}

TEST_F(OverlayLegendFixture, ColoursOfTheEditedAndTheOtherResults)
{
    ScopedGlobal<bool> colours(LegendAnnotationColor, true);
    ScopedGlobal<uint32_t> moving(colAnnotationMove, RGB(255, 215, 0));
    ScopedGlobal<uint32_t> other(colAnnotation, RGB(173, 255, 47));
    annotations().push_back(distance(12.5f));
    annotations().push_back(distance(3.0f));
    // The second result is the one being edited, so its line must take the colour of
    // colAnnotationMove and the first that of colAnnotation. Counting both colours in both lines
    // also catches a paint that swaps them or uses one for the two.
    ScopedGlobal<BQVAnnotation*> edited(CurrentAnnotation, annotations()[1].get());
    const int32_t lh = legendLine();
    const QImage picture = overlay(400, 500, true);
    const QRect firstLine(0, 7 * lh, 400, lh);
    const QRect secondLine(0, 8 * lh, 400, lh);
    EXPECT_GT(countColour(picture, QColor(173, 255, 47), firstLine), 0);
    EXPECT_EQ(countColour(picture, QColor(255, 215, 0), firstLine), 0);
    EXPECT_GT(countColour(picture, QColor(255, 215, 0), secondLine), 0);
    EXPECT_EQ(countColour(picture, QColor(173, 255, 47), secondLine), 0);
    EXPECT_EQ(countColour(picture, Text, picture.rect()), 0);
}

TEST_F(OverlayLegendFixture, WithTheSwitchOffNoLine)
{
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = false;
    annotations().push_back(distance(12.5f));
    EXPECT_EQ(countColour(overlay(400, 500, true), Background, QRect(0, 0, 400, 500)), 400 * 500);
}

// The layer names through the text-box renderer's seam.
struct NameCall {
    std::string text;
    int32_t x, y;
    COLORREF colour;
    bool drawBox, suppressShadow;
};

class OverlayLayerNames : public OverlayLegendFixture
{
protected:
    // Three graphics carry only two different layer names, with "Befund" repeated after "Mess", so
    // a check against the preceding name alone would list it twice. The callback records its
    // arguments instead of drawing, and "Mess" is reported as selected.
    OverlayLayerNames()
    {
        store.GetSerieBilder(Slot)->ShowPRGraphics = true;
        for (const char* layer : {"Befund", "Mess", "Befund"}) {
            auto graphic = std::make_unique<QVAnnotationPointList>(AnnotationLine);
            graphic->SetLayer(layer);
            store.GetFrameData(Slot, 1, 0)->PRGraphics.push_back(std::move(graphic));
        }
        viewer->AnnotationTextBoxCall = [this](BQVAnnotation*, QObject* v, HDC, int32_t x, int32_t y, int32_t,
                                               int32_t, COLORREF colour, COLORREF, const TQVString& text, bool box,
                                               bool noShadow) {
            EXPECT_EQ(v, viewer.get());
            calls.push_back({text, x, y, colour, box, noShadow});
        };
        viewer->AnnotationNameSelectedCall = [](const TQVString& name) { return name == "Mess"; };
    }
    std::vector<NameCall> calls;
    ScopedGlobal<uint32_t> selected{colPRAnnotation, RGB(255, 160, 122)};
    ScopedGlobal<uint32_t> unselected{colPRAnnotationFill, RGB(255, 218, 185)};
};

TEST_F(OverlayLayerNames, EachNameOnceBelowTheLegend)
{
    annotations().push_back(distance(12.5f));
    annotations().push_back(distance(3.0f));
    viewer->DrawTextOverlay(nullptr, Slot, false, 500, 400, 1);   // no surface: nothing
    EXPECT_TRUE(calls.empty());
    overlay(400, 500);
    const int32_t lh = legendLine();
    // The names are placed by their width in the font they are written in:
    // the annotations' label font, of the overlay font's face and height.
    const auto labelWidth = [this](const std::string& text) {
        const std::unique_ptr<GdiFont> font =
            CreateFont(ScreenFont, 0, 0, 0, iAnnotationBoldType, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(FontQuality), 0, "DejaVu Sans");
        return viewer->TextWidthInFont(text, font.get());
    };
    // Both names start at the same x, which leaves room for the wider of them and two line heights
    // to the right edge.
    const int32_t x = 400 - std::max(labelWidth("Befund"), labelWidth("Mess")) - 2 * lh;
    ASSERT_NE(labelWidth("Befund"), textWidth("Befund", ScreenFont)) << "the two fonts do not tell the faults apart";
    ASSERT_EQ(calls.size(), 18u);   // 8 shadow passes and the colour pass, two names each
    for (size_t i = 0; i < 16; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(static_cast<int32_t>(i / 2), dx, dy);
        EXPECT_EQ(calls[i].colour, RGB(0, 0, 0));
        EXPECT_EQ(calls[i].x, x + dx);
        EXPECT_EQ(calls[i].y, (7 + 2 + 2 + static_cast<int32_t>(i % 2)) * lh + dy);
    }
    // The coloured pass has to come last, without an offset, or the black copies would cover it.
    // "Befund" takes the colour of unselected layers and "Mess" that of selected ones.
    EXPECT_EQ(calls[16].text, "Befund");
    EXPECT_EQ(calls[16].colour, RGB(255, 218, 185));
    EXPECT_EQ(calls[16].y, 11 * lh);
    EXPECT_EQ(calls[17].text, "Mess");
    EXPECT_EQ(calls[17].colour, RGB(255, 160, 122));
    EXPECT_EQ(calls[17].y, 12 * lh);
    for (const NameCall& call : calls) {
        EXPECT_FALSE(call.drawBox);
        EXPECT_TRUE(call.suppressShadow);
    }
}

// The stored result must not move the names while the legend is off: no legend lines are counted,
// which leaves 7 + 2 = 9. The names are still written when the legend alone is asked for.
TEST_F(OverlayLayerNames, WithoutLegendFromLineNine)
{
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = false;
    annotations().push_back(distance(12.5f));
    overlay(400, 500, true);
    ASSERT_EQ(calls.size(), 18u);
    EXPECT_EQ(calls[16].y, 9 * legendLine());
}

TEST_F(OverlayLayerNames, NoneOnPaperNorWithTheSwitchOff)
{
    store.GetSerieBilder(Slot)->ShowPRGraphics = false;
    overlay(400, 500);
    EXPECT_TRUE(calls.empty());
    // The switch goes back on before the second paint, so that paper is the one remaining reason
    // for the names to be left out.
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    viewer->PrintViewport = true;
    overlay(400, 500);
    viewer->PrintViewport = false;
    EXPECT_TRUE(calls.empty());
}

TEST_F(OverlayLegendFixture, OnPaperSixteenShadowCopies)
{
    viewer->PrintViewport = true;
    viewer->PrintTextHeight = 20;
    change(1).PrintOverlay = std::make_unique<OverlayLayout>(screen());
    annotations().push_back(distance(12.5f));
    const QImage picture = overlay(400, 500, true);
    viewer->PrintViewport = false;
    QRect text;
    QRect all;
    for (int32_t y = 0; y < 500; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            const QColor c = picture.pixelColor(x, y);
            text |= c == Text ? QRect(x, y, 1, 1) : QRect();
            all |= c != Background ? QRect(x, y, 1, 1) : QRect();
        }
    ASSERT_FALSE(text.isEmpty());
    // As for the header on paper, the box around the legend and its shadow must exceed the box
    // around its letters by two pixels on each side.
    EXPECT_EQ(all, text.adjusted(-2, -2, 2, 2));
}

// ---- repeated texts of a print page -------------------------------------------------------------

TEST_F(OverlayFixture, RepeatedTextsAreRemovedFromACopyOnPaperOnly)
{
    change(1).PrintOverlay = std::make_unique<OverlayLayout>(screen());
    entry(*change(1).PrintOverlay, 0, 0, 0, "Wiederholt");
    int32_t removals = 0;
    // Stands in for the removal: it counts the calls and blanks the first text of the layout it is
    // given. The change is made through a reference, so it would reach the stored layout if the
    // paint did not pass a copy.
    viewer->RemoveRepeatedOverlayTextsCall = [&](TFORM_MAIN&, OverlayLayout& layout) {
        ++removals;
        layout.Entries[0].ValueText[0] = '\0';
    };
    viewer->PrintTextHeight = 20;
    struct Case {
        bool print, page, onlyDifferent;
        int32_t removals;
    };
    // The removal is expected when the print flag or the page flag is set together with
    // PrintOnlyDifferentText. The third case follows two removals and must still show the text,
    // which it could not if the stored layout had been blanked.
    for (const Case c : {Case{true, false, true, 1}, Case{false, true, true, 1}, Case{true, false, false, 0},
                         Case{false, false, true, 0}}) {
        removals = 0;
        viewer->PrintViewport = c.print;
        viewer->ThumbnailFonts = c.page;
        ScopedGlobal<bool> only(PrintOnlyDifferentText, c.onlyDifferent);
        const QImage picture = overlay(400, 500);
        EXPECT_EQ(removals, c.removals);
        // Text is expected only where a print layout is used and nothing was removed. The last
        // case paints from the screen layout, which has no entry here, so it shows none although
        // no removal took place.
        EXPECT_EQ(countColour(picture, Text, QRect(0, 0, 200, 60)) > 0, c.removals == 0 && (c.print || c.page));
    }
    viewer->PrintViewport = false;
    viewer->ThumbnailFonts = false;
    EXPECT_EQ(LayoutText(change(1).PrintOverlay->Entries[0].ValueText), "Wiederholt");
}

// ---- the shipped layouts ---------------------------------------------------------------------

// Two entries in one cell near the edge would both be written as nothing.
TEST_F(OverlayFixture, NoShippedLayoutPutsTwoEntriesIntoOneCellNearTheEdge)
{
    ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    const OverlayLayoutTable& table = world.layouts;
    int32_t checked = 0;
    for (const OverlayLayout& layout : table.Layouts) {
        if (layout.Cols == 0 || layout.Rows == 0)
            break;
        ++checked;
        for (int32_t a = 0; a < OverlayLayout::MaxEntries && layout.Entries[a].Group != 0 &&
                            layout.Entries[a].Element != 0;
             ++a) {
            const OverlayLayoutEntry& e = layout.Entries[a];
            // An entry aligned left is near the edge in columns 0 to 5, one aligned right when
            // fewer than six columns remain. With 30 columns, column 25 leaves 5 and is checked,
            // while column 24 leaves 6 and is skipped.
            const bool nearEdge = e.Left == 1 ? e.Column < 6 : layout.Cols - e.Column < 6;
            if (!nearEdge)
                continue;
            for (int32_t b = a + 1; b < OverlayLayout::MaxEntries && layout.Entries[b].Group != 0 &&
                                    layout.Entries[b].Element != 0;
                 ++b) {
                const OverlayLayoutEntry& f = layout.Entries[b];
                EXPECT_FALSE(f.Left == e.Left && f.Top == e.Top && f.Row == e.Row && f.Column == e.Column)
                    << LayoutText(layout.Name) << ": entries " << a << " and " << b;
            }
        }
    }
    // Without this lower bound the test would pass on a table that came out empty, because the
    // loop would end before comparing anything.
    EXPECT_GT(checked, 5);
}

} // namespace
