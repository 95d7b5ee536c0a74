// The tile grid of the viewer window: tile counts, sizes and positions for the
// layout codes, the scroll bar's place, and the tile index operations.

#include "ViewerTestSupport.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElScrollBar.h"
#include "THintInfo.h"
#include "TImage.h"
#include "TMonitorFormular.h"
#include "TPanel.h"
#include "TTimer.h"
#include "VclControls.h"

#include <QRect>

using namespace viewertest;
using devodirtest::LogCapture;

namespace {

// Builds real viewer windows, lays out their tiles and compares geometry, tile numbers and
// rendered pixels with fixed numbers. A TileGrid case sets its globals, constructs a viewer, hands
// it the layout code and only then shows it, since showing is the step that lays out the tiles.
// The Viewer fixture starts from a constructed but unshown window, and its tests go on to
// resizing, invalid codes, scrolling, key messages and the cached paint surface. Both fixtures set
// the text height and scroll bar globals before a viewer exists, because the expected pixel values
// depend on them.
constexpr COLORREF GridBack = RGB(10, 120, 200);

// One row of the table: the window and its settings, then the expected result. The rectangles are
// x, y, width, height in the viewer's own coordinates, so left never enters them; it only
// influences which side the bar takes.
struct TileGridCase {
    const char* name;
    int32_t code;
    bool printPage;
    bool scrollBarOnVP;
    int32_t left, width, height;
    int32_t monitor;
    intptr_t frameTag;   // -1: the monitor has no frame
    int32_t tiles;
    QRect first;
    QRect last;
    int32_t barLeft, barWidth;
};

// GoogleTest uses this operator to print the parameter, so a failure shows the case name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const TileGridCase& c) { return out << c.name; }

class TileGrid : public ::testing::TestWithParam<TileGridCase>
{
protected:
    ScopedGlobal<int32_t> fontSize{ViewerTextHeight, 16};
    ScopedGlobal<uint32_t> back{colViewportBack, GridBack};
};

TEST_P(TileGrid, PlacesTilesAndScrollBar)
{
    const TileGridCase& c = GetParam();
    ScopedGlobal<bool> onVP(ScrollBarOnVP, c.scrollBarOnVP);
    application();
    // Locals are destroyed in reverse order: the viewer goes first, then the slot's scope, then
    // the frame, so the table entry's scope ends while the frame still exists.
    std::unique_ptr<TMonitorFormular> monitorFrame;
    std::unique_ptr<ScopedGlobal<TMonitorFormular*>> frameSlot;
    // The frame's tag can override the edge rule. With tag 0 a window at left 50 gets its bar on
    // the left, with tag 2 one at left 5 gets it on the right, and tag 1 gives the same result as
    // no frame.
    if (c.frameTag >= 0) {
        monitorFrame = std::make_unique<TMonitorFormular>(nullptr);
        monitorFrame->Tag = c.frameTag;
        frameSlot = std::make_unique<ScopedGlobal<TMonitorFormular*>>(
            MonitorFrames[static_cast<size_t>(c.monitor)], monitorFrame.get());
    }
    ViewerInFrame v(c.left, 0, c.width, c.height, c.monitor);
    v.viewer->PrintPageLayout = c.printPage;
    v.viewer->TileLayoutCode = c.code;
    v.viewer->Show();

    // Code 0 is replaced by 1 in the field itself, not just treated like it.
    EXPECT_EQ(v.viewer->TileLayoutCode, c.code == 0 ? 1 : c.code);
    // Fatal on a missing tile, because the geometry checks below dereference the result.
    for (int32_t n = 1; n <= c.tiles; ++n)
        ASSERT_NE(v.viewer->FindTile(n), nullptr) << "tile " << n;
    EXPECT_EQ(v.viewer->FindTile(c.tiles + 1), nullptr);
    EXPECT_EQ(v.viewer->FindTile(1)->geometry(), c.first);
    // Cell sizes are whole-number quotients. Code 15 makes 4 columns and 5 rows: 385 / 4 gives 96
    // and 300 / 5 gives 60, so tile 20 starts at 3 x 96 = 288 and 4 x 60 = 240. On a print page
    // each tile is inset by one pixel: a 100 x 50 cell leaves 98 x 48.
    EXPECT_EQ(v.viewer->FindTile(c.tiles)->geometry(), c.last);
    EXPECT_EQ(v.viewer->ScrollBar1->x(), c.barLeft);
    EXPECT_EQ(v.viewer->ScrollBar1->width(), c.barWidth);
    // A bar that is switched off has width 0 but still does not count as hidden.
    EXPECT_FALSE(v.viewer->ScrollBar1->isHidden());

    // On the screen: the last tile shows the background colour; the bar is
    // not covered by a tile.
    const QImage shown = v.render();
    // The pixel reads below need coordinates inside the image, so a wrong size ends the test here.
    ASSERT_EQ(shown.size(), QSize(c.width, c.height));
    EXPECT_EQ(shown.pixelColor(c.last.center()), QColor(10, 120, 200));
    EXPECT_EQ(shown.pixelColor(c.last.topLeft()), QColor(10, 120, 200));
    if (c.barWidth > 0) {
        const QPoint inBar(c.barLeft + c.barWidth / 2, c.height / 2);
        EXPECT_NE(shown.pixelColor(inBar), QColor(10, 120, 200));
    }
}

// Window 400 x 300, scroll bar 16 wide (reserving 15) unless off.
INSTANTIATE_TEST_SUITE_P(
    LayoutCodes, TileGrid,
    ::testing::Values(
        TileGridCase{"Code1", 1, false, true, 50, 400, 300, 5, -1, 1, {0, 0, 385, 300}, {0, 0, 385, 300}, 384, 16},
        TileGridCase{"Code0IsCode1", 0, false, true, 50, 400, 300, 5, -1, 1, {0, 0, 385, 300}, {0, 0, 385, 300}, 384, 16},
        TileGridCase{"Code4OneTile", 4, false, true, 50, 400, 300, 5, -1, 1, {0, 0, 385, 300}, {0, 0, 385, 300}, 384, 16},
        TileGridCase{"Code9", 9, false, true, 50, 400, 300, 5, -1, 20, {0, 0, 77, 75}, {308, 225, 77, 75}, 384, 16},
        TileGridCase{"Code15", 15, false, true, 50, 400, 300, 5, -1, 20, {0, 0, 96, 60}, {288, 240, 96, 60}, 384, 16},
        TileGridCase{"Code9BarOff", 9, false, false, 50, 400, 300, 5, -1, 20, {0, 0, 80, 75}, {320, 225, 80, 75}, 0, 0},
        TileGridCase{"LeftEdgeBarLeft", 1, false, true, 5, 400, 300, 5, -1, 1, {16, 0, 385, 300}, {16, 0, 385, 300}, 0, 16},
        TileGridCase{"PrintPage", 1, true, true, 50, 200, 100, 5, -1, 1, {1, 1, 198, 98}, {1, 1, 198, 98}, 0, 0},
        TileGridCase{"PrintPage2x2", 5, true, true, 50, 200, 100, 5, -1, 4, {1, 1, 98, 48}, {101, 51, 98, 48}, 0, 0},
        TileGridCase{"Monitor0Layout0Left", 1, false, true, 50, 400, 300, 0, 0, 1, {16, 0, 385, 300}, {16, 0, 385, 300}, 0, 16},
        TileGridCase{"Monitor1Layout2Right", 1, false, true, 5, 400, 300, 1, 2, 1, {0, 0, 385, 300}, {0, 0, 385, 300}, 384, 16},
        TileGridCase{"Monitor0Layout1ByEdge", 1, false, true, 50, 400, 300, 0, 1, 1, {0, 0, 385, 300}, {0, 0, 385, 300}, 384, 16}),
    [](const ::testing::TestParamInfo<TileGridCase>& info) { return std::string(info.param.name); });

// Members are constructed in declaration order, so both globals are set before the viewer is
// built; keep v last.
class Viewer : public ::testing::Test
{
protected:
    ScopedGlobal<int32_t> fontSize{ViewerTextHeight, 16};
    ScopedGlobal<bool> onVP{ScrollBarOnVP, true};
    ViewerInFrame v{50, 0, 400, 300};
};

TEST_F(Viewer, StartsHiddenWithOneHiddenTileAndTheStateTable)
{
    EXPECT_TRUE(v.viewer->isHidden());
    EXPECT_EQ(v.viewer->Caption(), "Zuvor Viewer");
    EXPECT_EQ(v.viewer->SeriesSlot, 999);
    EXPECT_EQ(v.viewer->TileLayoutCode, 1);
    EXPECT_EQ(v.viewer->CineInterval, 50);
    EXPECT_EQ(v.viewer->PaletteColor2, 13495295u);
    EXPECT_EQ(v.viewer->DragStartX, -1);
    EXPECT_EQ(v.viewer->WindowDragImage, -1);
    EXPECT_EQ(v.viewer->ScoutRedrawTimer->Interval(), 200u);
    EXPECT_EQ(v.viewer->ScrollTimerSmooth->Interval(), 500u);
    EXPECT_FALSE(v.viewer->ScrollTimer->Enabled());
    EXPECT_EQ(v.viewer->Edit1->Text(), "Focus Edit");
    ASSERT_NE(v.viewer->FindTile(1), nullptr);
    EXPECT_TRUE(v.viewer->FindTile(1)->isHidden());
    EXPECT_EQ(v.viewer->FindTile(2), nullptr);
    EXPECT_NE(v.viewer->Handle(), nullptr);
}

// The handler is in place once the viewer is constructed, without Show. It fills in the hint's
// colour, width and timeout and leaves the text and the permission to show as they were.
TEST_F(Viewer, InstallsTheHintHookOfTheApplication)
{
    ASSERT_NE(Application, nullptr);
    ASSERT_TRUE(Application->OnShowHint);
    TQVString text = "Hinweis";
    bool canShow = true;
    THintInfo info;
    Application->OnShowHint(text, canShow, info);
    EXPECT_EQ(info.HintColor, 10982219u);
    EXPECT_EQ(info.HintMaxWidth, 12);
    EXPECT_EQ(info.HideTimeout, 10000);
    EXPECT_TRUE(canShow);
    EXPECT_EQ(text, "Hinweis");
}

TEST_F(Viewer, ShowAppliesTheBoundsAndLaysOutTheTiles)
{
    v.viewer->BoundsLeft = 20;
    v.viewer->BoundsTop = 30;
    v.viewer->Show();
    EXPECT_EQ(v.viewer->geometry(), QRect(20, 30, 400, 300));
    EXPECT_EQ(v.viewer->PAN_IMG_BACK->parentWidget(), v.viewer);
    EXPECT_EQ(v.viewer->PAN_IMG_BACK->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(v.viewer->Edit1->size(), QSize(0, 0));
    EXPECT_FALSE(v.viewer->FindTile(1)->isHidden());
}

TEST_F(Viewer, BackToOneTileFreesTheOthers)
{
    v.viewer->Show();
    v.viewer->LayoutTiles(9);
    ASSERT_NE(v.viewer->FindTile(20), nullptr);
    // Taken while 20 tiles exist, so the later comparison proves that tile 1 is kept and resized,
    // not created anew.
    TImage* first = v.viewer->FindTile(1);
    v.viewer->LayoutTiles(1);
    for (int32_t n = 2; n <= 20; ++n)
        EXPECT_EQ(v.viewer->FindTile(n), nullptr) << n;
    EXPECT_EQ(v.viewer->FindTile(1), first);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 385, 300));
    EXPECT_EQ(first->Picture().size(), QSize(385, 300));
}

TEST_F(Viewer, ResizeLaysTheTilesOutAgain)
{
    v.viewer->Show();
    v.viewer->LayoutTiles(5);
    // A visible widget gets its resize event at once, so the new layout can be checked directly.
    // The width less the reserved 15 is 185, and 185 / 2 gives 92; code 5 is still in force.
    v.viewer->resize(200, 100);
    EXPECT_EQ(v.viewer->FindTile(4)->geometry(), QRect(92, 50, 92, 50));
    EXPECT_EQ(v.viewer->FindTile(4)->Picture().size(), QSize(92, 50));
    EXPECT_TRUE(v.viewer->Smooth);
}

TEST_F(Viewer, InvalidCodeLogsOnEveryQuestion)
{
    v.viewer->Show();
    LogCapture log;
    v.viewer->LayoutTiles(10);
    EXPECT_EQ(v.viewer->TileLayoutCode, 10);
    EXPECT_EQ(v.viewer->FindTile(2), nullptr);
    // The layout itself asks for rows and columns, hence at least two messages. The exact count is
    // kept as a base, so that the two direct questions below must add one each.
    const size_t afterLayout = log.count("Invalid Viewport Orientation");
    EXPECT_GE(afterLayout, 2u);
    EXPECT_EQ(v.viewer->TileRows(), 1);
    EXPECT_EQ(v.viewer->TileCols(), 1);
    EXPECT_EQ(log.count("Invalid Viewport Orientation"), afterLayout + 2);
    EXPECT_NE(log.text().find("ERROR"), std::string::npos);
}

TEST_F(Viewer, TooSmallWindowKeepsItsTiles)
{
    v.viewer->Show();
    v.viewer->LayoutTiles(5);
    // One pixel is less than the 15 reserved for the bar, so no room is left for tiles. The next
    // layout call still stores its code but leaves the four tiles alone: code and tile count
    // disagree until a layout succeeds.
    v.viewer->resize(1, 300);
    v.viewer->LayoutTiles(9);
    EXPECT_EQ(v.viewer->TileLayoutCode, 9);
    EXPECT_NE(v.viewer->FindTile(4), nullptr);
    EXPECT_EQ(v.viewer->FindTile(5), nullptr);
    EXPECT_TRUE(v.viewer->ScrollBar1->isHidden());
}

TEST_F(Viewer, TileIndexesFollowTheScrollPosition)
{
    v.viewer->Show();
    v.viewer->LayoutTiles(5);   // 2 x 2
    // The position counts rows, not images. At position 1 with two columns, two images lie above
    // the window, so tile 3 shows image 1 x 2 + 3 = 5, and TileOfImage reverses that sum.
    v.viewer->ScrollBar1->SetRange(0, 10);
    v.viewer->ScrollBar1->SetPosition(1);
    TImage* third = v.viewer->FindTile(3);
    EXPECT_EQ(v.viewer->TileImageIndex(third), 5);
    EXPECT_EQ(v.viewer->TileNumber(third), 3);
    EXPECT_EQ(v.viewer->TileOfImage(5), 3);
    EXPECT_EQ(v.viewer->TileOfImage(6), 4);
    EXPECT_EQ(v.viewer->TileOfImage(2), -1);   // above the visible rows
    EXPECT_EQ(v.viewer->TileOfImage(7), -1);   // below them
    EXPECT_EQ(v.viewer->FirstImageAtPosition(3), 7);
    // Not a tile: number 1 and -1 as the tile's number.
    EXPECT_EQ(v.viewer->TileNumber(v.viewer->Edit1), 1);
    EXPECT_EQ(v.viewer->TileImageIndex(v.viewer->Edit1), 2 * 1 - 1);
}

TEST_F(Viewer, TwoDigitTileNamesGiveTheirNumber)
{
    v.viewer->Show();
    v.viewer->LayoutTiles(15);
    // At scroll position 0 the image index equals the tile number. Reading just one digit of the
    // name would give 1 or 7 here.
    EXPECT_EQ(v.viewer->TileImageIndex(v.viewer->FindTile(17)), 17);
    EXPECT_EQ(v.viewer->TileNumber(v.viewer->FindTile(20)), 20);
}

TEST_F(Viewer, ActiveImageIsTheFirstMarkedOne)
{
    // Declared before the window so that the store outlives the viewer using it.
    StoreScope store;
    // A window over the test's store.
    ViewerInFrame w{50, 0, 400, 300, store};
    store.loadSeries(4, 5);
    w.viewer->SeriesSlot = 4;
    EXPECT_EQ(w.viewer->GetActiveImageIndex(), -1);
    store.store.GetDataChange(4, 3)->ActiveImage = true;
    store.store.GetDataChange(4, 5)->ActiveImage = true;
    EXPECT_EQ(w.viewer->GetActiveImageIndex(), 3);
    // The marks are still in the store; without a loaded series in the slot the answer is -1 all
    // the same.
    w.viewer->SeriesSlot = 999;
    EXPECT_EQ(w.viewer->GetActiveImageIndex(), -1);
}

TEST_F(Viewer, ChildKeysScrollAndAreConsumed)
{
    StoreScope store;
    // A window over the test's store.
    ViewerInFrame w{50, 0, 400, 300, store};
    store.loadSeries(4, 11);
    w.viewer->SeriesSlot = 4;
    w.viewer->Show();
    // The range has to cover the 11 images before a position is set; starting at 4 then leaves
    // room for steps both ways.
    w.viewer->UpdateScrollRange();
    w.viewer->ScrollBar1->SetPosition(4);
    constexpr UINT childKey = 0xB02E;
    // A result of 1 means the key was consumed, 0 that it was not. Down and right each advance one
    // position, from 4 to 6.
    EXPECT_EQ(w.viewer->WndProc(childKey, 0x28, 0), 1);   // down
    EXPECT_EQ(w.viewer->WndProc(childKey, 0x27, 0), 1);   // right
    EXPECT_EQ(w.viewer->ScrollBar1->Position(), 6);
    EXPECT_EQ(w.viewer->WndProc(childKey, 0x26, 0), 1);   // up
    EXPECT_EQ(w.viewer->ScrollBar1->Position(), 5);
    EXPECT_EQ(w.viewer->WndProc(childKey, 0x41, 0), 0);   // 'A' is not taken
    EXPECT_EQ(w.viewer->WndProc(WM_COPYDATA, 0, 0), 0);
}

TEST_F(Viewer, FreePaintDCDropsTheCachedSurface)
{
    v.viewer->PaintBitmap = std::make_unique<QImage>(10, 10, QImage::Format_RGB32);
    // The context gets a bare pointer to the image, which PaintBitmap goes on owning.
    v.viewer->PaintDC = std::make_unique<DeviceContext>(v.viewer->PaintBitmap.get());
    v.viewer->PaintKey = "key";
    v.viewer->FreePaintDC();
    EXPECT_EQ(v.viewer->PaintDC, nullptr);
    EXPECT_EQ(v.viewer->PaintBitmap, nullptr);
    // The key goes together with the surface, since a key left behind would describe an image that
    // no longer exists.
    EXPECT_EQ(v.viewer->PaintKey, "");
}

} // namespace
