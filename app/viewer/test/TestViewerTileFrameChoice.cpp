// Which frame each tile gets: active image or empty selected viewport
// highlighted, drop target marked, every other tile the plain frame; the
// outer pixel ring is black.

#include "ViewerTestSupport.h"

#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "TImage.h"

using namespace viewertest;

namespace {

class TileFrames : public ::testing::Test
{
protected:
    TileFrames()
    {
        store.loadSeries(8, 4);
        v.viewer->Show();
        v.viewer->LayoutTiles(5);   // 2 x 2
    }

    // The tile's cleared picture with the two frames of a type drawn by hand.
    QImage expected(int32_t n, int32_t type)
    {
        TImage* tile = v.viewer->FindTile(n);
        QImage picture(tile->width(), tile->height(), QImage::Format_RGB32);
        picture.fill(QColor(10, 120, 200));
        {
            DeviceContext dc(&picture);
            v.viewer->DrawFrameRect(&dc, 1, 0, type, tile->height() - 2, tile->width() - 2, 1);
            v.viewer->DrawFrameRect(&dc, 0, 0, -1, tile->height(), tile->width(), 0);
        }
        return picture;
    }

    ScopedGlobal<int32_t> fontSize{ViewerTextHeight, 16};
    ScopedGlobal<uint32_t> back{colViewportBack, RGB(10, 120, 200)};
    ScopedGlobal<uint32_t> highlight{colTmpRahmen, RGB(255, 255, 0)};
    StoreScope store;
    ViewerInFrame v{50, 0, 400, 300, store};
};

TEST_F(TileFrames, ActiveImageIsHighlightedTheOthersPlain)
{
    v.viewer->SeriesSlot = 8;
    store.store.GetDataChange(8, 2)->ActiveImage = true;
    v.viewer->DrawTileFrames();
    EXPECT_EQ(v.viewer->FindTile(2)->Picture(), expected(2, 3));
    EXPECT_EQ(v.viewer->FindTile(1)->Picture(), expected(1, 2));
    EXPECT_NE(expected(1, 2), expected(1, 3));
    EXPECT_EQ(v.viewer->FindTile(4)->Picture().pixelColor(0, 0), QColor(0, 0, 0));
}

TEST_F(TileFrames, EmptySelectedViewportIsHighlighted)
{
    v.viewer->Selected = true;
    v.viewer->DrawTileFrames();
    EXPECT_EQ(v.viewer->FindTile(3)->Picture(), expected(3, 3));
}

TEST_F(TileFrames, DropTargetMarksEveryTile)
{
    v.viewer->SeriesSlot = 8;
    store.store.GetDataChange(8, 1)->ActiveImage = true;
    v.viewer->DropTargetMark = true;
    v.viewer->DrawTileFrames();
    EXPECT_EQ(v.viewer->FindTile(1)->Picture(), expected(1, 5));
    EXPECT_EQ(v.viewer->FindTile(4)->Picture(), expected(4, 5));
}

} // namespace
