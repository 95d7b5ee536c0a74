// Pictures inside a tile: the magnified crop the magnifier window shows and
// the overview of a mammogram shown at 100 %, read back from painted tiles.

#include "PaintTestSupport.h"

#include "ImageStoreRecords.h"
#include "MagnifierState.h"
#include "MammographyMode.h"
#include "TItemData.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

namespace {

using painttest::PaintFixture;
using viewertest::ScopedGlobal;

constexpr QRgb FrameBlueGrey = 0xFF4B93A7;   // RGB 75, 147, 167
constexpr COLORREF OutlineMagenta = RGB(255, 0, 255);

bool isBlack(QRgb c)
{
    return qRed(c) < 8 && qGreen(c) < 8 && qBlue(c) < 8;
}

// Whether a pixel within `radius` of (x, y) has the colour.
bool colourNear(const QImage& picture, int32_t x, int32_t y, QRgb colour, int32_t radius = 1)
{
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            const int32_t px = x + dx;
            const int32_t py = y + dy;
            if (picture.rect().contains(px, py) && (picture.pixel(px, py) | 0xFF000000) == (colour | 0xFF000000))
                return true;
        }
    return false;
}

// Saves the picture when DEVODIR_SHOTS names a folder (to look at it).
void keepShot(const QImage& picture, const std::string& name)
{
    if (const char* folder = std::getenv("DEVODIR_SHOTS"))
        picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// ---- magnifier view -----------------------------------------------------------------

class MagnifierView : public PaintFixture
{
protected:
    static constexpr int32_t Tile = 400;

    MagnifierView()
    {
        Magnifier = MagnifierState{};
        makeImages(2, 200, 200);
        // A white 2 x 2 marker at (120, 80) of the picture of image 1.
        BITMAPHANDLE& bitmap = *store.GetLeadBitmap(Slot, 1, 0);
        std::vector<uint8_t> row(200);
        for (int32_t y : {80, 81}) {
            L_GetBitmapRow(&bitmap, row.data(), 199 - y, 200);
            row[120] = row[121] = 250;
            L_PutBitmapRow(&bitmap, row.data(), 199 - y, 200);
        }
        // The magnifier over the marker of image 1 in a 400 x 400 tile,
        // where the image is shown at scale 2.
        Magnifier.Series = Slot;
        Magnifier.Image = 1;
        Magnifier.CentreX = 242;
        Magnifier.CentreY = 162;
        Magnifier.TileWidth = Tile;
        Magnifier.TileHeight = Tile;
        viewer->MagnifierDrag = true;
    }
    ~MagnifierView() override
    {
        viewer->MagnifierDrag = false;
        Magnifier = MagnifierState{};
    }

    ScopedGlobal<int32_t> width{MagGlasWidth, 300};
    ScopedGlobal<int32_t> height{MagGlasHeight, 300};
};

TEST_F(MagnifierView, FillsTheWindowWithTheFramedCropAroundTheCentre)
{
    const QImage canvas = paintInto(tile(300, 300), 1, -1);
    keepShot(canvas, "magnifier-view");
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::PictureSkipped);
    // The crop of the source rectangle fills the whole window ...
    const RECT& source = world.scratch.MagnifierSourceRect;
    EXPECT_EQ(source.right - source.left, 50);   // 300 / (scale 2 x zoom 3)
    EXPECT_EQ(source.bottom - source.top, 50);
    EXPECT_EQ(world.scratch.MagnifierDestRect.right, 300);
    EXPECT_EQ(world.scratch.MagnifierDestRect.bottom, 300);
    // ... framed in the blue-grey of frame type 5 on all four sides.
    EXPECT_TRUE(colourNear(canvas, 0, 150, FrameBlueGrey));
    EXPECT_TRUE(colourNear(canvas, 299, 150, FrameBlueGrey));
    EXPECT_TRUE(colourNear(canvas, 150, 0, FrameBlueGrey));
    EXPECT_TRUE(colourNear(canvas, 150, 299, FrameBlueGrey));

    // The marker under the centre lies at the canvas centre, 2 pixels of
    // the image grown by zoom 3 x scale 2 to 12.
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t x = 0; x < 300; ++x) {
        if (qGray(canvas.pixel(x, 150)) > 200) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0) << "no marker on the centre row";
    EXPECT_NEAR((first + last + 1) / 2.0, 150.0, 2.0);
    EXPECT_NEAR(last - first + 1, 12, 2);
    // Around the marker the grey ramp of the image, not the tile background.
    EXPECT_GT(qGray(canvas.pixel(100, 100)), 60);
    EXPECT_LT(qGray(canvas.pixel(100, 100)), 200);
}

TEST_F(MagnifierView, APaintThatIsNotTheMagnifiersDrawsNone)
{
    // Mode 0 of the magnifier's own image: the tile as it is without a
    // magnifier on it.
    const QImage magnified = paintInto(tile(Tile, Tile), 1, 0);
    Magnifier.Image = 2;
    const QImage plain = paintInto(tile(Tile, Tile), 1, 0);
    EXPECT_EQ(magnified, plain);
    EXPECT_FALSE(colourNear(magnified, 0, 150, FrameBlueGrey));

    // Mode -1 of another image: the picture is skipped and nothing magnified.
    Magnifier.Image = 1;
    const QImage other = paintInto(tile(300, 300), 2, -1);
    EXPECT_FALSE(colourNear(other, 0, 150, FrameBlueGrey));
    EXPECT_EQ(QColor(other.pixel(150, 150)), coordstest::colourOf(ActiveColorSet[9]));
}

// ---- mammography overview ---------------------------------------------------------

class MammographyOverview : public PaintFixture
{
protected:
    // A mammogram of 800 x 1000 pixels.
    static constexpr int32_t ImageWidth = 800;
    static constexpr int32_t ImageHeight = 1000;

    MammographyOverview()
    {
        load();
        ScreenColorSet[9] = RGB(1, 2, 3);
    }
    ~MammographyOverview() override
    {
        if (store.HasSerieBilder(Slot) != nullptr)
            store.GetSerieBilder(Slot)->ItemData = nullptr;
    }

    void load()
    {
        makeImages(1, ImageWidth, ImageHeight);
        item.SetMammo(1);
        store.GetSerieBilder(Slot)->ItemData = &item;
    }

    // Shows the image at 100 % in a tile of width x height, panned by
    // (panX, panY) tile pixels, and paints it.
    QImage paintAt100(int32_t width, int32_t height, int32_t panX = 0, int32_t panY = 0)
    {
        viewer->FitImageToTile(Slot, 1, height, width);
        DataChange& c = change(1);
        c.ZoomOffset = TFORM_MAIN::PixelsToRelative(width, 100.0 - c.FitPercent);
        c.PanX = static_cast<int32_t>(TFORM_MAIN::PixelsToPan(width, panX));
        c.PanY = static_cast<int32_t>(TFORM_MAIN::PixelsToPan(width, panY));
        return paintInto(tile(width, height), 1);
    }

    SerieBilder& record() { return *store.GetSerieBilder(Slot); }

    TItemData item{nullptr};
    ScopedGlobal<int32_t> mode{MammographyMode, 5};
    ScopedGlobal<bool> overview{Mammo100ShowOverview, true};
    ScopedGlobal<bool> visible{Mammo100ShowVisible, true};
    ScopedGlobal<uint32_t> outline{colTextAnnotation, OutlineMagenta};
    ScopedGlobal<bool> noCache{UseScrollCache, false};
    ScopedGlobal<ColorSet> colours{ScreenColorSet, ScreenColorSet};
    const QRgb magenta = coordstest::colourOf(OutlineMagenta).rgb();
};

TEST_F(MammographyOverview, ShowsTheSeenPartOfTheOverviewOutlinedInTheTopCorner)
{
    // 400 x 300 at 100 % shows x 200..600 and y 350..650 of the image; the
    // overview is 100 x 125 (a = 1/8), the shown part 25..75 x 43..81.
    const QImage picture = paintAt100(400, 300);
    keepShot(picture, "mammography-overview");
    ASSERT_NE(record().OverviewBitmap, nullptr);
    EXPECT_EQ(record().OverviewBitmap->size(), QSize(100, 125));
    EXPECT_TRUE(isBlack(picture.pixel(2 + 10, 2 + 10)));
    EXPECT_TRUE(isBlack(picture.pixel(2 + 90, 2 + 115)));
    EXPECT_FALSE(isBlack(picture.pixel(2 + 50, 2 + 60)));
    // The overview's grey ramp: image column 400 in overview column 50.
    EXPECT_NEAR(qGray(picture.pixel(2 + 50, 2 + 60)), 102, 12);
    // The shown part is outlined, and so is the overview on the tile.
    EXPECT_TRUE(colourNear(picture, 2 + 25, 2 + 60, magenta));
    EXPECT_TRUE(colourNear(picture, 2 + 74, 2 + 60, magenta));
    EXPECT_TRUE(colourNear(picture, 2 + 50, 2 + 43, magenta));
    EXPECT_TRUE(colourNear(picture, 2, 60, magenta));
    EXPECT_TRUE(colourNear(picture, 2 + 99, 60, magenta));
    EXPECT_TRUE(colourNear(picture, 50, 125, magenta));
    // Beside the overview the image itself.
    EXPECT_FALSE(isBlack(picture.pixel(2 + 104, 60)));
}

TEST_F(MammographyOverview, SizeAndSideFollowTheTileAndTheBreast)
{
    struct Case {
        int32_t W;
        int32_t Side;
        int32_t X0;
        int32_t Ow;
    } const cases[] = {
        {400, 0, 2, 100},          // 25 % of W
        {400, 1, 400 - 100 - 2, 100},
        {1000, 2, 2, 200},         // at most 200
        {1000, 1, 1000 - 200 - 2, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " side " + std::to_string(c.Side));
        record().MammoSide = c.Side;
        const QImage picture = paintAt100(c.W, 300);
        const int32_t oh = c.Ow * ImageHeight / ImageWidth;
        EXPECT_EQ(record().OverviewBitmap->size(), QSize(c.Ow, oh));
        EXPECT_TRUE(isBlack(picture.pixel(c.X0 + 5, 2 + 5)));
        EXPECT_TRUE(colourNear(picture, c.X0, 100, magenta));
        EXPECT_TRUE(colourNear(picture, c.X0 + c.Ow - 1, 100, magenta));
        EXPECT_FALSE(isBlack(picture.pixel(c.X0 == 2 ? c.X0 + c.Ow + 4 : c.X0 - 6, 100)));
    }
}

TEST_F(MammographyOverview, PanningLightsTheUnionOfTheShownPartsUntilTheSeriesIsUnloaded)
{
    // Shown x 50..450, then 350..750: overview columns 6..56 and 43..93.
    paintAt100(400, 300, -150, 0);
    QImage picture = paintAt100(400, 300, 150, 0);
    EXPECT_FALSE(isBlack(picture.pixel(2 + 10, 2 + 60)));   // the first part only
    EXPECT_FALSE(isBlack(picture.pixel(2 + 90, 2 + 60)));   // the second part only
    EXPECT_TRUE(isBlack(picture.pixel(2 + 4, 2 + 60)));     // neither
    EXPECT_TRUE(isBlack(picture.pixel(2 + 50, 2 + 20)));    // above both
    // The outline is that of the part shown now.
    EXPECT_TRUE(colourNear(picture, 2 + 43, 2 + 60, magenta));
    EXPECT_FALSE(colourNear(picture, 2 + 6, 2 + 60, magenta));

    // Without the darkening the whole overview shows.
    {
        ScopedGlobal<bool> all{Mammo100ShowVisible, false};
        picture = paintAt100(400, 300, 150, 0);
        EXPECT_FALSE(isBlack(picture.pixel(2 + 50, 2 + 20)));
        EXPECT_FALSE(isBlack(picture.pixel(2 + 4, 2 + 60)));
    }

    // Unloading the series forgets what was seen.
    record().ItemData = nullptr;
    store.UnloadSeries(Slot);
    load();
    EXPECT_EQ(record().OverviewMask, nullptr);
    picture = paintAt100(400, 300, 150, 0);
    EXPECT_TRUE(isBlack(picture.pixel(2 + 10, 2 + 60)));
    EXPECT_FALSE(isBlack(picture.pixel(2 + 90, 2 + 60)));
}

TEST_F(MammographyOverview, AResizedTileKeepsTheSeenPartsAndPlacesTheOutline)
{
    // 400 x 300 showing x 50..450, y 350..650; then 800 x 600 showing the
    // top 600 rows: overview 200 x 250 (a = 1/4), shown part 0..200 x 0..150.
    paintAt100(400, 300, -150, 0);
    const QImage picture = paintAt100(800, 600, 0, -200);
    keepShot(picture, "mammography-overview-resized");
    EXPECT_EQ(record().OverviewBitmap->size(), QSize(200, 250));
    EXPECT_EQ(record().OverviewMask->size(), QSize(200, 250));
    // The first part, now at columns 12..112 and rows 87..162, stays lit
    // below the part shown now.
    EXPECT_FALSE(isBlack(picture.pixel(2 + 60, 2 + 158)));
    EXPECT_TRUE(isBlack(picture.pixel(2 + 150, 2 + 158)));
    EXPECT_TRUE(isBlack(picture.pixel(2 + 60, 2 + 170)));
    // The outline of the part shown now ends at row 149.
    EXPECT_TRUE(colourNear(picture, 2 + 100, 2 + 149, magenta));
    EXPECT_FALSE(colourNear(picture, 2 + 100, 2 + 125, magenta, 3));
}

TEST_F(MammographyOverview, BothBitmapPathsLightTheSamePart)
{
    // At 200 % the 400 x 300 tile shows x 300..500, y 425..575: overview
    // columns 37..62, rows 53..71, whichever path paints the bitmap.
    for (const bool subPixel : {false, true}) {
        SCOPED_TRACE(subPixel ? "sub-pixel path" : "plain path");
        ScopedGlobal<bool> path{SubPixelGlaettung, subPixel};
        record().OverviewMask.reset();
        viewer->FitImageToTile(Slot, 1, 300, 400);
        change(1).ZoomOffset = TFORM_MAIN::PixelsToRelative(400, 200.0 - change(1).FitPercent);
        change(1).PanX = 0;
        change(1).PanY = 0;
        paintInto(tile(400, 300), 1);
        const QImage& mask = *record().OverviewMask;
        QRect lit;
        for (int32_t y = 0; y < mask.height(); ++y)
            for (int32_t x = 0; x < mask.width(); ++x)
                if (!isBlack(mask.pixel(x, y)))
                    lit |= QRect(x, y, 1, 1);
        EXPECT_NEAR(lit.left(), 37, 1);
        EXPECT_NEAR(lit.right(), 61, 1);
        EXPECT_NEAR(lit.top(), 53, 1);
        EXPECT_NEAR(lit.bottom(), 70, 1);
    }
}

TEST_F(MammographyOverview, ARepaintFromThePaintCacheKeepsTheOutlineOnTheShownPart)
{
    // The cache hit paints no bitmap and so leaves no visible region; the
    // overview drawn over the cached picture must match it.
    ScopedGlobal<bool> cache{UseScrollCache, true};
    const QImage first = paintAt100(400, 300, -150, 0);
    const QImage again = paintAt100(400, 300, -150, 0);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::CacheHit);
    EXPECT_EQ(first, again);
    EXPECT_TRUE(colourNear(again, 2 + 6, 2 + 60, magenta));
}

TEST_F(MammographyOverview, OnlyMammogramsAt100PercentOnTheScreenGetOne)
{
    struct Case {
        const char* Name;
        int32_t Mode;
        bool Mammo;
        bool Setting;
        bool PrintPage;
        bool Printing;
        bool Magnifier;
        bool Shown;
    } const cases[] = {
        {"mode 5", 5, true, true, false, false, false, true},
        {"mode 6", 6, true, true, false, false, false, true},
        {"mode 4", 4, true, true, false, false, false, false},
        {"not a mammogram", 5, false, true, false, false, false, false},
        {"switched off", 5, true, false, false, false, false, false},
        {"print page", 5, true, true, true, false, false, false},
        {"printing", 5, true, true, false, true, false, false},
        {"magnifier", 5, true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        record().OverviewBitmap.reset();
        record().OverviewMask.reset();
        ScopedGlobal<int32_t> m{MammographyMode, c.Mode};
        ScopedGlobal<bool> s{Mammo100ShowOverview, c.Setting};
        item.SetMammo(c.Mammo ? 1 : 0);
        viewer->PrintPageLayout = c.PrintPage;
        viewer->PrintViewport = c.Printing;
        viewer->MagnifierDrag = c.Magnifier;
        const QImage picture = paintAt100(400, 300);
        viewer->PrintPageLayout = false;
        viewer->PrintViewport = false;
        viewer->MagnifierDrag = false;
        EXPECT_EQ(record().OverviewBitmap != nullptr, c.Shown);
        EXPECT_EQ(isBlack(picture.pixel(2 + 10, 2 + 10)), c.Shown);
    }
}

} // namespace
