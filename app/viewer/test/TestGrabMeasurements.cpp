// Measurements grabbed, moved and made with the developer form on CT_small,
// against values this test works out from the file with DCMTK: the distance
// label as a hit, a distance dragged at 200 %, a density region dragged at
// 400 %, a distance and a density made from typed coordinates.

#include "GrabTestSupport.h"

#include "TAnnotationSimulator.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using grabtest::CtSmallTile;
using grabtest::CtSmallValues;
using viewertest::ScopedGlobal;

// Each test opens CT_small in a viewer, places or creates an annotation, drives it through hit
// test, move, store and paint, and then compares its positions and values with numbers computed
// from the same file. Tile coordinates are four times image coordinates at 400 %, and imageX and
// imageY hold hundredths of an image pixel, so image pixel 30 is tile pixel 120 and position 3000.
class GrabbedMeasurements : public CtSmallTile
{
protected:
    GrabbedMeasurements() : file(CtSmallValues::read(ctSmall())) {}

    // The viewer's drag of the body by (dx, dy): the press's move by 0, then
    // the move, each stored and drawn live over the tile as it was.
    void drag(QVAnnotationPointList* annotation, TFORM_MAIN* viewer, int32_t dx, int32_t dy)
    {
        // A deep copy, because Paint draws into PAN_TEMP_1 itself. Without it the second Paint
        // would get a background that already shows the first.
        TImage background;
        background.SetPicture(viewer->PAN_TEMP_1->Picture().copy());
        annotation->MoveBy(viewer, Slot, 1, 0, 0, 0, 0, nullptr);
        annotation->StoreImagePositions(viewer, Slot, 1);
        annotation->Paint(viewer, viewer->PAN_TEMP_1, &background);
        // The last two arguments are the mouse position, the first two the step. They are equal
        // here because the press was at (0, 0).
        annotation->MoveBy(viewer, Slot, 1, dx, dy, dx, dy, nullptr);
        annotation->StoreImagePositions(viewer, Slot, 1);
        annotation->Paint(viewer, viewer->PAN_TEMP_1, &background);
    }

    // The density statistics of the box the annotation's image positions
    // give, as value0 to value3 hold them (minimum, maximum, deviation,
    // average).
    std::array<double, 4> expectedDensity(const QVAnnotationPointList* density) const
    {
        // The integer division drops the fraction of a pixel, so 3575 would give column 35.
        const int32_t x0 = density->GetPoint(0)->imageX / 100;
        const int32_t y0 = density->GetPoint(0)->imageY / 100;
        const int32_t x1 = density->GetPoint(1)->imageX / 100;
        const int32_t y1 = density->GetPoint(1)->imageY / 100;
        // Minimum and absolute difference make the order of the two points irrelevant, and each
        // side is at least 2 pixels. Points at (30, 40) and (70, 66) give the box at 30, 40 of 40
        // x 26.
        const auto s = file.ellipseStatistics(std::min(x0, x1), std::min(y0, y1), std::max(std::abs(x0 - x1), 2),
                                              std::max(std::abs(y0 - y1), 2));
        return s;
    }

    // The array has to be in the order of value0 to value3, so the average comes last.
    static void expectValues(const QVAnnotationFloat* density, const std::array<double, 4>& expected)
    {
        EXPECT_NEAR(density->GetValue0(), expected[0], 0.01);
        EXPECT_NEAR(density->GetValue1(), expected[1], 0.01);
        EXPECT_NEAR(density->GetValue2(), expected[2], 0.01);
        EXPECT_NEAR(density->GetValue3(), expected[3], 0.01);
    }

    // Takes differences in image pixels. Column spacing scales x and row spacing scales y, so a
    // caller must not swap the two.
    double length(double dx, double dy) const
    {
        return std::sqrt(std::pow(dx * file.columnSpacing, 2) + std::pow(dy * file.rowSpacing, 2));
    }

    CtSmallValues file;
};

// The label's place is not assumed. A deliberate miss leaves the annotation drawn in the marker
// picture, the label is searched there, and the pixel found is then used for the real hit.
TEST_F(GrabbedMeasurements, ADistancesLabelIsHit)
{
    TFORM_MAIN* viewer = open();
    auto* distance = add(AnnotationDistance, {{20, 20}, {100, 20}});
    distance->SetValue0(12.5f);
    // Find the label in the marker of a miss: the shafts outside the points
    // and the handles lie within 40 pixels of tile (80, 80) - (400, 80).
    const std::unique_ptr<TImage> picture = marker();
    QVAnnotationPoint* grabbed = nullptr;
    // The bottom left corner is far from the line at y = 80, so this test must miss.
    ASSERT_FALSE(distance->HitTest(viewer, picture.get(), Slot, 1, 0, TileSide - 1, grabbed));
    // The band is the line from (80, 80) to (400, 80) widened by 40 pixels to the left and right
    // and by 16 above and below.
    auto nearTheLine = [](int32_t x, int32_t y) { return x >= 40 && x <= 440 && y >= 64 && y <= 96; };
    QPoint label(-1, -1);
    // Both loops stop as soon as label.x() is no longer -1, so the topmost coloured pixel outside
    // the band wins, and the leftmost one in its row.
    for (int32_t y = 0; y < TileSide && label.x() < 0; ++y)
        for (int32_t x = 0; x < TileSide && label.x() < 0; ++x)
            if (!nearTheLine(x, y) && picture->Picture().pixelColor(x, y) != QColor(Qt::black))
                label = QPoint(x, y);
    ASSERT_GE(label.x(), 0) << "no label beside the line";
    EXPECT_TRUE(hit(distance, viewer, label.x(), label.y(), grabbed));
    // A hit without a grabbed point means the body was taken, so a drag moves the whole distance
    // and not one end.
    EXPECT_EQ(grabbed, nullptr);
}

TEST_F(GrabbedMeasurements, ADistanceDraggedAtTwoHundredPercentMovesFiveHundredAndKeepsItsLength)
{
    TFORM_MAIN* viewer = open();
    // 200 / 512 is 0.390625, and the offset is 100000 times that, negative because the zoom
    // shrinks.
    change(1).ZoomOffset = -39062.5;   // 400 % - 200 % of the 512-pixel tile
    // Repainted before the background is copied, so that the copy shows the tile at the new zoom.
    viewer->RepaintTiles(0, true);
    auto* distance = add(AnnotationDistance, {{20, 20}, {80, 60}});
    TImage background;
    background.SetPicture(viewer->PAN_TEMP_1->Picture().copy());
    // The steps of drag() are written out because the positions and the length after the press are
    // the baseline for the move.
    distance->MoveBy(viewer, Slot, 1, 0, 0, 0, 0, nullptr);
    distance->StoreImagePositions(viewer, Slot, 1);
    distance->Paint(viewer, viewer->PAN_TEMP_1, &background);
    const int32_t x0 = distance->GetPoint(0)->imageX;
    const int32_t x1 = distance->GetPoint(1)->imageX;
    const int32_t y0 = distance->GetPoint(0)->imageY;
    const float before = distance->GetValue0();
    EXPECT_NEAR(before, length(60, 40), 0.01);

    distance->MoveBy(viewer, Slot, 1, 10, 0, 10, 0, nullptr);
    distance->StoreImagePositions(viewer, Slot, 1);
    distance->Paint(viewer, viewer->PAN_TEMP_1, &background);
    // 10 tile pixels at 200 % are 5 image pixels, which is 500 in hundredths.
    EXPECT_EQ(distance->GetPoint(0)->imageX - x0, 500);
    EXPECT_EQ(distance->GetPoint(1)->imageX - x1, 500);
    EXPECT_EQ(distance->GetPoint(0)->imageY, y0);
    // Both ends moved by the same amount, so the length has to be the same and not merely close.
    EXPECT_FLOAT_EQ(distance->GetValue0(), before);
}

TEST_F(GrabbedMeasurements, ADensityRegionDraggedShowsTheStatisticsOfItsNewBox)
{
    TFORM_MAIN* viewer = open();
    auto* density = add(AnnotationDensity, {{30, 40}, {70, 66}});
    drag(density, viewer, 20, 0);
    // 20 tile pixels are 5 image pixels at 400 %.
    EXPECT_EQ(density->GetPoint(0)->imageX / 100, 35);
    EXPECT_EQ(density->GetPoint(1)->imageX / 100, 75);
    // The expected box is taken from the annotation's own positions, so this only proves the
    // statistics. The two checks above prove that the box itself has moved.
    expectValues(density, expectedDensity(density));
    // Not the old box's values.
    const std::array<double, 4> old = file.ellipseStatistics(30, 40, 40, 26);
    // Guards against a pass by coincidence: if both boxes had the same average, stale values would
    // go unnoticed.
    EXPECT_GT(std::abs(density->GetValue3() - old[3]), 0.01);
}

// Adds the developer form to the fixture. The global AnnotationSimulator points at the member only
// while the fixture lives: it is set once the member is constructed and cleared before the member
// is destroyed.
class FormMeasurements : public GrabbedMeasurements
{
protected:
    FormMeasurements() { AnnotationSimulator = &simulator; }
    ~FormMeasurements() override { AnnotationSimulator = nullptr; }

    // Kind is the index in the form's type list, 3 for a distance and 4 for a density. The
    // coordinates are image pixels. The result still belongs to the frame's annotation list, so
    // callers must not delete it.
    QVAnnotationFloat* make(int32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        simulator.zcType->SetItemIndex(kind);
        simulator.P1X->SetText(std::to_string(x0));
        simulator.P1Y->SetText(std::to_string(y0));
        simulator.P2X->SetText(std::to_string(x1));
        simulator.P2Y->SetText(std::to_string(y1));
        simulator.btnCreate->Click();
        TAnnotationList& list = store.GetFrameData(Slot, 1, 0)->Annotations;
        // Null when nothing was created or when the newest annotation is of another type, so one
        // check by the caller covers both.
        return list.empty() ? nullptr : dynamic_cast<QVAnnotationFloat*>(list.back().get());
    }

    TAnnotationSimulator simulator{nullptr};
};

// Wraps the distance renderer to record the stored length handed to it, then forwards the call so
// that the tile is still drawn.
TEST_F(FormMeasurements, ADistanceMadeWithTheFormStoresAndShowsTheTypedLength)
{
    std::vector<float> shown;
    const AnnotationRenderers::Distance real = AnnotationRendererTable().DistanceMeasure;
    AnnotationRendererTable().DistanceMeasure =
        [&](BQVAnnotation* a, QObject* v, HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF s,
            COLORREF f, float first, float second, float zoom, int32_t u, bool live, float stored, bool suppress) {
            // Live drawing is left out, so only the values of resting annotations are recorded.
            if (!live)
                shown.push_back(stored);
            real(a, v, dc, x0, y0, x1, y1, s, f, first, second, zoom, u, live, stored, suppress);
        };
    TFORM_MAIN* viewer = open();
    viewer->Selected = true;
    QVAnnotationFloat* distance = make(3, 10, 20, 110, 80);
    ASSERT_NE(distance, nullptr);
    EXPECT_NEAR(distance->GetValue0(), length(100, 60), 0.01);
    // The typed positions stay exact.
    EXPECT_EQ(distance->GetPoint(0)->imageX, 1000);
    // The typed 80 is 8000 in hundredths, with no rounding through tile pixels.
    EXPECT_EQ(distance->GetPoint(1)->imageY, 8000);
    // The tile's repaint labels it with that value.
    ASSERT_FALSE(shown.empty());
    EXPECT_FLOAT_EQ(shown.back(), distance->GetValue0());
}

TEST_F(FormMeasurements, ADensityMadeWithTheFormShowsWhatOneDrawnOverTheSameBoxShows)
{
    TFORM_MAIN* viewer = open();
    viewer->Selected = true;
    QVAnnotationFloat* typed = make(4, 30, 40, 70, 66);
    ASSERT_NE(typed, nullptr);
    expectValues(typed, expectedDensity(typed));

    // Drawn with the mouse from tile (120, 160) to (280, 264).
    auto drawn = std::make_unique<QVAnnotationFloat>(AnnotationDensity);
    // These points are tile pixels: 120 / 4 = 30 and 160 / 4 = 40, the corner typed above.
    drawn->AddPoint(std::make_unique<QVAnnotationPoint>(120, 160));
    drawn->AddPoint(std::make_unique<QVAnnotationPoint>(280, 264));
    TImage background;
    background.SetPicture(viewer->PAN_TEMP_1->Picture().copy());
    drawn->Paint(viewer, viewer->PAN_TEMP_1, &background);
    EXPECT_EQ(drawn->GetPoint(0)->imageX / 100, 30);
    EXPECT_EQ(drawn->GetPoint(1)->imageY / 100, 66);
    // Both ways must agree to float precision, which is stricter than the 0.01 allowed against the
    // reference.
    EXPECT_FLOAT_EQ(drawn->GetValue0(), typed->GetValue0());
    EXPECT_FLOAT_EQ(drawn->GetValue1(), typed->GetValue1());
    EXPECT_FLOAT_EQ(drawn->GetValue2(), typed->GetValue2());
    EXPECT_FLOAT_EQ(drawn->GetValue3(), typed->GetValue3());
}

} // namespace
