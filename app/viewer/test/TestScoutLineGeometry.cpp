// Which images give scout lines on which, the record the imaging library
// computes a line from, and how a turned or mirrored image moves its
// orientation letters and describes itself to the library.

#include "CoordsTestSupport.h"

#include "ImageStoreRecords.h"
#include "ImagingRecords.h"
#include "SettingsGlobals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

using coordstest::ViewerOverStore;

// Lines run from the images of one slot to those of the other. The tests fill both slots
// themselves, and an image index counts from 1.
constexpr int32_t Source = 6;   // the series whose planes give the lines
constexpr int32_t Target = 4;   // the viewer's own series slot

// The position of the first pixel, and the directions in which a row and a column run, as
// direction cosines in patient coordinates.
struct Plane {
    std::array<float, 3> Position;
    std::array<float, 3> Row;
    std::array<float, 3> Column;
};

// The axial plane lies at z = 0. The coronal one stands upright on it at y = 10, its first row
// running within z = 0, so the two planes cross. Planes made from Axial with another position are
// parallel to it.
const Plane Axial{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const Plane Coronal{{0, 10, 0}, {1, 0, 0}, {0, 0, -1}};

// The fixture builds small series of images with known planes in the store, and the tests then ask
// the viewer about pairs of them. A test calls series() for a slot before image() fills its
// entries, and may then change single fields through the reference that image() returns.
class ScoutGeometry : public ViewerOverStore
{
protected:
    // Tests assign these two settings directly, so the values from before are kept here and put
    // back by the destructor, which runs even when an assertion ends the test early.
    ScoutGeometry() : savedReduce(ReduceVisibleScanlines), savedFix(FixAsymPixelSpacing) {}
    ~ScoutGeometry() override
    {
        ReduceVisibleScanlines = savedReduce;
        FixAsymPixelSpacing = savedFix;
    }

    void series(int32_t slot, int32_t count, int32_t seriesNumber = 1)
    {
        // The image count is entered separately from the allocation, and image() may only be
        // called for slots and indices set up here.
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        store.GetSerieBilder(slot)->SeriesNumber = seriesNumber;
    }

    // Fills one image with square pixels, a 64 x 64 grid and the same study and frame of reference
    // for each image, so that two images differ only in what a test asks for. Filling an image
    // again leaves fields not named here, such as the orientation, as they were.
    DataChange& image(int32_t slot, int32_t i, const Plane& plane, int32_t instance = 1, float spacing = 1.0f)
    {
        DataChange& c = *store.GetDataChange(slot, i);
        std::copy(plane.Position.begin(), plane.Position.end(), c.ImagePosition);
        std::copy(plane.Row.begin(), plane.Row.end(), c.RowCosines);
        std::copy(plane.Column.begin(), plane.Column.end(), c.ColumnCosines);
        c.RowSpacing = spacing;
        c.ColumnSpacing = spacing;
        c.PixelSpacing = spacing;
        c.ScanImageNumber = instance;
        c.ScanRows = 64;
        c.ScanColumns = 64;
        c.StudyInstanceUID = "1.2.3";
        c.FrameOfReferenceUID = "1.2.3.4";
        return c;
    }

    bool savedReduce;
    bool savedFix;
    // The planes are compared by their direction cosines, as the settings
    // file's defaults have it.
    viewertest::ScopedGlobal<bool> byCosines{OrientationCalc, true};
    // The cosines of the planes used here differ by 0 or by a full 1, so none of them comes near
    // this limit.
    viewertest::ScopedGlobal<double> deviation{OrientationCalcMaxDeviation, 0.2};
};

TEST_F(ScoutGeometry, StudyAndFrameOfReferenceFallBackToImagesOneAndTwoOfTheTarget)
{
    series(Source, 1);
    series(Target, 3);
    image(Source, 1, Coronal);
    for (int32_t i = 1; i <= 3; ++i)
        image(Target, i, Axial, i);
    // Source image 1 is compared with target image 3 throughout. Where image 3 has no value of its
    // own, the study comes from image 1 and the frame from image 1 or, if that is empty too, from
    // image 2. The entries \"x\" and \"9\" match nothing and so show up a value taken from the
    // wrong image.
    struct Case {
        const char* Name;
        const char* Study[3];   // of target images 1..3
        const char* Frame[3];
        bool SameStudy, Shares, SameFrame;
    } const cases[] = {
        {"own values", {"x", "x", "1.2.3"}, {"x", "x", "1.2.3.4"}, true, true, true},
        {"image 1 stands in", {"1.2.3", "x", ""}, {"1.2.3.4", "x", ""}, true, true, true},
        {"image 2 when image 1 has no frame", {"1.2.3", "9", ""}, {"", "1.2.3.4", ""}, true, true, true},
        {"image 1's study goes with image 2's frame", {"9", "1.2.3", ""}, {"", "1.2.3.4", ""}, false, true, false},
        {"another frame of the same study", {"1.2.3", "1.2.3", "1.2.3"}, {"5", "5", "5"}, true, false, false},
        {"another study", {"7", "7", "7"}, {"1.2.3.4", "1.2.3.4", "1.2.3.4"}, false, true, false},
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 3; ++i) {
            store.GetDataChange(Target, i + 1)->StudyInstanceUID = c.Study[i];
            store.GetDataChange(Target, i + 1)->FrameOfReferenceUID = c.Frame[i];
        }
        EXPECT_EQ(c.SameStudy, viewer->IsSameStudy(Source, 1, 3, Target)) << c.Name;
        EXPECT_EQ(c.Shares, viewer->SharesFrameOfReference(Source, 1, 3, Target)) << c.Name;
        // The same frame of reference needs both answers above to be yes: a shared frame in
        // another study does not count, nor does the same study with another frame.
        EXPECT_EQ(c.SameFrame, viewer->IsSameFrameOfReference(Source, 1, 3, Target)) << c.Name;
    }
}

TEST_F(ScoutGeometry, OnlyAnotherPlaneWithGeometryIsACandidate)
{
    series(Source, 4);
    series(Target, 1);
    image(Target, 1, Axial);
    image(Source, 1, Coronal);
    image(Source, 2, Axial);                                  // the same plane at the same place
    image(Source, 3, Plane{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});   // no geometry at all
    image(Source, 4, Plane{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}});   // parallel
    EXPECT_TRUE(viewer->IsScoutCandidate(Source, 1, 1, Target));
    EXPECT_FALSE(viewer->IsScoutCandidate(Source, 2, 1, Target));
    EXPECT_FALSE(viewer->IsScoutCandidate(Source, 3, 1, Target));
    EXPECT_FALSE(viewer->IsScoutCandidate(Source, 4, 1, Target));
    EXPECT_FALSE(viewer->IsScoutCandidate(Source, 5, 1, Target));   // not loaded
    image(Target, 1, Axial, 1, 0.0f);                           // the tile's image has no spacing
    // Source image 1 was a candidate a few lines above and has not changed, so the missing spacing
    // of the target alone turns the answer round.
    EXPECT_FALSE(viewer->IsScoutCandidate(Source, 1, 1, Target));
}

TEST_F(ScoutGeometry, FirstAndLastCrossingImagesGoByInstanceNumber)
{
    series(Target, 1);
    image(Target, 1, Axial);
    series(Source, 5);
    // Image 1 is parallel (no candidate) and carries the lowest number.
    image(Source, 1, Plane{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}}, 1);
    image(Source, 2, Coronal, 30);
    image(Source, 3, Coronal, 10);
    image(Source, 4, Coronal, 50);
    image(Source, 5, Coronal, 20);
    // Among the candidates, images 2 to 5 with the numbers 30, 10, 50 and 20, the lowest number is
    // 10 at index 3 and the highest 50 at index 4. The functions return the index, not the number.
    // Image 1 would win with its number 1 if parallel images were not left out.
    EXPECT_EQ(3, viewer->FindFirstCrossingImage(Source, Target, 1));
    EXPECT_EQ(4, viewer->FindLastCrossingImage(Source, Target, 1));

    // Equal numbers: the lower index is both first and last.
    for (int32_t i = 2; i <= 5; ++i)
        store.GetDataChange(Source, i)->ScanImageNumber = 8;
    EXPECT_EQ(2, viewer->FindFirstCrossingImage(Source, Target, 1));
    EXPECT_EQ(2, viewer->FindLastCrossingImage(Source, Target, 1));

    constexpr int32_t Parallel = 8;   // a series without any candidate
    series(Parallel, 1);
    image(Parallel, 1, Axial);
    // With no candidate in the series both searches return -1, which is no valid image index.
    EXPECT_EQ(-1, viewer->FindFirstCrossingImage(Parallel, Target, 1));
    EXPECT_EQ(-1, viewer->FindLastCrossingImage(Parallel, Target, 1));
}

TEST_F(ScoutGeometry, TheRecordDescribesBothImages)
{
    // The correction is on, but the pixels are square, so both blocks keep the stored 64 x 64 grid
    // although the bitmap is 300 x 200.
    FixAsymPixelSpacing = true;
    series(Target, 1, 501);
    series(Source, 1, 7);
    DataChange& t = image(Target, 1, Axial, 12);
    t.ScanHeaderValue = 3;
    DataChange& s = image(Source, 1, Coronal, 34);
    s.ScanHeaderValue = 4;
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(Target, 1, 0);
    bitmap->Width = 300;
    bitmap->Height = 200;

    ScanlineParams params;
    // The marks show which fields the call writes: the line's end points must come back as 0,
    // while the record kind of this block must still be 55.
    params.Source.X1 = params.Source.Y1 = params.Source.X2 = params.Source.Y2 = 77;
    params.Source.RecordKind = 55;   // block 2's header stays as it is
    viewer->FillScanlineParams(params, true, "", 1, Source, 1, Target);
    // Both are references into params, so they show whatever the latest call has written.
    const ScanlineBlock& b1 = params.Target;
    const ScanlineBlock& b2 = params.Source;
    EXPECT_EQ((std::array<int32_t, 3>{1, 2, 2}), (std::array<int32_t, 3>{b1.RecordKind, b1.RecordVersion, b1.Dimensions}));
    EXPECT_EQ(300, b1.BitmapWidth);
    EXPECT_EQ(200, b1.BitmapHeight);
    EXPECT_EQ(55, b2.RecordKind);
    for (const ScanlineBlock* b : {&b1, &b2}) {
        EXPECT_EQ(1, b->PlaneCount);
        EXPECT_STREQ("MR", b->Modality);
        EXPECT_STREQ("1", b->StudyText);
        EXPECT_EQ(1, b->Reserved578);
        EXPECT_EQ(1, b->UseLine);
        EXPECT_EQ(0, b->UsePoint);
        EXPECT_EQ(64, b->Rows);
        EXPECT_EQ(64, b->Columns);
    }
    // These texts tell the two blocks apart as 1 and 2; the images' own numbers, 12 and 34, go
    // into InstanceNumber.
    EXPECT_STREQ("1", b1.ImageText);
    EXPECT_STREQ("2", b2.ImageText);
    // The two blocks have opposite roles: the target is marked as target with direction 1, the
    // source as source with direction -1.
    EXPECT_EQ((std::array<int32_t, 4>{501, 0, 1, 1}), (std::array<int32_t, 4>{b1.SeriesNumber, b1.IsSource, b1.IsTarget, b1.Direction}));
    EXPECT_EQ((std::array<int32_t, 4>{7, 1, 0, -1}), (std::array<int32_t, 4>{b2.SeriesNumber, b2.IsSource, b2.IsTarget, b2.Direction}));
    EXPECT_EQ(3, b1.HeaderValue);
    EXPECT_EQ(4, b2.HeaderValue);
    EXPECT_EQ(12, b1.InstanceNumber);
    EXPECT_EQ(34, b2.InstanceNumber);
    EXPECT_FLOAT_EQ(10.0f, b2.ImagePosition[1]);
    // The orientation holds the three row cosines and then the three column cosines, so entry 5 is
    // the z part of the coronal column direction.
    EXPECT_FLOAT_EQ(-1.0f, b2.ImageOrientation[5]);
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), (std::array<int32_t, 4>{b2.X1, b2.Y1, b2.X2, b2.Y2}));

    // Without the size flag the bitmap size is 0.
    viewer->FillScanlineParams(params, false, "", 1, Source, 1, Target);
    // The record still holds 300 and 200 from the first call, so the zeros must really be written
    // and not merely left out.
    EXPECT_EQ(0, params.Target.BitmapWidth);
    EXPECT_EQ(0, params.Target.BitmapHeight);
}

TEST_F(ScoutGeometry, AsymmetricPixelsDescribeTheStretchedBitmap)
{
    FixAsymPixelSpacing = true;
    series(Target, 1);
    series(Source, 1);
    DataChange& t = image(Target, 1, Axial);
    t.RowSpacing = 0.5f;
    t.ColumnSpacing = 0.25f;   // r = 0.5
    DataChange& s = image(Source, 1, Coronal);
    s.RowSpacing = 0.5f;
    s.ColumnSpacing = 0.25f;
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(Target, 1, 0);
    bitmap->Width = 300;
    bitmap->Height = 200;

    ScanlineParams params;
    viewer->FillScanlineParams(params, false, "", 1, Source, 1, Target);
    // The bitmap counts as stretched to square pixels: the row spacing takes the column spacing's
    // value, and the grid comes from the bitmap, 300 columns and 200 / 0.5 = 400 rows. This
    // happens even though the size flag is off.
    EXPECT_FLOAT_EQ(0.25f, params.Target.RowSpacing);
    EXPECT_FLOAT_EQ(0.25f, params.Target.ColumnSpacing);
    EXPECT_EQ(300, params.Target.Columns);
    EXPECT_EQ(400, params.Target.Rows);   // bitmap height / r
    EXPECT_FLOAT_EQ(0.25f, params.Source.RowSpacing);
    EXPECT_EQ(64, params.Source.Rows);    // block 2 keeps its grid

    // Quarter-turned (slot 2, kind 2: a turn of 90): the bitmap's sides swap roles.
    const int16_t turned[9] = {0, 3, 4, 1, 2, 5, 6, 7, 8};
    // t refers to the record in the store, so the next call sees the new orientation. The columns
    // then come from the bitmap's height, 200, and the rows from its width, 300 / 0.5 = 600.
    std::copy(turned, turned + 9, t.Orientation);
    viewer->FillScanlineParams(params, false, "", 1, Source, 1, Target);
    EXPECT_EQ(200, params.Target.Columns);
    EXPECT_EQ(600, params.Target.Rows);   // bitmap width / r
}

TEST_F(ScoutGeometry, NothingIsWrittenWhenAnImageIsNotLoaded)
{
    series(Target, 1);
    series(Source, 1);
    image(Target, 1, Axial);
    image(Source, 1, Coronal);
    ScanlineParams params;
    params.Target.RecordKind = 55;
    params.Source.X1 = 77;
    // Each call names an image 2 in one of the two series, which hold one image each. A completed
    // call would set the kind to 1 and X1 to 0, so the marks 55 and 77 surviving means that the
    // record was left alone.
    viewer->FillScanlineParams(params, true, "", 2, Source, 1, Target);
    viewer->FillScanlineParams(params, true, "", 1, Source, 2, Target);
    EXPECT_EQ(55, params.Target.RecordKind);
    EXPECT_EQ(77, params.Source.X1);
}

TEST_F(ScoutGeometry, LargeSourceSeriesAreThinned)
{
    // The counts lie on both sides of each bound: step 1 up to 29, 2 from 30, 5 from 60 and 8 from
    // 200. With the setting off, even 200 images keep step 1.
    const std::pair<int32_t, int32_t> steps[] = {{1, 1},  {29, 1},  {30, 2},  {45, 2},
                                                 {59, 2}, {60, 5},  {199, 5}, {200, 8}};
    ReduceVisibleScanlines = true;
    for (const auto& [count, step] : steps)
        EXPECT_EQ(step, TFORM_MAIN::ScoutLineStep(count)) << count;
    ReduceVisibleScanlines = false;
    EXPECT_EQ(1, TFORM_MAIN::ScoutLineStep(200));
}

// ---- the scout candidates ------------------------------------------------------

TEST_F(ScoutGeometry, DroppingACandidateSelectsTheNextOrTheOneBefore)
{
    series(Target, 1);
    image(Target, 1, Axial);
    struct Case {
        int32_t Drop;
        int32_t Selected;
        size_t Left;
    } const cases[] = {{3, 4, 4}, {5, 4, 4}, {1, 2, 4}, {9, 1, 5}};
    for (const Case& c : cases) {
        DataChange& first = *store.GetDataChange(Target, 1);
        // Each case starts again from the full list with the redraw flag cleared, so a flag found
        // set afterwards comes from this call. It is set even when the number was not in the list.
        first.ScoutCandidates = {"1", "2", "3", "4", "5"};
        viewer->ScoutInsetShown = true;
        viewer->ScoutRedrawFlag = false;
        viewer->DropScoutCandidate(Target, c.Drop);
        EXPECT_EQ(c.Selected, store.GetSerieBilder(Target)->ScoutImage) << c.Drop;
        EXPECT_EQ(c.Left, first.ScoutCandidates.size()) << c.Drop;
        EXPECT_TRUE(viewer->ScoutInsetShown);
        EXPECT_TRUE(viewer->ScoutRedrawFlag);
    }
    store.GetDataChange(Target, 1)->ScoutCandidates = {"2"};
    viewer->DropScoutCandidate(Target, 2);
    // When the last candidate goes, there is nothing left to select: the image becomes -1 and the
    // inset is hidden.
    EXPECT_EQ(-1, store.GetSerieBilder(Target)->ScoutImage);
    EXPECT_FALSE(viewer->ScoutInsetShown);
    QCoreApplication::processEvents();   // the posted repaints run without harm
}

// ---- orientation letters and the rotation record ------------------------------

// Orientation values with slot `slot` (1..4) active, of kind 2 or not; slot
// 0 means slot 1 of kind 2 (the image as stored).
std::array<int16_t, 9> orientationWith(int slot, bool kind2)
{
    // Slot n owns entries 2n - 1 and 2n. The first swap brings the 1 into the slot's first entry,
    // the second brings the kind into the entry after it, and the values remain a permutation.
    // Slot 2 of kind 2 goes from 0,1,2,3,4 over 0,3,2,1,4 to 0,3,4,1,2.
    std::array<int16_t, 9> o{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const int first = 2 * slot - 1;
    std::swap(o[size_t(first)], o[1]);
    const int16_t kind = kind2 ? 2 : 3;
    const auto at = std::find(o.begin() + 1, o.end(), kind);
    std::swap(*at, o[size_t(first + 1)]);
    return o;
}

// Each label is a terminated string in its own cell of 8 characters, in the order top, bottom,
// left, right. Only the first four cells are read.
std::string labelsOf(const char (&labels)[64])
{
    std::string s;
    for (int edge = 0; edge < 4; ++edge)
        s += std::string(labels + 8 * edge) + (edge < 3 ? "," : "");
    return s;
}

// Where a point of the stored image lands on the displayed one, under the
// record's meaning: flip left-right, mirror top-bottom, then the turn.
std::pair<double, double> shown(const RotationState& r, double x, double y, double w, double h)
{
    if (r.Flipped != 0)
        x = w - x;
    if (r.Mirrored != 0)
        y = h - y;
    // The turn works on the already flipped and mirrored point, so the order of these steps
    // matters. The result lies in a picture of h x w. For 40 x 30 the middle of the top edge, (20,
    // 0), goes to (30, 20), the right edge.
    if (r.Rotation == 90)
        return {h - y, x};
    if (r.Rotation == -90)
        return {y, w - x};
    return {x, y};
}

// The edge (0 top, 1 bottom, 2 left, 3 right) a point on the border of a
// w x h picture lies on.
int edgeOf(std::pair<double, double> p, double w, double h)
{
    // Exact comparison is enough here, since the points are made of small whole numbers. A point
    // that is on none of the first three edges must be on the right one, and the check reports it
    // if it is not.
    if (p.second == 0)
        return 0;
    if (p.second == h)
        return 1;
    if (p.first == 0)
        return 2;
    EXPECT_EQ(w, p.first);
    return 3;
}

TEST_F(ScoutGeometry, LettersAndRotationRecordAgreeInEveryState)
{
    series(Target, 1);
    struct Case {
        int Slot;
        bool Kind2;
        const char* Labels;
        // The four slots with both kinds give all eight states. Kind 2 is a pure rotation, with
        // the half turn written as both mirrorings; kind 3 has exactly one flip or mirroring, with
        // or without a quarter turn.
        RotationState Record;   // mirrored, flipped, rotation
    } const cases[] = {
        {1, false, "R,L,AF,P", {0, 1, -90}}, {1, true, "AF,P,R,L", {0, 0, 0}},
        {2, true, "R,L,P,AF", {0, 0, 90}},   {2, false, "AF,P,L,R", {0, 1, 0}},
        {3, true, "P,AF,L,R", {1, 1, 0}},    {3, false, "L,R,P,AF", {0, 1, 90}},
        {4, true, "L,R,AF,P", {0, 0, -90}},  {4, false, "P,AF,R,L", {1, 0, 0}},
    };
    for (const Case& c : cases) {
        DataChange& change = image(Target, 1, Axial);
        const std::array<int16_t, 9> o = orientationWith(c.Slot, c.Kind2);
        std::copy(o.begin(), o.end(), change.Orientation);
        char labels[64] = {};
        std::strcpy(labels + 0, "AF");   // a label of two letters moves whole
        std::strcpy(labels + 8, "P");
        std::strcpy(labels + 16, "R");
        std::strcpy(labels + 24, "L");
        // This fifth cell lies behind the four edges and must not be moved with them.
        std::strcpy(labels + 32, "keep");
        TFORM_MAIN::SwapOrientationLetters(change, labels);
        EXPECT_EQ(c.Labels, labelsOf(labels)) << c.Slot << c.Kind2;
        EXPECT_STREQ("keep", labels + 32);

        // The sevens are no valid values, so a field that the call leaves unwritten fails the
        // comparison.
        RotationState record{7, 7, 7};
        viewer->GetRotationState(record, Target, 1);
        EXPECT_EQ(c.Record.Mirrored, record.Mirrored) << c.Slot << c.Kind2;
        EXPECT_EQ(c.Record.Flipped, record.Flipped) << c.Slot << c.Kind2;
        EXPECT_EQ(c.Record.Rotation, record.Rotation) << c.Slot << c.Kind2;

        // The label of each stored edge sits where the record puts that edge.
        const double w = 40, h = 30;
        // Middles of edges are used because a corner would belong to two edges at once.
        const std::pair<double, double> midpoints[4] = {{w / 2, 0}, {w / 2, h}, {0, h / 2}, {w, h / 2}};
        const bool turned = record.Rotation != 0;
        const char* stored[4] = {"AF", "P", "R", "L"};
        for (int edge = 0; edge < 4; ++edge) {
            // After a quarter turn the displayed picture is 30 wide and 40 high, so the sides are
            // swapped for the edge test. This ties the two results together: the letters and the
            // record are computed by separate calls and must describe the same movement.
            const int to = edgeOf(shown(record, midpoints[edge].first, midpoints[edge].second, w, h),
                                  turned ? h : w, turned ? w : h);
            EXPECT_STREQ(stored[edge], labels + 8 * to) << c.Slot << c.Kind2 << " edge " << edge;
        }
    }
}

TEST_F(ScoutGeometry, AnImageNotLoadedHasAPlainRecord)
{
    RotationState record{1, 1, 90};
    // No series is set up in this test. The record starts with other values, so the zeros show
    // that it is reset and not just left untouched.
    viewer->GetRotationState(record, Target, 3);
    EXPECT_EQ(0, record.Mirrored);
    EXPECT_EQ(0, record.Flipped);
    EXPECT_EQ(0, record.Rotation);
}

} // namespace
