// The tile painter: geometry of pan, zoom and snapping, the one-entry paint
// cache, the state screens, the paint modes and the tile size taken from the
// whole target.

#include "PaintTestSupport.h"

#include "DevodirTestSupport.h"
#include "OutputDebugString.h"
#include "QVDataDictionary.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN_Repaint.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using painttest::PaintFixture;
using viewertest::ScopedGlobal;

constexpr COLORREF GradientEdge = 0x352E18;

// ---- geometry ---------------------------------------------------------------------

struct GeometryCase {
    const char* name;
    RECT fitted;              // PaintRect as the fit leaves it
    int32_t w, h;             // tile
    int32_t panX, panY;       // tile-relative
    double zoomPixelsPercent; // zoom offset in percent of the image size
    RECT expected;            // after pan, zoom and snapping, before clipping
};

class PaintGeometry : public PaintFixture, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PaintGeometry, PanZoomAndSnapMoveThePaintRectangle)
{
    const GeometryCase& c = GetParam();
    makeImages(1, 512, 512);
    change(1).PanX = c.panX;
    change(1).PanY = c.panY;
    change(1).ZoomOffset = TFORM_MAIN::PixelsToRelative(c.w, c.zoomPixelsPercent);
    world.scratch.PaintRect = c.fitted;

    QImage picture = tile(c.w, c.h);
    DeviceContext dc(&picture);
    TFORM_MAIN::TilePaint paint;
    paint.Dc = &dc;
    paint.Series = Slot;
    paint.Image = 1;
    paint.W = c.w;
    paint.H = c.h;
    viewer->PlaceImageInTile(paint);

    EXPECT_EQ(paint.Unclipped.left, c.expected.left);
    EXPECT_EQ(paint.Unclipped.top, c.expected.top);
    EXPECT_EQ(paint.Unclipped.right, c.expected.right);
    EXPECT_EQ(paint.Unclipped.bottom, c.expected.bottom);
    // The clipped rectangle stays inside the tile.
    EXPECT_GE(world.scratch.PaintRect.left, 0);
    EXPECT_GE(world.scratch.PaintRect.top, 0);
    EXPECT_LE(world.scratch.PaintRect.right, c.w);
    EXPECT_LE(world.scratch.PaintRect.bottom, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Paint, PaintGeometry,
    ::testing::Values(
        GeometryCase{"Pan50000In512WideTileMovesLeft256", {0, 0, 512, 512}, 512, 512, 50000, 0, 0.0,
                     {-256, 0, 256, 512}},
        GeometryCase{"PanYIsConvertedWithTheTileWidth", {106, 0, 406, 300}, 512, 300, 0, 50000, 0.0,
                     {106, -256, 406, 44}},
        // 500 x 503 grows by 6 to 506 x 509 and snaps to 512 x 512 from the
        // same left and top.
        GeometryCase{"ZoomedTo506By509SnapsTo512", {10, 20, 510, 523}, 600, 600, 0, 0, 1.2, {7, 17, 519, 529}},
        GeometryCase{"ZoomedTo500By500IsNotSnapped", {10, 20, 504, 514}, 600, 600, 0, 0, 1.2, {7, 17, 507, 517}},
        GeometryCase{"WithoutZoomNothingIsSnapped", {10, 20, 516, 529}, 600, 600, 0, 0, 0.0, {10, 20, 516, 529}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST_F(PaintFixture, PanOf50000ShiftsThePicture256PixelsLeft)
{
    makeImages(1, 512, 512);
    const QImage plain = paintInto(tile(512, 512), 1);
    viewer->FreePaintDC();
    change(1).PanX = 50000;
    const QImage panned = paintInto(tile(512, 512), 1);

    // (The tile border covers the outer pixels of both pictures.)
    for (int32_t x = 3; x < 253; x += 15)
        EXPECT_EQ(panned.pixel(x, 300), plain.pixel(x + 256, 300)) << "x " << x;
    // Right of the picture: the viewport background (black).
    EXPECT_EQ(panned.pixel(300, 300), 0xFF000000u);
    EXPECT_EQ(panned.pixel(511, 10), 0xFF000000u);
}

TEST_F(PaintFixture, NonSquarePixelsGetACorrectedCopyOfTwiceTheHeight)
{
    makeImages(1, 64, 64);
    change(1).RowSpacing = 0.5f;
    change(1).ColumnSpacing = 0.25f;
    TFORM_MAIN::TilePaint paint;
    paint.Series = Slot;
    paint.Image = 1;
    paint.Bitmap = store.GetLeadBitmap(Slot, 1, 0);
    viewer->CorrectNonSquarePixels(paint);

    ASSERT_NE(paint.Corrected, nullptr);
    EXPECT_EQ(paint.Bitmap, paint.Corrected.get());
    EXPECT_EQ(paint.Bitmap->Width, 64);
    EXPECT_EQ(paint.Bitmap->Height, 128);
    EXPECT_EQ(store.GetDataStruct(Slot, 1)->DisplayHeight, 128);
    // The frame's own bitmap stays as it was.
    EXPECT_EQ(store.GetLeadBitmap(Slot, 1, 0)->Height, 64);

    // A spacing's sign means nothing: -0.5 beside 0.5 is square.
    change(1).RowSpacing = -0.5f;
    change(1).ColumnSpacing = 0.5f;
    TFORM_MAIN::TilePaint square;
    square.Series = Slot;
    square.Image = 1;
    square.Bitmap = store.GetLeadBitmap(Slot, 1, 0);
    viewer->CorrectNonSquarePixels(square);
    EXPECT_EQ(square.Corrected, nullptr);
}

// A one-row line of a picture with non-square pixels (rows 0.5 mm apart,
// columns 0.8 mm: 80 stored rows shown as 50) reaches the screen wherever it
// lies, on a tile that shows the picture smaller, at 1:1 and larger: the
// copy with square pixels may weigh rows together but must leave none out.
// Where it shows follows from the spacing: its centre lies (k + 0.5) x 0.5 mm
// below the picture's top edge, which the tile shows 0.8 mm a pixel at 1:1.
struct OneRowCase {
    const char* name;
    int32_t tileWidth;
    int32_t tileHeight;
};

class OneRowLine : public PaintFixture, public ::testing::WithParamInterface<OneRowCase> {};

TEST_P(OneRowLine, IsShownForEveryRowItMayLieIn)
{
    const OneRowCase& c = GetParam();
    constexpr int32_t Width = 64;
    constexpr int32_t Height = 80;
    constexpr uint8_t Ground = 100;
    constexpr uint8_t Line = 250;
    makeImages(1, Width, Height);
    change(1).RowSpacing = 0.5f;
    change(1).ColumnSpacing = 0.8f;
    BITMAPHANDLE& bitmap = *store.GetLeadBitmap(Slot, 1, 0);
    const double zoom = double(c.tileWidth) / Width;
    const int32_t x = c.tileWidth / 2;
    for (int32_t k = 8; k < 16; ++k) {
        SCOPED_TRACE("line in row " + std::to_string(k));
        for (int32_t r = 0; r < Height; ++r) {
            // Bitmap rows count from the bottom of the picture.
            const std::vector<uint8_t> row(Width, r == Height - 1 - k ? Line : Ground);
            L_PutBitmapRow(&bitmap, row.data(), r, Width);
        }
        viewer->FreePaintDC();
        const QImage shown = paintInto(tile(c.tileWidth, c.tileHeight), 1);
        // The picture's top edge: the first row of the column not of the
        // viewport's black ground.
        int32_t top = 0;
        while (top < shown.height() && qGreen(shown.pixel(x, top)) < Ground / 2)
            ++top;
        ASSERT_LT(top, shown.height()) << "no picture";
        const double centre = top + (k + 0.5) * 0.5 / 0.8 * zoom;
        int32_t brightest = 0;
        for (int32_t y = int32_t(centre - zoom - 2); y <= int32_t(centre + zoom + 2); ++y)
            if (y >= 0 && y < shown.height())
                brightest = std::max(brightest, qGreen(shown.pixel(x, y)));
        EXPECT_GE(brightest, Ground + (Line - Ground) / 4)
            << "the line is not shown near row " << centre << " of the tile";
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, OneRowLine,
                         ::testing::Values(OneRowCase{"Fitted156Percent", 100, 100},
                                           OneRowCase{"OneToOne", 64, 50},
                                           OneRowCase{"Zoomed390Percent", 250, 195}),
                         [](const ::testing::TestParamInfo<OneRowCase>& info) { return std::string(info.param.name); });

// ---- paint cache ---------------------------------------------------------------------

TEST_F(PaintFixture, SecondPaintOfTheSameFrameComesFromTheCache)
{
    makeImages(1, 128, 128, 2);
    const QImage first = paintInto(tile(256, 256), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_EQ(viewer->PaintKey, TFORM_MAIN::PaintCacheKeyFor(Slot, 1, 0));
    EXPECT_EQ(TFORM_MAIN::PaintCacheKeyFor(12, 5, 0), "12_5_0");

    // The bitmap changes behind the cache's back: a hit does not paint it.
    L_InvertBitmap(store.GetLeadBitmap(Slot, 1, 0));
    const QImage second = paintInto(tile(256, 256), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::CacheHit);
    EXPECT_EQ(second, first);

    // Another frame misses, paints and refills the cache.
    change(1).CurrentFrame = 1;
    const QImage third = paintInto(tile(256, 256), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_EQ(viewer->PaintKey, TFORM_MAIN::PaintCacheKeyFor(Slot, 1, 1));
    EXPECT_NE(third, first);
}

// A paint from the cache writes no corner texts (its picture holds them),
// yet knows where they stand: the scout lines' labels drawn over the
// picture keep clear of them as on the paint that filled the cache. An
// emptied cache forgets them with its picture.
TEST_F(PaintFixture, APaintFromTheCacheKnowsWhereItsPicturesCornerTextsStand)
{
    makeImages(1, 128, 128);
    QImage picture = tile(256, 256);
    DeviceContext dc(&picture);
    const auto tilePaint = [&] {
        TFORM_MAIN::TilePaint paint;
        paint.Dc = &dc;
        paint.Series = Slot;
        paint.Image = 1;
        paint.W = 256;
        paint.H = 256;
        return paint;
    };
    TFORM_MAIN::TilePaint filling = tilePaint();
    filling.OverlayTextBoxes = {QRect(3, 230, 120, 16), QRect(150, 3, 100, 16)};
    viewer->FillPaintCache(filling);

    TFORM_MAIN::TilePaint fromCache = tilePaint();
    fromCache.CacheHit = viewer->UsePaintCache(fromCache);
    ASSERT_TRUE(fromCache.CacheHit);
    viewer->PaintTextOverlay(fromCache);
    EXPECT_EQ(fromCache.OverlayTextBoxes, filling.OverlayTextBoxes);

    viewer->FreePaintDC();
    TFORM_MAIN::TilePaint filledWithoutTexts = tilePaint();
    viewer->FillPaintCache(filledWithoutTexts);
    TFORM_MAIN::TilePaint again = tilePaint();
    ASSERT_TRUE(viewer->UsePaintCache(again));
    EXPECT_TRUE(again.OverlayTextBoxes.empty());
}

// An emptied viewport forgets its picture: a series loaded later into the
// same slot is painted, not answered from the cache with the old one.
TEST_F(PaintFixture, AnEmptiedViewportForgetsItsPicture)
{
    makeImages(1, 64, 64);
    const QImage first = paintInto(tile(128, 128), 1);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->RepaintTiles(0, true);
    makeImages(1, 64, 64);
    fillBitmap(*store.GetLeadBitmap(Slot, 1, 0), 64, 64, 1);
    viewer->SeriesSlot = Slot;
    const QImage second = paintInto(tile(128, 128), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_NE(second, first);
}

struct SuspendCase
{
    const char* name;
    bool on3dCursor;
    bool onScroll;
    int32_t action;
    bool suspended;
};

void PrintTo(const SuspendCase& c, std::ostream* out)
{
    *out << c.name;
}

class PrefetchSuspension : public ::testing::TestWithParam<SuspendCase>
{
};

TEST_P(PrefetchSuspension, FollowsTheSettingAndTheDrag)
{
    ScopedGlobal<bool> cursor(SuspendPrefetchOn3dCursor, GetParam().on3dCursor);
    ScopedGlobal<bool> scroll(SuspendPrefetchOnScroll, GetParam().onScroll);
    ScopedGlobal<int32_t> action(CurrentMouseMoveAction, GetParam().action);
    EXPECT_EQ(PrefetchSuspendedByDrag(), GetParam().suspended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefetchSuspension,
    ::testing::Values(SuspendCase{"CursorDragSuspends", true, false, MouseMove3dCursor, true},
                      SuspendCase{"CursorDragWithoutTheSetting", false, true, MouseMove3dCursor, false},
                      SuspendCase{"ScrollDragSuspends", false, true, MouseMoveScroll, true},
                      SuspendCase{"ScrollDragWithoutTheSetting", true, false, MouseMoveScroll, false},
                      SuspendCase{"NoDrag", true, true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintFixture, WhilePrintingTheCacheIsNeitherReadNorWritten)
{
    makeImages(2, 64, 64);
    paintInto(tile(128, 128), 1);
    ASSERT_EQ(viewer->PaintKey, TFORM_MAIN::PaintCacheKeyFor(Slot, 1, 0));

    viewer->PrintViewport = true;
    paintInto(tile(128, 128), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    paintInto(tile(128, 128), 2);
    EXPECT_EQ(viewer->PaintKey, TFORM_MAIN::PaintCacheKeyFor(Slot, 1, 0));
    viewer->PrintViewport = false;
}

TEST_F(PaintFixture, ARunningToolEmptiesTheCacheAndKeepsItEmpty)
{
    makeImages(1, 64, 64);
    paintInto(tile(128, 128), 1);
    ASSERT_FALSE(viewer->PaintKey.empty());

    viewer->PanDrag = true;
    paintInto(tile(128, 128), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_TRUE(viewer->PaintKey.empty());
    EXPECT_EQ(viewer->PaintDC, nullptr);
    viewer->PanDrag = false;
}

TEST_F(PaintFixture, AWindowChangeMakesTheCachedPictureStale)
{
    makeImages(1, 64, 64);
    paintInto(tile(128, 128), 1);
    store.GetFrameData(Slot, 1, 0)->FrameWindowChanged = true;
    paintInto(tile(128, 128), 1);
    EXPECT_NE(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::CacheHit);
}

// ---- modes, tile size, images without a picture ------------------------------------

TEST_F(PaintFixture, MagnifierModeFillsTheBackgroundButPaintsNoPicture)
{
    makeImages(1, 64, 64);
    const QImage picture = paintInto(tile(128, 128), 1, -1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::PictureSkipped);
    for (int32_t y = 0; y < 128; y += 9)
        for (int32_t x = 0; x < 128; x += 9)
            ASSERT_EQ(picture.pixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST_F(PaintFixture, MagnifierAndDragPicturesLeaveTheCacheAlone)
{
    makeImages(1, 64, 64);
    // A magnifier view first: it must not become the tile's cached picture.
    paintInto(tile(128, 128), 1, -1);
    EXPECT_TRUE(viewer->PaintKey.empty());
    const QImage normal = paintInto(tile(128, 128), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    // With the tile's picture cached, a magnifier view still paints no image.
    paintInto(tile(128, 128), 1, -1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::PictureSkipped);
    EXPECT_EQ(paintInto(tile(128, 128), 1), normal);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::CacheHit);
}

TEST_F(PaintFixture, DragPictureIs216SquareWhateverTheTarget)
{
    makeImages(1, 64, 64);
    devodirtest::LogCapture log;
    const QImage picture = paintInto(tile(400, 300), 1, -2);
    EXPECT_EQ(log.count("Paint GetClipBox"), 0u);
    EXPECT_EQ(world.scratch.PaintRect.right, 216);
    EXPECT_EQ(world.scratch.PaintRect.bottom, 216);
    // Nothing beyond the 216 x 216 picture is touched.
    EXPECT_EQ(picture.pixel(300, 250), QColor(1, 2, 3).rgb());
}

TEST_F(PaintFixture, APartlyCoveredTileStillPaintsAtItsFullSize)
{
    makeImages(1, 64, 64);
    devodirtest::LogCapture log;
    QImage picture = tile(256, 256);
    {
        QPainter painter(&picture);
        // What a paint event exposes of a partly covered tile.
        painter.setClipRect(QRect(0, 0, 100, 40));
        DeviceContext dc(&painter);
        viewer->ShowLeadREP(&dc, 1, 0);
    }
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_EQ(log.count("Paint GetClipBox 256x256"), 1u);
    EXPECT_EQ(log.count("SIMPLEREGION"), 0u);
    EXPECT_DOUBLE_EQ(change(1).FitPercent, 400.0);
}

TEST_F(PaintFixture, TheTileSizeOfEveryPaintIsADebugLineNotAnInfoLine)
{
    makeImages(1, 64, 64);
    {
        devodirtest::LogCapture info(QV_LOG_INFO);
        paintInto(tile(256, 256), 1);
        EXPECT_EQ(info.count("Paint GetClipBox"), 0u);
    }
    devodirtest::LogCapture debug(QV_LOG_DEBUG);
    paintInto(tile(200, 100), 1);
    EXPECT_EQ(debug.count("Paint GetClipBox 200x100"), 1u);
}

TEST_F(PaintFixture, NoSurfaceOrAnImageNotLoadedLeavesEverythingAlone)
{
    makeImages(2, 64, 64);
    devodirtest::LogCapture log;
    viewer->ShowLeadREP(nullptr, 1, 0);
    const QImage untouched = tile(64, 64);
    EXPECT_EQ(paintInto(tile(64, 64), 0), untouched);
    EXPECT_EQ(paintInto(tile(64, 64), 4999), untouched);
    viewer->SeriesSlot = 999;
    EXPECT_EQ(paintInto(tile(64, 64), 1), untouched);
    viewer->SeriesSlot = Slot;
    EXPECT_TRUE(log.text().empty()) << log.text();
}

TEST_F(PaintFixture, ImageOneWithoutObjectIsNotPaintedAndWarnsOnce)
{
    makeImages(1, 64, 64);
    store.SetHDO(Slot, 1, nullptr, true);
    devodirtest::LogCapture log;
    const QImage picture = paintInto(tile(64, 64), 1);
    EXPECT_EQ(picture, tile(64, 64));
    EXPECT_EQ(log.count("ShowLeadREP without hDO on first position"), 1u);
}

// The state screen drawn by hand on the blank tile, with `below` under the
// first line when given.
QImage expectedStateScreen(TFORM_MAIN& viewer, QImage expected, const char* below = nullptr)
{
    const int32_t w = expected.width();
    const int32_t h = expected.height();
    {
        DeviceContext dc(&expected);
        viewer.DrawMirroredGradient(&dc, RECT{0, 0, w, h}, GradientEdge, 0);
        viewer.DrawCentredMessage(&dc, w, "Das Bild kann nicht angezeigt werden", h * 10 / 13);
        viewer.DrawFrameSegments(&dc, 1, 0, 0, h - 2, w - 2, 1);
        viewer.DrawFrameSegments(&dc, 0, 0, -1, h, w, 0);
        if (below != nullptr)
            viewer.DrawCentredMessage(&dc, w, below, h * 10 / 13 + 50);
    }
    return expected;
}

TEST_F(PaintFixture, AFrameWithoutBitmapShowsTheStateScreen)
{
    makeImages(1, 64, 64);
    // The frame's bitmap could not be built (the library has no entries
    // here): the tile shows the state screen, not what it showed before.
    L_FreeBitmap(store.GetLeadBitmap(Slot, 1, 0));
    store.GetLeadBitmap(Slot, 1, 0)->Flags = 0;
    constexpr int32_t W = 128;
    constexpr int32_t H = 130;
    const QImage picture = paintInto(tile(W, H), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(picture, expectedStateScreen(*viewer, tile(W, H)));
}

// ---- the offline screen -------------------------------------------------------------

struct OfflineCase {
    const char* name;
    bool dataset;
    const char* disc;   // null: no disc element
    int32_t status;
    const char* expected; // second text, null: none
};

class OfflineScreen : public PaintFixture, public ::testing::WithParamInterface<OfflineCase>
{
protected:
    // The archive's private elements, as the program loads them at start.
    OfflineScreen() { QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string()); }
};

TEST_P(OfflineScreen, ShowsTheOfflineTextOnItsGradient)
{
    const OfflineCase& c = GetParam();
    makeImages(1, 64, 64);
    change(1).bInvalidFile = true;
    change(1).Offline = true;
    if (c.dataset) {
        auto dataset = std::make_unique<QVDicomDataset>();
        auto status = dataset->createElement(QVTagAddress(0x9913, 0x1072, 0));
        status->setString(std::to_string(c.status));   // IS, as the server row carries it
        dataset->addElement(status.get());
        if (c.disc != nullptr) {
            auto disc = dataset->createElement(QVTagAddress(0x9913, 0x1071, 0));
            disc->setString(c.disc);
            dataset->addElement(disc.get());
        }
        change(1).ServerDataset = std::move(dataset);
    }
    constexpr int32_t W = 400;
    constexpr int32_t H = 390;
    devodirtest::LogCapture log;
    std::vector<std::string> debugTexts;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { debugTexts.push_back(text); });
    const QImage picture = paintInto(tile(W, H), 1);
    SetDebugOutputSink(std::move(previous));
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(log.count("bInvalidFile is true"), 1u);
    if (c.dataset) {
        // Both values go to the debugger output.
        ASSERT_EQ(debugTexts.size(), 2u);
        EXPECT_EQ(debugTexts[0], std::to_string(c.status));
        EXPECT_EQ(debugTexts[1], c.disc != nullptr ? c.disc : "");
    }

    // The same screen drawn by hand.
    QImage expected = tile(W, H);
    {
        DeviceContext dc(&expected);
        viewer->DrawMirroredGradient(&dc, RECT{0, 0, W, H}, GradientEdge, 0);
        viewer->DrawCentredMessage(&dc, W, "Das Bild kann nicht angezeigt werden", H * 10 / 13);
        viewer->DrawFrameSegments(&dc, 1, 0, 0, H - 2, W - 2, 1);
        viewer->DrawFrameSegments(&dc, 0, 0, -1, H, W, 0);
        if (c.expected != nullptr)
            viewer->DrawCentredMessage(&dc, W, c.expected, H * 10 / 13 + 50);
    }
    EXPECT_EQ(picture, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paint, OfflineScreen,
    ::testing::Values(OfflineCase{"Disc3", true, "3", 200, "Daten sind Offline (DISC_3)"},
                      OfflineCase{"Disc0", true, "0", 200, "Daten sind Offline"},
                      OfflineCase{"NoDiscElement", true, nullptr, 200, "Daten sind Offline"},
                      OfflineCase{"OtherStatus", true, "3", 100, "Daten sind Offline"},
                      OfflineCase{"NoDataset", false, nullptr, 0, nullptr}),
    [](const ::testing::TestParamInfo<OfflineCase>& info) { return std::string(info.param.name); });

// An image whose file the archive did not deliver in time says so under the
// state screen's text (the library's own state text is about the missing
// object, not the reason).
TEST_F(PaintFixture, AnImageTheArchiveDidNotDeliverSaysSoOnItsStateScreen)
{
    makeImages(1, 64, 64);
    change(1).bInvalidFile = true;
    change(1).ArchiveUnanswered = true;
    change(1).StateText = "no object";
    // An image of the archive: its row came with the image list.
    change(1).ServerDataset = std::make_unique<QVDicomDataset>();
    constexpr int32_t W = 400;
    constexpr int32_t H = 390;
    const QImage picture = paintInto(tile(W, H), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(picture, expectedStateScreen(*viewer, tile(W, H), "Das PACS hat die Datei nicht geliefert"));
}

// The state screen names the file the archive did not deliver, without the
// folders it lies in on the server.
TEST_F(PaintFixture, AnImageTheArchiveDidNotDeliverNamesItsFile)
{
    makeImages(1, 64, 64);
    change(1).bInvalidFile = true;
    change(1).ArchiveUnanswered = true;
    change(1).ServerDataset = std::make_unique<QVDicomDataset>();
    ASSERT_TRUE(store.GetDATA(Slot, 1)->SetName("2026/cut/IM00001.dcm"));
    constexpr int32_t W = 400;
    constexpr int32_t H = 390;
    const QImage picture = paintInto(tile(W, H), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(picture, expectedStateScreen(*viewer, tile(W, H), "Das PACS hat die Datei IM00001.dcm nicht geliefert"));
}

TEST_F(PaintFixture, StateTextMoreStopsAtTheFirstEmptyLine)
{
    makeImages(1, 64, 64);
    change(1).bInvalidFile = true;
    change(1).StateText = "first";
    change(1).StateTextMore = "a\nb\n\nc";
    change(1).ServerDataset = std::make_unique<QVDicomDataset>();
    constexpr int32_t W = 300;
    constexpr int32_t H = 520;
    const QImage picture = paintInto(tile(W, H), 1);

    QImage expected = tile(W, H);
    {
        DeviceContext dc(&expected);
        viewer->DrawMirroredGradient(&dc, RECT{0, 0, W, H}, GradientEdge, 0);
        viewer->DrawCentredMessage(&dc, W, "Das Bild kann nicht angezeigt werden", H * 10 / 13);
        viewer->DrawFrameSegments(&dc, 1, 0, 0, H - 2, W - 2, 1);
        viewer->DrawFrameSegments(&dc, 0, 0, -1, H, W, 0);
        const int32_t base = H * 10 / 13 + 50;
        viewer->DrawCentredMessage(&dc, W, "first", base);
        viewer->DrawCentredMessage(&dc, W, "a", base + 100);
        viewer->DrawCentredMessage(&dc, W, "b", base + 150);
    }
    EXPECT_EQ(picture, expected);
}

// ---- sub-pixel path ---------------------------------------------------------------------

TEST_F(PaintFixture, SubPixelPathBlacksOutWhatLiesOutsideTheImage)
{
    viewertest::ScopedGlobal<bool> subPixel(SubPixelGlaettung, true);
    makeImages(1, 64, 64);
    // A 160 x 160 tile shows the 64 x 64 image magnified 2.5 times; a pan of
    // a quarter tile to the right leaves black on the left.
    change(1).PanX = -25000;
    const QImage picture = paintInto(tile(160, 160), 1);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    for (int32_t y = 0; y < 160; y += 13)
        EXPECT_EQ(picture.pixel(20, y), 0xFF000000u) << y;
    // The image's top band (bright) shows at the top right of the picture.
    EXPECT_GT(qGray(picture.pixel(150, 5)), 200);
    // Its dark left column starts 40 px in.
    EXPECT_LT(qGray(picture.pixel(42, 80)), 20);
}

} // namespace

namespace {

using painttest::PaintFixture;
using viewertest::ScopedGlobal;

TEST_F(PaintFixture, ThePlainPathLogsOncePerBitmapPaintAndNotOnACacheHit)
{
    makeImages(1, 64, 64);
    devodirtest::LogCapture log;
    paintInto(tile(128, 128), 1);
    EXPECT_EQ(log.count("Es wird die alte Smooth Funktion verwendet"), 1u);
    paintInto(tile(128, 128), 1);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::CacheHit);
    EXPECT_EQ(log.count("Es wird die alte Smooth Funktion verwendet"), 1u);
}

// The plain path paints every film page: what it says is for a developer
// (DEBUG), and an administrator's log (INFO and above) stays empty however
// many pages are painted.
TEST_F(PaintFixture, PaintingPagesWritesNothingIntoTheAdministratorsLog)
{
    makeImages(2, 64, 64);
    devodirtest::LogCapture log{QV_LOG_INFO};
    for (int32_t size : {128, 160, 200}) {
        paintInto(tile(size, size), 1);
        paintInto(tile(size, size), 2);
    }
    EXPECT_EQ(log.count("Smooth"), 0u) << log.text();
    // The one line a process writes at its first painted study image is the
    // start's figure, not the painting's: whichever test paints first has it.
    std::string other;
    std::istringstream lines(log.text());
    for (std::string line; std::getline(lines, line);)
        if (line.find("First study image painted") == std::string::npos)
            other += line + "\n";
    EXPECT_EQ(other, "");
}

TEST_F(PaintFixture, PrintingUsesThePrintColoursAndPenWidth)
{
    makeImages(1, 64, 64);
    ScopedGlobal<int32_t> penPrint(AnnoPenSizePrint, 7);
    ScopedGlobal<ColorSet> printSet(PrintColorSet, ColorSet{});
    ScopedGlobal<ColorSet> active(ActiveColorSet, ColorSet{});
    PrintColorSet[9] = 0x0000FF;   // viewport background: red
    viewer->PrintViewport = true;
    const QImage picture = paintInto(tile(100, 200), 1);
    viewer->PrintViewport = false;

    EXPECT_EQ(TFORM_MAIN::ActivePenWidth, 7);
    EXPECT_EQ(ActiveColorSet, PrintColorSet);
    // Above and below the fitted picture: the print background.
    EXPECT_EQ(picture.pixel(50, 5), QColor(255, 0, 0).rgb());
}

TEST_F(PaintFixture, TheSurfaceGetsItsFontAndPaletteBack)
{
    makeImages(1, 64, 64);
    QImage picture = tile(128, 128);
    GdiPalette own;
    own.Entries.resize(4);
    DeviceContext dc(&picture);
    dc.State.Palette = &own;
    QFont font("Courier");
    font.setPixelSize(11);
    dc.State.Font = font;
    viewer->ShowLeadREP(&dc, 1, 0);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_EQ(dc.State.Palette, &own);
    EXPECT_EQ(dc.State.Font, font);
}

TEST_F(PaintFixture, AnImageWhoseObjectCannotBeLoadedShowsTheNoObjectScreen)
{
    makeImages(2, 64, 64);
    store.GetDATA(Slot, 1)->SetName(config.file("one.dcm"));
    store.GetDATA(Slot, 2)->SetName(config.file("missing.dcm"));
    store.SetHDO(Slot, 2, nullptr, true);
    devodirtest::LogCapture log;
    constexpr int32_t W = 120;
    constexpr int32_t H = 140;
    const QImage picture = paintInto(tile(W, H), 2);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(log.count("getHDOValidate is NULL"), 1u);

    QImage expected = tile(W, H);
    {
        DeviceContext dc(&expected);
        viewer->DrawMirroredGradient(&dc, RECT{0, 0, W, H}, GradientEdge, 0);
        viewer->DrawCentredMessage(&dc, W, "Das Bild kann nicht angezeigt werden", H);
        viewer->DrawFrameSegments(&dc, 1, 0, 0, H - 2, W - 2, 1);
        viewer->DrawFrameSegments(&dc, 0, 0, -1, H, W, 0);
    }
    EXPECT_EQ(picture, expected);
}

} // namespace

namespace {

using painttest::PaintFixture;
using viewertest::ScopedGlobal;

// The first column of row y brighter than mid grey, -1 when none.
int32_t firstBrightColumn(const QImage& picture, int32_t y)
{
    for (int32_t x = 0; x < picture.width(); ++x)
        if (qGray(picture.pixel(x, y)) > 128)
            return x;
    return -1;
}

TEST_F(PaintFixture, MagnifiedPictureFollowsAPanOfSinglePixelsOnTheSubPixelPath)
{
    ScopedGlobal<bool> subPixel(SubPixelGlaettung, true);
    // 64 x 64 in a 160 x 160 tile: magnified 2.5 times, so most one-pixel
    // pans are fractions of an image pixel.
    makeImages(1, 64, 64);
    const int32_t unitsPerPixel = 100000 / 160;
    for (int32_t k = 0; k <= 12; ++k) {
        change(1).PanX = -k * unitsPerPixel;
        viewer->FreePaintDC();
        const QImage picture = paintInto(tile(160, 160), 1);
        ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        const int32_t edge = firstBrightColumn(picture, 4);
        // The tile border hides the two outermost columns.
        EXPECT_NEAR(edge, std::max<int32_t>(k, 2), 1) << "pan of " << k << " pixels";
    }
}

} // namespace
