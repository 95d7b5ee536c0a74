// Synchronised scrolling: the orientation classes of image planes, the scroll
// position that brings an image on screen, windows following another by
// slice position or by steps, and the synchronisation toggle with its
// reference point. Real series read from generated DICOM files, real windows
// and wheel events.

#include "SyncTestSupport.h"

#include "PatSliceOrient.h"
#include "PendingPainter.h"

#include <cmath>
#include <tuple>

namespace {

using synctest::AxialPlanes;
using synctest::Planes;
using synctest::SyncFixture;

struct OrientCase {
    std::array<float, 6> Cosines;
    int32_t Class;
};

TEST(PatSliceOrient, ClassifiesExactAndRoundedPlanes)
{
    const OrientCase cases[] = {
        // The thirteen exact tests, each reached only by its own row.
        {{1, 0, 0, 0, 1, 0}, 1},
        {{-1, 0, 0, 0, 1, 0}, 4},
        {{-1, 0, 0, 0, -1, 0}, 7},
        {{1, 0, 0, 0, -1, 0}, 10},
        {{0, 1, 0, 0, 0, -1}, 2},
        {{0, 1, 0, 0, 0, 1}, 5},
        {{0, -1, 0, 0, 0, -1}, 8},
        {{0, -1, 0, 0, 0, 1}, 11},
        {{1, 0, 0, 0, 0, -1}, 3},
        {{-1, 0, 0, 0, 0, 1}, 6},
        {{-1, 0, 0, 0, 0, -1}, 9},
        {{1, 0, 0, 0, 0, 1}, 12},
        {{0, 0, -1, 0, 1, 0}, 21},
        // Rounded: a tilted row tells the sagittal-like classes apart.
        {{0.7f, 0.7f, 0, 0, 0, -1}, 22},
        {{-0.7f, 0.7f, 0, 0, 0, -1}, 23},
        {{0.7f, -0.7f, 0, 0, 0, -1}, 32},
        {{-0.7f, -0.7f, 0, 0, 0, -1}, 33},
        {{0.1f, 0.9f, 0, 0, 0.2f, -0.98f}, 2},
        {{0.98f, 0.1f, 0, -0.1f, 0.97f, 0.1f}, 1},
        // No class, and values that cannot be rounded.
        {{0.5f, 0.5f, 0.5f, 0.4f, 0.4f, 0.4f}, 0},
        {{0, 0, 0, 0, 0, 0}, 0},
        {{NAN, 1, 0, 0, 0, -1}, 2},
        {{NAN, 0.9f, 0, 0, 0, -1}, 0},
        {{1e30f, 0.9f, 0, 0, 0, -0.9f}, 0},
    };
    for (const OrientCase& c : cases) {
        const float (&raw)[6] = *reinterpret_cast<const float(*)[6]>(c.Cosines.data());
        EXPECT_EQ(GetPatSliceOrient(raw), c.Class)
            << c.Cosines[0] << " " << c.Cosines[1] << " " << c.Cosines[2] << " / " << c.Cosines[3] << " "
            << c.Cosines[4] << " " << c.Cosines[5];
    }
}

// ---- scroll position of an image --------------------------------------------------

TEST_F(SyncFixture, ScrollViewportToImageKeepsTheImageOnScreen)
{
    struct Case {
        int32_t TileCode;
        int32_t Count;
        int32_t Image;
        int32_t Position;
    };
    const Case cases[] = {
        {5, 12, 7, 2},    // 2 x 2: the row before the image's row
        {5, 12, 1, 0},
        {5, 12, 12, 4},   // clamped to the last position
        {2, 6, 3, 1},     // one row of two: the image's own row
        {2, 6, 6, 2},
        {2, 6, 2, 0},
        {1, 6, 4, 3},     // one tile
    };
    readPlanes(0, 12, AxialPlanes(0, 2));
    for (const Case& c : cases) {
        store.GetSerieBilder(0)->ImageCount = c.Count;
        TFORM_MAIN* viewer = placeViewer(0, 0, 0, c.TileCode);
        viewer->ScrollBar1->SetPosition(viewer->ScrollBar1->Max());
        form->ViewerGrid->ScrollViewportToImage(viewer, c.Image);
        EXPECT_EQ(viewer->ScrollBar1->Position(), c.Position) << c.TileCode << " " << c.Image;
        const int32_t first = viewer->ScrollBar1->Position() * viewer->TileCols() + 1;
        EXPECT_GE(c.Image, first);
        EXPECT_LT(c.Image, std::min(first + viewer->TileCols() * viewer->TileRows(), c.Count + 1));
        viewerTable()[0][0] = nullptr;
        delete viewer;
    }
    store.GetSerieBilder(0)->ImageCount = 12;
}

// ---- slice position -------------------------------------------------------------------

class SlicePosition : public SyncFixture
{
protected:
    static constexpr int32_t Count = 10;

    // A: slices at z = 0, 2, ... 18; B: at z = 1.2, 3.2, ... (0.6 of a slice
    // further), so A's slice k is nearest to B's slice k - 1.
    void SetUp() override
    {
        readPlanes(0, Count, AxialPlanes(0, 2));
        readPlanes(2, Count, AxialPlanes(1.2, 2));
        a = placeViewer(0, 0, 0);
        b = placeViewer(1, 2, 400);
        bGreys = greys(b, Count);
        store.GetSerieBilder(0)->SyncScroll = true;
        store.GetSerieBilder(2)->SyncScroll = true;
        form->ViewerGrid->SelectViewport(a, nullptr, false, false);
    }

    TFORM_MAIN* a = nullptr;
    TFORM_MAIN* b = nullptr;
    std::vector<int32_t> bGreys;
};

TEST_F(SlicePosition, WheelStepsInOneWindowMoveTheOtherToTheNearestCentre)
{
    ASSERT_NE(bGreys[1], bGreys[2]);
    for (int32_t step = 1; step <= 5; ++step)
        wheel(a, true);
    ASSERT_EQ(shown(a), 6);   // z = 10
    EXPECT_EQ(shown(b), 5);   // z = 9.2
    EXPECT_EQ(centreGrey(b), bGreys[5]);
    EXPECT_EQ(b->CurrentImage, 5);

    wheel(a, false);
    ASSERT_EQ(shown(a), 5);
    EXPECT_EQ(shown(b), 4);
    EXPECT_EQ(centreGrey(b), bGreys[4]);
}

TEST_F(SlicePosition, AWindowWhoseCentresAreAllTooFarStays)
{
    // B moved 1000 mm along x: every centre is beyond the 300 mm limit.
    for (int32_t k = 1; k <= Count; ++k)
        store.GetDataChange(2, k)->ImagePosition[0] = 1000.0f;
    wheel(a, true);
    wheel(a, true);
    ASSERT_EQ(shown(a), 3);
    EXPECT_EQ(shown(b), 1);
}

TEST_F(SlicePosition, BothReferencePointsShiftTheCentresByTheirDifference)
{
    // A's point is 6 mm above B's: A's slice at z lines up with B's slice
    // nearest z - 6.
    SerieBilder& first = *store.GetSerieBilder(0);
    SerieBilder& second = *store.GetSerieBilder(2);
    first.SyncReferenceSet = true;
    first.SyncReference[2] = 16.0f;
    second.SyncReferenceSet = true;
    second.SyncReference[2] = 10.0f;
    for (int32_t step = 1; step <= 6; ++step)
        wheel(a, true);
    ASSERT_EQ(shown(a), 7);    // z = 12, matched with z = 6 in B's space
    EXPECT_EQ(shown(b), 3);    // z = 5.2 (7.2 is 1.2 away, 5.2 only 0.8)
    EXPECT_EQ(centreGrey(b), bGreys[3]);

    // Only one point set: no shift.
    second.SyncReferenceSet = false;
    wheel(a, true);
    ASSERT_EQ(shown(a), 8);    // z = 14
    EXPECT_EQ(shown(b), 7);    // z = 13.2
}

TEST_F(SlicePosition, AnUnsynchronisedWindowDoesNotFollow)
{
    store.GetSerieBilder(2)->SyncScroll = false;
    wheel(a, true);
    wheel(a, true);
    wheel(a, true);
    ASSERT_EQ(shown(a), 4);
    EXPECT_EQ(shown(b), 1);
}

// ---- stepping ---------------------------------------------------------------------------

TEST_F(SlicePosition, SteppingMovesOthersOnlyForTheScrollBarAndStopsAtTheEnds)
{
    SyncType = 2;
    // The painter's call carries a slice value: nothing moves.
    ScrollDirection = 1;
    form->ViewerGrid->SyncScrollOtherViewports(0, 1, true, 4.0);
    EXPECT_EQ(b->ScrollBar1->Position(), 0);

    // Three steps down in A: B steps with it.
    for (int32_t step = 1; step <= 3; ++step)
        wheel(a, true);
    ASSERT_EQ(shown(a), 4);
    EXPECT_EQ(shown(b), 4);
    EXPECT_EQ(centreGrey(b), bGreys[4]);

    // B at its end stays there while A goes on.
    b->ScrollBar1->SetPosition(Count - 1);
    wheel(a, true);
    EXPECT_EQ(b->ScrollBar1->Position(), Count - 1);
    // Back up: B steps back, and at its start it stays.
    wheel(a, false);
    EXPECT_EQ(b->ScrollBar1->Position(), Count - 2);
    b->ScrollBar1->SetPosition(0);
    wheel(a, false);
    EXPECT_EQ(b->ScrollBar1->Position(), 0);
}

// ---- the synchronisation toggle ----------------------------------------------------------

TEST_F(SlicePosition, SyncStartSetsTheReferencePointAndTheSecondCallClearsEverything)
{
    SerieBilder& record = *store.GetSerieBilder(0);
    record.SyncScroll = false;
    for (int32_t k = 1; k <= Count; ++k)
        store.GetDataChange(0, k)->ActiveImage = k == 3;

    form->ViewerGrid->SyncStart();
    EXPECT_TRUE(record.SyncScroll);
    EXPECT_TRUE(record.SyncReferenceSet);
    float x = 0, y = 0, z = 0;
    form->GetImageCentre(0, 3, x, y, z);
    EXPECT_FLOAT_EQ(record.SyncReference[0], x);
    EXPECT_FLOAT_EQ(record.SyncReference[1], y);
    EXPECT_FLOAT_EQ(record.SyncReference[2], 4.0f);

    form->ViewerGrid->SyncStart();
    EXPECT_FALSE(record.SyncScroll);
    EXPECT_FALSE(record.SyncReferenceSet);
    EXPECT_EQ(record.SyncReference[0], 0.0f);
    EXPECT_EQ(record.SyncReference[1], 0.0f);
    EXPECT_EQ(record.SyncReference[2], 0.0f);
}

TEST_F(SlicePosition, SwitchedOnAgainWithoutALoadedActiveImageTheSeriesAlignsWithoutOffset)
{
    SerieBilder& first = *store.GetSerieBilder(0);
    first.SyncScroll = false;
    for (int32_t k = 1; k <= Count; ++k)
        store.GetDataChange(0, k)->ActiveImage = k == 3;
    // B has a reference point of its own.
    store.GetSerieBilder(2)->SyncReferenceSet = true;
    store.GetSerieBilder(2)->SyncReference[2] = 30.0f;

    form->ViewerGrid->SyncStart();   // on, with a point
    form->ViewerGrid->SyncStart();   // off
    store.GetDataChange(0, 3)->ActiveImage = false;
    form->ViewerGrid->SyncStart();   // on, no active image
    EXPECT_TRUE(first.SyncScroll);
    EXPECT_FALSE(first.SyncReferenceSet);

    for (int32_t step = 1; step <= 5; ++step)
        wheel(a, true);
    ASSERT_EQ(shown(a), 6);
    EXPECT_EQ(shown(b), 5);   // no shift by B's point
}

TEST_F(SlicePosition, SyncStartWithoutASelectedSeriesDoesNothing)
{
    form->ViewerGrid->SelectViewport(b, nullptr, false, false);
    b->SeriesSlot = NO_SERIES_SLOT;
    form->ViewerGrid->SyncStart();
    EXPECT_TRUE(store.GetSerieBilder(2)->SyncScroll);
    EXPECT_FALSE(store.GetSerieBilder(2)->SyncReferenceSet);
    b->SeriesSlot = 2;
}

// ---- tile point to pixel -----------------------------------------------------------------

TEST_F(SyncFixture, TilePointToPixel)
{
    readPlanes(0, 1, AxialPlanes(0, 1));   // 32 x 32 shown at 8 tile pixels per pixel
    TFORM_MAIN* viewer = placeViewer(0, 0, 0);
    struct Case {
        int32_t X;
        int32_t Y;
        bool Ok;
        int32_t Column;
        int32_t Row;
    };
    const Case cases[] = {
        {0, 100, false, -1, -1},   // x = 0: no position
        {100, 0, false, -1, -1},
        {4, 4, true, 1, 1},
        {164, 84, true, 21, 11},
        {255, 255, true, 32, 32},
    };
    for (const Case& c : cases) {
        int32_t column = 7;
        int32_t row = 7;
        EXPECT_EQ(form->ViewerGrid->calcBitmapPosFromScreenPos(viewer, 0, 1, c.X, c.Y, column, row), c.Ok) << c.X;
        EXPECT_EQ(column, c.Column) << c.X << "," << c.Y;
        EXPECT_EQ(row, c.Row) << c.X << "," << c.Y;
    }
    int32_t column = 0;
    int32_t row = 0;
    EXPECT_FALSE(form->ViewerGrid->calcBitmapPosFromScreenPos(nullptr, 0, 1, 10, 10, column, row));
    EXPECT_FALSE(form->ViewerGrid->calcBitmapPosFromScreenPos(viewer, 0, 2, 10, 10, column, row));
    EXPECT_EQ(column, -1);
}

TEST_F(SyncFixture, TilePointToPixelWithUnequalSpacingsBoundsTheRowsByTheRatio)
{
    readPlanes(0, 1, AxialPlanes(0, 1));
    DataChange& change = *store.GetDataChange(0, 1);
    TFORM_MAIN* viewer = placeViewer(0, 0, 0);
    // Painted with square pixels; the ratio 2 now bounds the 32 rows to 16.
    change.RowSpacing = 1.0f;
    change.ColumnSpacing = 2.0f;
    ASSERT_TRUE(form->IsAsymPixelSpacing(0, 1));
    int32_t column = 0;
    int32_t row = 0;
    // Row 11 is within both bounds; row 21 only within the displayed one.
    ASSERT_TRUE(form->ViewerGrid->calcBitmapPosFromScreenPos(viewer, 0, 1, 164, 84, column, row));
    EXPECT_EQ(column, 21);
    EXPECT_EQ(row, 11);
    ASSERT_TRUE(form->ViewerGrid->calcBitmapPosFromScreenPos(viewer, 0, 1, 164, 164, column, row));
    EXPECT_EQ(column, 21);
    EXPECT_EQ(row, -1);

    FixAsymPixelSpacing = false;
    ASSERT_TRUE(form->ViewerGrid->calcBitmapPosFromScreenPos(viewer, 0, 1, 164, 164, column, row));
    EXPECT_EQ(row, 21);
}

} // namespace
