// Scout lines drawn on a tile: a coronal localiser crossed by an axial
// series, the lines read back from the pixels of a painted picture.

#include "CoordsTestSupport.h"

#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "ImagingEntries.h"
#include "OverlayLayers.h"
#include "SettingsGlobals.h"
#include "TNEWDATAFORM.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using coordstest::ViewerOverStore;
using viewertest::ScopedGlobal;

constexpr int32_t AxialSeries = 6;      // the source series: slice i at z = i mm
constexpr int32_t Localiser = 4;   // the viewer's own series slot
constexpr QRgb ScoutBackground = 0xFF102030;
constexpr COLORREF ActiveRed = RGB(255, 0, 0);
constexpr COLORREF PlainGreen = RGB(0, 255, 0);
constexpr COLORREF LabelBlue = RGB(0, 0, 255);

int32_t failingInstance = -1;
TP_AddScanLines realAddScanLines = nullptr;

// The imaging library the program loads, built beside the test program.
void* scanLineLibrary()
{
    static void* module = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return LoadRuntimeLibrary((exe.parent_path().parent_path() / "bin" / "libZirivavV.so").string());
    }();
    return module;
}

int16_t addScanLinesFailingOnce(HDC dc, ScanlineParams* params, int32_t r3, int32_t r4, int32_t targetHeader,
                                int32_t r6, int32_t seriesNumber, int32_t sourceHeader, int32_t instance,
                                int32_t labelHeight, int32_t r11, int32_t factor, int32_t r13, float sx, float sy,
                                const RotationState* rotation)
{
    if (instance == failingInstance)
        throw std::runtime_error("library failure");
    return realAddScanLines(dc, params, r3, r4, targetHeader, r6, seriesNumber, sourceHeader, instance, labelHeight,
                          r11, factor, r13, sx, sy, rotation);
}

class ScoutPaint : public ViewerOverStore
{
protected:
    ScoutPaint()
    {
        if (scanLineLibrary() != nullptr)
            ResolveImagingEntries(entries, scanLineLibrary(), nullptr);
        realAddScanLines = entries.P_AddScanLines;
        store.SetImagingEntries(&entries);
        ActiveColorSet[0] = LabelBlue;
        ActiveColorSet[1] = ActiveRed;
        ActiveColorSet[2] = PlainGreen;
        // The localiser: the coronal plane y = 32, rows going down from z = 50.
        store.AllocSeries(Localiser, 1);
        store.GetSerieBilder(Localiser)->ImageCount = 1;
        store.GetSerieBilder(Localiser)->ShowScoutLines = true;
        plane(Localiser, 1, {0, 32, 50}, {1, 0, 0}, {0, 0, -1}, 1);
        BITMAPHANDLE* bitmap = store.GetLeadBitmap(Localiser, 1, 0);
        bitmap->Width = 64;
        bitmap->Height = 64;
        axialSeries(45);
    }
    ~ScoutPaint() override { store.SetImagingEntries(nullptr); }

    DataChange& plane(int32_t slot, int32_t image, std::array<float, 3> position, std::array<float, 3> row,
                      std::array<float, 3> column, int32_t instance)
    {
        DataChange& c = *store.GetDataChange(slot, image);
        std::copy(position.begin(), position.end(), c.ImagePosition);
        std::copy(row.begin(), row.end(), c.RowCosines);
        std::copy(column.begin(), column.end(), c.ColumnCosines);
        c.RowSpacing = c.ColumnSpacing = c.PixelSpacing = 1.0f;
        c.ScanRows = c.ScanColumns = 64;
        c.ScanImageNumber = instance;
        c.StudyInstanceUID = "1.2.840.99";
        c.FrameOfReferenceUID = "1.2.840.99.1";
        return c;
    }

    void axialSeries(int32_t count)
    {
        store.AllocSeries(AxialSeries, count);
        store.GetSerieBilder(AxialSeries)->ImageCount = count;
        store.GetSerieBilder(AxialSeries)->ShowAllScoutLines = true;
        for (int32_t i = 1; i <= count; ++i)
            plane(AxialSeries, i, {0, 0, float(i)}, {1, 0, 0}, {0, 1, 0}, i);
    }

    // Paints the localiser's scout lines at zoom 2 with the image's origin at
    // (left, top) and gives back the picture.
    // The corner texts' boxes, when given, are where the text overlay wrote.
    QImage paintLines(int32_t left = 10, int32_t top = 20, TFORM_MAIN::TilePaint* out = nullptr,
                      const std::vector<QRect>& texts = {})
    {
        EXPECT_NE(realAddScanLines, nullptr) << "libZirivavV.so is not built beside the program";
        QImage picture(pictureSize, pictureSize, QImage::Format_RGB32);
        picture.fill(ScoutBackground);
        {
            DeviceContext dc(&picture);
            TFORM_MAIN::TilePaint paint;
            paint.Dc = &dc;
            paint.Series = Localiser;
            paint.Image = 1;
            paint.W = pictureSize;
            paint.H = pictureSize;
            paint.ZoomFactor = 2.0;
            paint.Unclipped = RECT{left, top, left + 128, top + 128};
            paint.OverlayTextBoxes = texts;
            viewer->PaintTileScoutLines(paint);
            if (out != nullptr) {
                out->FrameOfReferenceMismatch = paint.FrameOfReferenceMismatch;
            }
        }
        return picture;
    }

    // The row of the localiser picture where slice i's line lies.
    static int32_t rowOf(int32_t slice, int32_t top = 20) { return top + 2 * (50 - slice) + 1; }

    // The slices whose line crosses column x, by colour.
    static std::set<int32_t> slicesIn(const QImage& picture, COLORREF colour, int32_t x = 100, int32_t top = 20)
    {
        std::set<int32_t> found;
        for (int32_t i = 1; i <= 45; ++i) {
            const int32_t y = rowOf(i, top);
            if (y >= 0 && y < picture.height() && QColor(picture.pixel(x, y)) == coordstest::colourOf(colour))
                found.insert(i);
        }
        return found;
    }

    int32_t pictureSize = 160;
    TImagingEntries entries;
    ScopedGlobal<ColorSet> colours{ActiveColorSet, ScreenColorSet};
    ScopedGlobal<int32_t> activeSeries{LastActiveSeries, AxialSeries};
    ScopedGlobal<int32_t> activeImage{LastActiveImage, 20};
    ScopedGlobal<bool> reduce{ReduceVisibleScanlines, true};
    ScopedGlobal<bool> strict{FrameOfRefStrict, false};
    ScopedGlobal<bool> activeShadow{ScanlineActiveShadow, false};
    ScopedGlobal<bool> inactiveShadow{ScanlineInactiveShadow, false};
    ScopedGlobal<bool> antiAlias{AntiAliasedScanline, false};
    ScopedGlobal<int32_t> activeWidth{ScanlineWidthActive, 1};
    ScopedGlobal<int32_t> inactiveWidth{ScanlineWidthInactive, 1};
    ScopedGlobal<bool> byCosines{OrientationCalc, true};
    ScopedGlobal<double> deviation{OrientationCalcMaxDeviation, 0.2};
};

std::set<int32_t> expectedPlain(int32_t active)
{
    std::set<int32_t> s{1, 45};
    for (int32_t i = 2; i <= 44; i += 2)
        s.insert(i);
    s.erase(active);
    return s;
}

TEST_F(ScoutPaint, EverySecondSliceOfFortyFivePlusFirstLastAndActive)
{
    const QImage picture = paintLines();
    EXPECT_EQ(expectedPlain(20), slicesIn(picture, PlainGreen));
    EXPECT_EQ(std::set<int32_t>{20}, slicesIn(picture, ActiveRed));
    EXPECT_TRUE(store.GetDataChange(Localiser, 1)->ScoutLinesDrawn);
    // The lines span the displayed image and nothing beyond it.
    EXPECT_EQ(QColor(picture.pixel(137, rowOf(20))), coordstest::colourOf(ActiveRed));
    EXPECT_EQ(picture.pixel(5, rowOf(20)), ScoutBackground);
    EXPECT_EQ(picture.pixel(150, rowOf(20)), ScoutBackground);
}

// The lines with their shadows and labels, smoothed, drawn through the
// window's kept picture show what drawing them anew shows, also once the
// active slice moved on.
TEST_F(ScoutPaint, KeptPicturesOfTheLinesShowWhatDrawingThemShows)
{
    ScanlineActiveShadow = true;
    ScanlineInactiveShadow = true;
    AntiAliasedScanline = true;
    QImage previous;
    for (const int32_t active : {20, 21}) {
        LastActiveImage = active;
        viewer->KeepOverlayPictures = false;
        const QImage drawn = paintLines();
        viewer->KeepOverlayPictures = true;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_LE(viewertest::largestChannelDifference(paintLines(), drawn), 1) << active << " " << i;
        if (!previous.isNull()) {
            EXPECT_GT(viewertest::largestChannelDifference(drawn, previous), 1);
        }
        previous = drawn;
    }
    ASSERT_NE(viewer->KeptOverlays, nullptr);
    EXPECT_EQ(viewer->KeptOverlays->Made(), 2);
}

TEST_F(ScoutPaint, TheLinesFollowTheImageBeyondTheTileEdge)
{
    // Zoomed and panned: the image's origin lies left of and above the tile.
    const QImage picture = paintLines(-30, -40);
    EXPECT_EQ(std::set<int32_t>{20}, slicesIn(picture, ActiveRed, 50, -40));
    EXPECT_EQ(QColor(picture.pixel(50, rowOf(20, -40))), coordstest::colourOf(ActiveRed));
}

TEST_F(ScoutPaint, NoSeparateFirstLineWhenTheSourceIsTheFirstCrossingImage)
{
    ScopedGlobal<int32_t> first(LastActiveImage, 1);
    const QImage picture = paintLines();
    EXPECT_EQ(std::set<int32_t>{1}, slicesIn(picture, ActiveRed));
    EXPECT_EQ(expectedPlain(1), slicesIn(picture, PlainGreen));
}

TEST_F(ScoutPaint, AFailingLineIsSkippedAlone)
{
    entries.P_AddScanLines = &addScanLinesFailingOnce;
    failingInstance = 10;
    const QImage picture = paintLines();
    failingInstance = -1;
    std::set<int32_t> plain = expectedPlain(20);
    plain.erase(10);
    EXPECT_EQ(plain, slicesIn(picture, PlainGreen));
    EXPECT_EQ(std::set<int32_t>{20}, slicesIn(picture, ActiveRed));
}

TEST_F(ScoutPaint, GatesOfTheTileLines)
{
    struct Case {
        const char* Name;
        bool ShowScoutLines, Always;
        int32_t ActiveSeries;
        const char* Frame;      // the axial series' frame of reference
        bool Strict;
        float AxialSpacing;
        bool Lines, Mismatch;
    } const cases[] = {
        {"lines", true, false, AxialSeries, "1.2.840.99.1", false, 1.0f, true, false},
        {"permanent flag", false, true, AxialSeries, "1.2.840.99.1", false, 1.0f, true, false},
        {"no flag", false, false, AxialSeries, "1.2.840.99.1", false, 1.0f, false, false},
        {"the source series itself", true, true, Localiser, "1.2.840.99.1", false, 1.0f, false, false},
        {"other frame, same study", true, false, AxialSeries, "7.7", false, 1.0f, true, true},
        {"other frame, strict", true, false, AxialSeries, "7.7", true, 1.0f, false, false},
        {"no pixel spacing", true, false, AxialSeries, "1.2.840.99.1", false, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        store.GetSerieBilder(Localiser)->ShowScoutLines = c.ShowScoutLines;
        store.GetSerieBilder(Localiser)->ScoutLinesAlways = c.Always;
        LastActiveSeries = c.ActiveSeries;
        LastActiveImage = c.ActiveSeries == AxialSeries ? 20 : 1;
        FrameOfRefStrict = c.Strict;
        for (int32_t i = 1; i <= 45; ++i) {
            store.GetDataChange(AxialSeries, i)->FrameOfReferenceUID = c.Frame;
            store.GetDataChange(AxialSeries, i)->PixelSpacing = c.AxialSpacing;
        }
        TFORM_MAIN::TilePaint result;
        const QImage picture = paintLines(10, 20, &result);
        EXPECT_EQ(c.Lines, !slicesIn(picture, ActiveRed).empty()) << c.Name;
        EXPECT_EQ(c.Mismatch, result.FrameOfReferenceMismatch) << c.Name;
    }
}

// The pixels of the labels (the text colour, neither a line nor a shadow)
// inside `area`.
int32_t labelPixelsIn(const QImage& picture, const QRect& area)
{
    int32_t n = 0;
    for (int32_t y = std::max(area.top(), 0); y <= std::min(area.bottom(), picture.height() - 1); ++y)
        for (int32_t x = std::max(area.left(), 0); x <= std::min(area.right(), picture.width() - 1); ++x) {
            const QColor c(picture.pixel(x, y));
            n += c.blue() > 128 && c.red() < 100 && c.green() < 100 ? 1 : 0;
        }
    return n;
}

// A corner text where a line's label would stand (the active line's, at
// the line's left end): the label moves along its line until it covers the
// text no more, and is drawn whole there, on its line; the kept picture of
// the lines shows the same. A label clear of the texts stays at its place.
TEST_F(ScoutPaint, ALabelMovesAlongItsLineOffTheCornerTexts)
{
    const QRect cornerText(0, rowOf(20) - 14, 60, 22);
    const QImage unmoved = paintLines();
    ASSERT_GT(labelPixelsIn(unmoved, cornerText), 0) << "the label does not stand where the text is put";
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept picture" : "drawn");
        viewer->KeepOverlayPictures = kept;
        const QImage moved = paintLines(10, 20, nullptr, {cornerText});
        EXPECT_EQ(labelPixelsIn(moved, cornerText.adjusted(-1, -1, 1, 1)), 0) << "the label covers the corner text";
        // Moved right along its line, close to the text.
        const QRect beside(cornerText.right() + 2, rowOf(20) - 16, 30, 20);
        EXPECT_GE(labelPixelsIn(moved, beside), labelPixelsIn(unmoved, cornerText)) << "the label is not whole beside it";
        // The other labels (first and last line) stay where they were.
        const QRect elsewhere(0, 0, 160, rowOf(20) - 16);
        EXPECT_EQ(labelPixelsIn(moved, elsewhere), labelPixelsIn(unmoved, elsewhere));
        EXPECT_EQ(std::set<int32_t>{20}, slicesIn(moved, ActiveRed));
    }
}

// A label moved off a corner text does not stand right after it, where it
// reads as part of the text ("ID: DEMO-0001" and "1" as "DEMO-00011"): the
// text's and the label's shadows and a blank lie between them.
TEST_F(ScoutPaint, AMovedLabelKeepsABlankOffTheCornerText)
{
    const QRect cornerText(0, rowOf(20) - 14, 60, 22);
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept picture" : "drawn");
        viewer->KeepOverlayPictures = kept;
        const QImage moved = paintLines(10, 20, nullptr, {cornerText});
        const QRect rightAfter(cornerText.right() + 1, cornerText.top() - 4, 6, cornerText.height() + 8);
        EXPECT_EQ(labelPixelsIn(moved, rightAfter), 0) << "the label stands right after the text";
        const QRect further(cornerText.right() + 7, rowOf(20) - 16, 40, 20);
        EXPECT_GT(labelPixelsIn(moved, further), 0) << "the label is not shown beside the text";
    }
}

// The labels of near slices' lines would stand on one another ("44" over
// "45", their lines two pixels apart): the active line's keeps its place,
// the other moves along its line until the two stand apart.
TEST_F(ScoutPaint, TheLabelsOfNearLinesStandApart)
{
    const ScopedGlobal<int32_t> nearTheLast{LastActiveImage, 44};
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept picture" : "drawn");
        viewer->KeepOverlayPictures = kept;
        const QImage picture = paintLines();
        // The columns holding label pixels in the rows of both labels.
        const QRect rows(0, rowOf(45) - 16, 160, 24);
        std::vector<bool> inked(160, false);
        for (int32_t x = 0; x < 160; ++x)
            inked[static_cast<size_t>(x)] = labelPixelsIn(picture, QRect(x, rows.top(), 1, rows.height())) > 0;
        // A label's digits lie a pixel or two apart, two labels further.
        constexpr int32_t DigitGap = 3;
        int32_t labels = 0;
        int32_t lastInked = -DigitGap - 1;
        for (int32_t x = 0; x < 160; ++x) {
            if (!inked[static_cast<size_t>(x)])
                continue;
            labels += x - lastInked > DigitGap ? 1 : 0;
            lastInked = x;
        }
        EXPECT_EQ(labels, 2) << "the two labels stand on one another";
        EXPECT_EQ(std::set<int32_t>{44}, slicesIn(picture, ActiveRed));
    }
}

// ---- one line -------------------------------------------------------------------------------

class ScanLineStroke : public ScoutPaint
{
protected:
    QImage draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool print, bool label, bool highlight)
    {
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        DeviceContext dc(&picture);
        viewer->DrawScanLine(&dc, x1, y1, x2, y2, false, print, label, highlight, "7");
        return picture;
    }
    static QImage blank()
    {
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return picture;
    }
};

TEST_F(ScanLineStroke, NothingForFourZerosOrAPoint)
{
    EXPECT_EQ(blank(), draw(0, 0, 0, 0, false, true, true));
    EXPECT_EQ(blank(), draw(30, 40, 30, 40, false, true, true));
    EXPECT_NE(blank(), draw(0, 0, 0, 1, false, false, true));
}

TEST_F(ScanLineStroke, ShadowsReachOneOrOnPaperTwoPixels)
{
    ScopedGlobal<bool> shadow(ScanlineActiveShadow, true);
    ScopedGlobal<int32_t> paper(PrintLineWidth, 1);
    const QImage screen = draw(10, 50, 90, 50, false, false, true);
    const QImage printed = draw(10, 50, 90, 50, true, false, true);
    EXPECT_EQ(QColor(screen.pixel(50, 50)), coordstest::colourOf(ActiveRed));
    EXPECT_EQ(QColor(screen.pixel(50, 49)), QColor(Qt::black));
    EXPECT_EQ(QColor(screen.pixel(50, 51)), QColor(Qt::black));
    EXPECT_EQ(QColor(screen.pixel(50, 48)), QColor(Qt::white));
    EXPECT_EQ(QColor(printed.pixel(50, 48)), QColor(Qt::black));
    EXPECT_EQ(QColor(printed.pixel(50, 52)), QColor(Qt::black));
    // Without the switch no shadow.
    const QImage plain = draw(10, 50, 90, 50, false, false, false);
    EXPECT_EQ(QColor(plain.pixel(50, 50)), coordstest::colourOf(PlainGreen));
    EXPECT_EQ(QColor(plain.pixel(50, 49)), QColor(Qt::white));
}

TEST_F(ScanLineStroke, ALabelNearTheEdgeMovesInAndOneFarOutsideStays)
{
    // The label's own pixels: the text colour (blue), not the green line
    // nor the black shadow.
    const auto labelBox = [](const QImage& picture) {
        QRect box;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                const QColor c(picture.pixel(x, y));
                if (c.blue() > 128 && c.red() < 100 && c.green() < 100)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    const QRect moved = labelBox(draw(5, 5, 5, 99, false, true, false));
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_LE(moved.left(), 20);
    EXPECT_GE(moved.right(), 20);
    EXPECT_LT(moved.bottom(), 21);   // on the baseline at y = 20
    EXPECT_TRUE(labelBox(draw(-100, 5, 50, 99, false, true, false)).isEmpty());
}

// ---- the refresh of the other windows ------------------------------------------------------------

TEST_F(ScoutPaint, TheActiveViewportRefreshesTheOthersUnlessAToolDrags)
{
    // The viewer windows together come with the window's context, from the
    // controller form; the print pages' viewers from the form too.
    TNEWDATAFORM form;
    ViewerContext context = world.context();
    context.Grid = form.ViewerGrid;
    TFORM_MAIN active(nullptr, context, 0, 0, 200, 200, 1, 0);
    active.SeriesSlot = viewer->SeriesSlot;
    std::vector<int32_t> refreshes;
    active.RefreshScoutLinesCall = [&](int32_t except, std::vector<TFORM_MAIN*>*) {
        refreshes.push_back(except);
    };
    form.PrintPageViewersCall = [&active](bool) { return std::vector<TFORM_MAIN*>{&active}; };
    TFORM_MAIN::TilePaint paint;
    paint.Series = Localiser;
    paint.RefreshScoutLines = true;

    active.Selected = false;
    active.PaintScoutLineRefresh(paint);
    EXPECT_TRUE(refreshes.empty());   // not the active viewport

    // A window made without the viewer windows together refreshes nobody.
    viewer->RefreshScoutLinesCall = [&](int32_t except, std::vector<TFORM_MAIN*>*) {
        refreshes.push_back(except);
    };
    viewer->Selected = true;
    viewer->PaintScoutLineRefresh(paint);
    viewer->Selected = false;
    EXPECT_TRUE(refreshes.empty());

    active.Selected = true;
    active.PanDrag = true;
    active.PaintScoutLineRefresh(paint);
    EXPECT_TRUE(refreshes.empty());
    active.PanDrag = false;

    active.ScrollDrag = true;
    active.PaintScoutLineRefresh(paint);
    active.ScrollDrag = false;
    EXPECT_EQ(std::vector<int32_t>{Localiser}, refreshes);

    paint.RefreshScoutLines = false;
    active.PaintScoutLineRefresh(paint);
    EXPECT_EQ(1u, refreshes.size());

    paint.RefreshScoutLines = true;
    ScopedGlobal<bool> later(ScoutRedrawAsynchrone, true);
    active.PaintScoutLineRefresh(paint);
    EXPECT_EQ(1u, refreshes.size());
    EXPECT_TRUE(active.ScoutRedrawTimer->Enabled());
    active.ScoutRedrawTimer->SetEnabled(false);
    active.Selected = false;
}

// ---- the library's colours and the print pages ------------------------------------------------

std::vector<std::array<COLORREF, 3>> colourCalls;

int16_t recordColours(COLORREF text, COLORREF first, COLORREF second)
{
    colourCalls.push_back({text, first, second});
    return 0;
}

TEST_F(ScoutPaint, TheLibraryHasTheLineColoursSwappedOnlyForTheActiveLine)
{
    entries.P_SetDefaultColors = &recordColours;
    colourCalls.clear();
    paintLines();
    // One call before each line of the all-lines mode (every second slice
    // but the first, last and active: 21), then one before the active line.
    ASSERT_EQ(22u, colourCalls.size());
    for (size_t i = 0; i + 1 < colourCalls.size(); ++i)
        EXPECT_EQ((std::array<COLORREF, 3>{LabelBlue, PlainGreen, ActiveRed}), colourCalls[i]) << i;
    EXPECT_EQ((std::array<COLORREF, 3>{LabelBlue, ActiveRed, PlainGreen}), colourCalls.back());
}

TEST_F(ScoutPaint, APrintedTileTakesThePlainLinesOfTheOtherPrintViewports)
{
    TFORM_MAIN other(nullptr, world.context(), 0, 0, 200, 200, 1, 0);
    other.SeriesSlot = AxialSeries;
    TFORM_MAIN empty(nullptr, world.context(), 0, 0, 200, 200, 1, 0);
    empty.SeriesSlot = 999;
    std::vector<bool> asked;
    ScopedGlobal<int32_t> paper(PrintLineWidth, 1);
    TNEWDATAFORM form;
    form.PrintPageViewersCall = [&](bool activePageOnly) {
        asked.push_back(activePageOnly);
        return std::vector<TFORM_MAIN*>{viewer.get(), &empty, &other};
    };
    std::set<int32_t> all;
    for (int32_t i = 1; i <= 45; ++i)
        all.insert(i);
    const auto labelPixels = [](const QImage& picture) {
        int32_t n = 0;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                n += QColor(picture.pixel(x, y)) == coordstest::colourOf(LabelBlue) ? 1 : 0;
        return n;
    };

    struct Case {
        const char* Name;
        bool PrintViewport;
        bool ThumbnailFonts;
        bool OtherHasLines;
        const char* OtherFrame;
        bool Lines;
    } const cases[] = {
        {"print viewport", true, false, false, "1.2.840.99.1", true},
        {"page view", false, true, false, "1.2.840.99.1", true},
        {"the other series shows scout lines itself", true, false, true, "1.2.840.99.1", false},
        {"another frame of reference", true, false, false, "7.7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        asked.clear();
        viewer->PrintViewport = c.PrintViewport;
        viewer->ThumbnailFonts = c.ThumbnailFonts;
        store.GetSerieBilder(AxialSeries)->ShowScoutLines = c.OtherHasLines;
        store.GetDataChange(AxialSeries, 1)->FrameOfReferenceUID = c.OtherFrame;
        const QImage picture = paintLines();
        viewer->PrintViewport = false;
        viewer->ThumbnailFonts = false;
        store.GetSerieBilder(AxialSeries)->ShowScoutLines = false;
        store.GetDataChange(AxialSeries, 1)->FrameOfReferenceUID = "1.2.840.99.1";
        // Every candidate of the other viewport, plain and without a label;
        // no window of its own is asked about the pages but the walk once.
        EXPECT_EQ(c.Lines ? all : std::set<int32_t>{}, slicesIn(picture, PlainGreen));
        EXPECT_TRUE(slicesIn(picture, ActiveRed).empty());
        EXPECT_EQ(0, labelPixels(picture));
        // Without a print window that follows a template, all pages.
        EXPECT_EQ(std::vector<bool>{false}, asked);
    }
}


// ---- lines where the planes truly cross -------------------------------------------------------

// A localiser of known geometry crossed by one slice of known plane: where
// the line stands on the tile follows from the two planes alone. The
// localiser is the coronal plane y = 32 with its first pixel centre at
// z = 50, rows going down by the row spacing, columns to the right by the
// column spacing; shown with square pixels of the column spacing (the
// non-square correction), at zoom 2. The slice passes through (0, 0, z) and
// is tilted by `tilt` degrees about the front-to-back axis, so that it cuts
// the localiser where z = sliceZ - tan(tilt) x.
struct CrossingCase {
    const char* name;
    float rowSpacing;
    float columnSpacing;
    double tilt;
    float sliceZ;
};

class TrueCrossing : public ScoutPaint, public ::testing::WithParamInterface<CrossingCase>
{};

TEST_P(TrueCrossing, TheLineLiesWithinAMillimetreOfWhereThePlanesCross)
{
    const CrossingCase& c = GetParam();
    ScopedGlobal<bool> corrected{FixAsymPixelSpacing, true};
    ScopedGlobal<double> threshold{AsymPixelSpacing, 0.01};
    DataChange& localiser = *store.GetDataChange(Localiser, 1);
    localiser.RowSpacing = c.rowSpacing;
    localiser.ColumnSpacing = c.columnSpacing;
    localiser.PixelSpacing = c.rowSpacing;
    store.GetSerieBilder(AxialSeries)->ShowAllScoutLines = false;
    const double t = c.tilt * M_PI / 180.0;
    plane(AxialSeries, 20, {0, 0, c.sliceZ}, {float(std::cos(t)), 0, float(-std::sin(t))}, {0, 1, 0}, 20);
    pictureSize = 260;
    constexpr int32_t left = 10;
    constexpr int32_t top = 20;
    constexpr double zoom = 2.0;
    const QImage picture = paintLines(left, top);

    // Millimetres from the localiser's left and top edges of a tile pixel's
    // centre: the tile shows square pixels of the column spacing.
    const double perPixel = std::fabs(c.columnSpacing) / zoom;
    const double width = 64 * std::fabs(c.columnSpacing);
    int32_t measured = 0;
    int32_t columns = 0;
    for (int32_t x = left; x < picture.width(); ++x) {
        const double across = (x + 0.5 - left) * perPixel;
        if (across < 2.0 || across > width - 2.0)
            continue;   // the line's ends
        double sum = 0;
        int32_t count = 0;
        for (int32_t y = 0; y < picture.height(); ++y)
            if (QColor(picture.pixel(x, y)) == coordstest::colourOf(ActiveRed)) {
                sum += y;
                ++count;
            }
        ++columns;
        if (count == 0)
            continue;   // under the line's label
        const double down = (sum / count + 0.5 - top) * perPixel;
        // The plane's z at this place, and so its distance from the top edge
        // (the first row's centre lies half a row below it).
        const double u = across - 0.5 * std::fabs(c.columnSpacing);
        const double z = c.sliceZ - std::tan(t) * u;
        const double truth = (50.0 - z) + 0.5 * std::fabs(c.rowSpacing);
        EXPECT_NEAR(down, truth, 1.0) << "column " << x << " (" << across << " mm across)";
        ++measured;
    }
    EXPECT_GT(measured, columns * 3 / 4) << "the line is missing in " << columns - measured << " of " << columns
                                         << " columns";
}

INSTANTIATE_TEST_SUITE_P(
    Localisers, TrueCrossing,
    ::testing::Values(CrossingCase{"SquareAxial", 1.0f, 1.0f, 0.0, 30.0f},
                      CrossingCase{"SquareTilted", 0.5f, 0.5f, 20.0, 45.0f},
                      CrossingCase{"RowsCloserAxial", 0.625f, 1.0f, 0.0, 30.0f},
                      CrossingCase{"RowsCloserTilted", 0.625f, 1.0f, 20.0, 45.0f},
                      CrossingCase{"ColumnsCloserAxial", 1.0f, 0.625f, 0.0, 30.0f},
                      CrossingCase{"ColumnsCloserTilted", 1.0f, 0.625f, 20.0, 45.0f},
                      // A spacing's sign is no direction: -0.5 beside 0.5 is square.
                      CrossingCase{"NegativeRowSpacingTilted", -0.5f, 0.5f, 20.0, 45.0f}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) { return std::string(info.param.name); });

} // namespace
