// Where a drag's result goes, on images read through the real imaging
// library: a zoom keeps the pointed pixel under the pointer and a pan moves
// the painted image with it; a CT zoom reaches the whole series and, with
// synchronised zoom, every visible synchronised viewer; a window drag with
// synchronised windows reaches every synchronised viewer, and on a
// reconstruction view the viewers of the reconstruction views.

#include "BitmapsTestSupport.h"
#include "DragTestSupport.h"

#include "TDensityForm.h"

#include <QLabel>
#include <QRect>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

class DragPropagation : public dragtest::RealImageDrag
{
protected:
    DragPropagation() : RealImageDrag(viewertest::FixtureContext::Own) {}

    // A 512 x 512 image, black but for one white pixel at `marked`: at fit
    // size one image pixel is one tile pixel.
    void readMarkedImage(QPoint marked)
    {
        std::vector<uint8_t> pixels(512 * 512, 0);
        pixels[size_t(marked.y()) * 512 + size_t(marked.x())] = 255;
        readFile(bitmapstest::writeFrames(folder, "marked.dcm", 512, 512, {pixels}, "CR"));
    }

    // The tile pixels the white pixel covers (brighter than mid grey).
    static QRect brightBox(const QImage& picture)
    {
        QRect box;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                if (qRed(picture.pixel(x, y)) > 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    // The grey inside the marker block of a generated slice at fit size (its
    // top left 8 x 8 pixels, 64 x 64 tile pixels; the rest of the slice is
    // air, black in any window used here): a window or a zoom changes it.
    static int32_t markerGrey(TFORM_MAIN* viewer) { return qRed(tilePicture(viewer).pixel(32, 32)); }

    // Every image of the series at `slot` holds `offset` as zoom offset.
    void expectZoomOffsets(int32_t slot, int32_t count, double offset, bool equal)
    {
        for (int32_t image = 1; image <= count; ++image)
            EXPECT_EQ(change(image, slot).ZoomOffset == offset, equal) << "slot " << slot << " image " << image;
    }

    void expectWindows(int32_t slot, int32_t count, std::pair<int32_t, int32_t> cw)
    {
        for (int32_t image = 1; image <= count; ++image)
            EXPECT_EQ(window(image, slot), cw) << "slot " << slot << " image " << image;
    }

    // No smoothing: the white pixel stays a sharp square of the zoom's size.
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 0};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 0};
    ScopedGlobal<int32_t> bigFast{SmoothBigFast, 0};
    ScopedGlobal<int32_t> bigGood{SmoothBigGood, 0};
};

// From fit size (100 %, offset 0) the vertical distance is the zoom in
// percent, about the point where the drag started: the density probe finds
// the marked pixel under the start point, and the painted tile shows it
// there. (The plain paint path cuts a zoomed image's overhang to whole image
// pixels; these zooms cut none, so the picture is exact.)
TEST_F(DragPropagation, AZoomKeepsThePointedPixelUnderThePointer)
{
    TDensityForm densityWindow(nullptr);
    ScopedGlobal<TDensityForm*> shown{DensityForm, &densityWindow};
    struct Case
    {
        QPoint start;
        int32_t down;
        int32_t side;   // of the white pixel in the tile, in tile pixels
    };
    const std::vector<Case> cases{
        {{150, 200}, 50, 2},    // 150 %
        {{400, 100}, 300, 4},   // 400 %
        {{300, 300}, 100, 2},   // 200 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x() << "," << c.start.y() << " by " << c.down);
        readMarkedImage(c.start);
        TFORM_MAIN* viewer = makeViewer();
        CurrentMouseTool = MouseTool{12};
        ASSERT_DOUBLE_EQ(change(1).FitPercent, 100.0);
        ASSERT_EQ(brightBox(tilePicture(viewer)), QRect(c.start, QSize(1, 1)));

        press(viewer, c.start);
        drag(viewer, c.start);
        drag(viewer, c.start + QPoint(0, 5));
        drag(viewer, c.start + QPoint(0, c.down));
        ASSERT_TRUE(viewer->ZoomDrag);
        EXPECT_NEAR(change(1).FitPercent + TFORM_MAIN::RelativeToPixels(TileSide, change(1).ZoomOffset),
                    100.0 + c.down, 1.0);
        const QRect during = brightBox(tilePicture(viewer));
        EXPECT_TRUE(during.adjusted(-1, -1, 1, 1).contains(c.start)) << during.x() << "," << during.y();
        EXPECT_LE(std::abs(during.width() - c.side), 1) << during.width();
        release(viewer, c.start + QPoint(0, c.down));
        hover(viewer, c.start + QPoint(0, c.down));
        EXPECT_FALSE(viewer->ZoomDrag);
        // The full-quality paint at the end shows it at the same place.
        const QRect after = brightBox(tilePicture(viewer));
        EXPECT_TRUE(after.adjusted(-1, -1, 1, 1).contains(c.start)) << after.x() << "," << after.y();
        // The probe's own mapping cuts pan and zoom to whole units: one image
        // pixel either way.
        densityWindow.Show();
        hover(viewer, c.start);
        EXPECT_NEAR(densityWindow.labBitmapX->text().toInt(), c.start.x(), 1);
        EXPECT_NEAR(densityWindow.labBitmapY->text().toInt(), c.start.y(), 1);
        densityWindow.Hide();

        viewerTable()[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(Slot);
    }
}

TEST_F(DragPropagation, APanMovesThePaintedImageWithThePointer)
{
    readMarkedImage({150, 200});
    TFORM_MAIN* viewer = makeViewer();
    CurrentMouseTool = MouseTool{3};
    const QPoint start(100, 100);
    press(viewer, start);
    drag(viewer, start);
    drag(viewer, start + QPoint(4, 0));   // the first pan move only records
    EXPECT_EQ(brightBox(tilePicture(viewer)), QRect(150, 200, 1, 1));
    // 40 pixels are 7812.5 pan units, cut to whole units: the picture may
    // land one pixel short.
    drag(viewer, start + QPoint(44, 0));
    QRect box = brightBox(tilePicture(viewer));
    EXPECT_NEAR(box.x(), 190, 1);
    EXPECT_EQ(box.y(), 200);
    release(viewer, start + QPoint(44, 0));
    hover(viewer, start + QPoint(44, 0));
    box = brightBox(tilePicture(viewer));
    EXPECT_NEAR(box.x(), 190, 1);
    EXPECT_EQ(box.y(), 200);
}

// A CT series takes a zoom on every image; with synchronised zoom every
// visible viewer of a synchronised series takes it too, and shows it.
TEST_F(DragPropagation, ACtZoomReachesTheSeriesAndTheSynchronisedViewers)
{
    for (const bool syncZoomMove : {false, true}) {
        SCOPED_TRACE(syncZoomMove);
        ScopedGlobal<bool> syncZoom{SyncZoomMove, syncZoomMove};
        readSlices(3, 0, "1.2.826.0.1.3680043.2.1143.77.1");
        readSlices(3, 1, "1.2.826.0.1.3680043.2.1143.77.2");
        readSlices(3, 2, "1.2.826.0.1.3680043.2.1143.77.3");
        store.GetSerieBilder(0)->SyncScroll = true;
        store.GetSerieBilder(1)->SyncScroll = true;
        for (int32_t slot = 0; slot < 3; ++slot)
            for (int32_t image = 1; image <= 3; ++image) {
                change(image, slot).ActiveImage = false;
                change(image, slot).FollowsSeriesChanges = false;
            }
        TFORM_MAIN* viewer = makeViewer(0, 0);
        TFORM_MAIN* synchronised = makeViewer(1, 1);
        TFORM_MAIN* other = makeViewer(2, 2);
        const int32_t synchronisedBefore = markerGrey(synchronised);
        const int32_t otherBefore = markerGrey(other);
        CurrentMouseTool = MouseTool{12};
        // 800 % to 1200 %: the marker block leaves the top left corner.
        gesture(viewer, {200, 200}, {{200, 210}, {200, 600}});
        const double offset = change(1, 0).ZoomOffset;
        ASSERT_NE(offset, 0.0);
        expectZoomOffsets(0, 3, offset, true);
        expectZoomOffsets(1, 3, offset, syncZoomMove);
        expectZoomOffsets(2, 3, 0, true);
        EXPECT_EQ(markerGrey(synchronised) != synchronisedBefore, syncZoomMove);
        EXPECT_EQ(markerGrey(other), otherBefore);
        for (size_t index : {0, 1, 2}) {
            delete viewerTable()[0][index];
            viewerTable()[0][index] = nullptr;
        }
        for (int32_t slot = 0; slot < 3; ++slot)
            store.UnloadSeries(slot);
    }
}

// With synchronised windows a drag on a synchronised series windows every
// image of every visible synchronised viewer, which repaint.
TEST_F(DragPropagation, SynchronisedWindowsReachEverySynchronisedViewer)
{
    for (const bool syncWindows : {false, true}) {
        SCOPED_TRACE(syncWindows);
        ScopedGlobal<bool> sync{SyncCW, syncWindows};
        readSlices(3, 0, "1.2.826.0.1.3680043.2.1143.77.1");
        readSlices(3, 1, "1.2.826.0.1.3680043.2.1143.77.2");
        readSlices(3, 2, "1.2.826.0.1.3680043.2.1143.77.3");
        store.GetSerieBilder(0)->SyncScroll = true;
        store.GetSerieBilder(1)->SyncScroll = true;
        TFORM_MAIN* viewer = makeViewer(0, 0);
        TFORM_MAIN* synchronised = makeViewer(1, 1);
        TFORM_MAIN* other = makeViewer(2, 2);
        const int32_t synchronisedBefore = markerGrey(synchronised);
        const int32_t otherBefore = markerGrey(other);
        CurrentMouseTool = MouseTool{24};
        const QPoint start(256, 256);
        press(viewer, start);
        drag(viewer, start);
        drag(viewer, start + QPoint(100, 0));
        ASSERT_TRUE(viewer->WindowDrag);
        EXPECT_EQ(window(1, 0), std::make_pair(118, 400));
        if (syncWindows) {
            expectWindows(0, 3, {118, 400});
            expectWindows(1, 3, {118, 400});
            EXPECT_STREQ(change(2, 1).CurrentVoiLut->Name, "Manuell");
            EXPECT_NE(markerGrey(synchronised), synchronisedBefore);
        } else {
            EXPECT_EQ(window(2, 0), std::make_pair(40, 400));
            expectWindows(1, 3, {40, 400});
            EXPECT_EQ(markerGrey(synchronised), synchronisedBefore);
        }
        expectWindows(2, 3, {40, 400});
        EXPECT_EQ(markerGrey(other), otherBefore);
        release(viewer, start + QPoint(100, 0));
        hover(viewer, start + QPoint(100, 0));
        EXPECT_FALSE(viewer->WindowDrag);
        for (size_t index : {0, 1, 2}) {
            delete viewerTable()[0][index];
            viewerTable()[0][index] = nullptr;
        }
        for (int32_t slot = 0; slot < 3; ++slot)
            store.UnloadSeries(slot);
    }
}

// A window drag on a reconstruction view also windows the series of the
// visible viewers 10 to 16 of the monitor (indexes 9 to 15), whatever their
// synchronisation.
TEST_F(DragPropagation, AReconstructionViewWindowsTheViewersOfTheReconstructionViews)
{
    readSlices(2, 0, "1.2.826.0.1.3680043.2.1143.77.1");
    readSlices(2, 1, "1.2.826.0.1.3680043.2.1143.77.2");
    readSlices(2, 2, "1.2.826.0.1.3680043.2.1143.77.3");
    readSlices(2, 3, "1.2.826.0.1.3680043.2.1143.77.4");
    readSlices(2, 4, "1.2.826.0.1.3680043.2.1143.77.5");
    store.GetSerieBilder(0)->IsReconstructed = true;
    TFORM_MAIN* viewer = makeViewer(0, 0);
    TFORM_MAIN* tenth = makeViewer(9, 1);
    TFORM_MAIN* sixteenth = makeViewer(15, 2);
    TFORM_MAIN* ninth = makeViewer(8, 3);
    TFORM_MAIN* hidden = makeViewer(12, 4);
    hidden->Hide();
    const int32_t tenthBefore = markerGrey(tenth);
    const int32_t sixteenthBefore = markerGrey(sixteenth);
    const int32_t ninthBefore = markerGrey(ninth);
    CurrentMouseTool = MouseTool{24};
    gesture(viewer, {256, 256}, {{356, 256}});
    EXPECT_EQ(window(1, 0), std::make_pair(118, 400));
    EXPECT_EQ(window(2, 0), std::make_pair(40, 400));   // not the whole series
    expectWindows(1, 2, {118, 400});
    expectWindows(2, 2, {118, 400});
    expectWindows(3, 2, {40, 400});
    expectWindows(4, 2, {40, 400});
    EXPECT_NE(markerGrey(tenth), tenthBefore);
    EXPECT_NE(markerGrey(sixteenth), sixteenthBefore);
    EXPECT_EQ(markerGrey(ninth), ninthBefore);
    for (size_t index : {0, 8, 9, 12, 15}) {
        delete viewerTable()[0][index];
        viewerTable()[0][index] = nullptr;
    }
}

// Over the scout inset the drag windows the scout image in the companion
// slot alone: not the series, and not the synchronised viewers even with
// synchronised windows.
TEST_F(DragPropagation, OverTheScoutInsetOnlyTheScoutImageTakesTheWindow)
{
    ScopedGlobal<bool> sync{SyncCW, true};
    readSlices(2, 0, "1.2.826.0.1.3680043.2.1143.77.1");
    readSlices(1, 0 + COMPANION_SLOT_OFFSET, "1.2.826.0.1.3680043.2.1143.77.9");
    readSlices(2, 4, "1.2.826.0.1.3680043.2.1143.77.4");
    store.GetSerieBilder(0)->SyncScroll = true;
    store.GetSerieBilder(4)->SyncScroll = true;
    store.GetSerieBilder(0)->ScoutImage = 1;
    TFORM_MAIN* viewer = makeViewer(0, 0);
    makeViewer(1, 4);   // a visible synchronised viewer
    viewer->ScoutInsetShown = true;
    // The scout's display bitmap sets the inset's size: a quarter of the
    // tile, 128 x 128 for the square slice.
    viewer->LoadImageFinal(COMPANION_SLOT_OFFSET, 1, 0, false);
    ASSERT_TRUE(store.GetLeadBitmap(COMPANION_SLOT_OFFSET, 1, 0)->IsAllocated());
    CurrentMouseTool = MouseTool{24};
    // 60 pixels right within the inset: the tile's sensitivity, centre 40 + 46.
    gesture(viewer, {40, 40}, {{100, 40}});
    EXPECT_EQ(window(1, COMPANION_SLOT_OFFSET), std::make_pair(86, 400));
    expectWindows(0, 2, {40, 400});
    expectWindows(4, 2, {40, 400});

    // Outside the inset the tile's image is the target, and with
    // synchronised windows every synchronised viewer takes it.
    gesture(viewer, {300, 300}, {{400, 300}});
    expectWindows(0, 2, {118, 400});
    expectWindows(4, 2, {118, 400});
    EXPECT_EQ(window(1, COMPANION_SLOT_OFFSET), std::make_pair(86, 400));

    // A drag that starts in the inset and leaves it changes nothing more.
    gesture(viewer, {40, 40}, {{200, 40}});
    EXPECT_EQ(window(1, COMPANION_SLOT_OFFSET), std::make_pair(86, 400));
    for (size_t index : {0, 1}) {
        delete viewerTable()[0][index];
        viewerTable()[0][index] = nullptr;
    }
}

} // namespace
