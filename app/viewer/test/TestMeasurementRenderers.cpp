// The measurement renderers drawn into pictures: what a live draw measures
// (distance under zoom, non-square pixels and turns; area by the pixels inside;
// the angle of crossing, snapped and separate legs), where the shafts, arcs,
// markers and labels go, the density request and label lines, the legend
// numbers, and the label texts in German number format (in a child process).

#include "DrawingTestSupport.h"

#include "DevodirTestSupport.h"
#include "FrameDensity.h"
#include "MeasurementLegend.h"
#include "MeasurementSymbolsTestSupport.h"
#include "SettingsServerFile.h"
#include "StoredOrientation.h"
#include "TApplication.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

namespace {

using drawingtest::DrawingFixture;
using drawingtest::Grey;
using viewertest::ScopedGlobal;

// The same red in two forms, one for counting pixels in the picture and one for the draw
// functions. They must stay equal, or the counts find nothing.
const QColor MeasureRed(255, 0, 0);
constexpr COLORREF MeasureRedRef = RGB(255, 0, 0);

// Gives every test here image 1 with 512 x 512 pixels and square spacing of 0.5 mm, which tests
// then change through spacing(). The helpers pass coordinates straight to the draw functions, so a
// test can follow its numbers without any mouse input.
class Measurements : public DrawingFixture
{
protected:
    Measurements()
    {
        // A frame bitmap of the image's size, as the loader leaves it.
        BITMAPHANDLE* bitmap = store.GetLeadBitmap(Slot, 1, 0);
        bitmap->Width = 512;
        bitmap->Height = 512;
        store.GetFrameData(Slot, 1, 0);
        spacing(0.5f, 0.5f);
    }

    // rows is the vertical step and columns the horizontal one on an unturned image: with 0.5 and
    // 0.25, 100 pixels across are 25 mm and 100 pixels down are 50 mm. A zero in either makes a
    // distance count in pixels.
    void spacing(float rows, float columns)
    {
        change(1).RowSpacing = rows;
        change(1).ColumnSpacing = columns;
    }

    // A live distance at the zoom; the value it hands on.
    float liveDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float zoom)
    {
        restart();
        // A value no distance can have. If the draw hands nothing on, the test sees -1 and not the
        // result of an earlier draw.
        LastMeasurement[MeasuredDistance] = -1.0f;
        DrawDistanceAnnotation(&annotation, viewer.get(), dc.get(), x0, y0, x1, y1, MeasureRedRef, 0,
                               change(1).RowSpacing, change(1).ColumnSpacing, zoom, 0, true, 0.0f, false);
        return LastMeasurement[MeasuredDistance];
    }

    // An outline through the points, at input and screen positions alike.
    std::unique_ptr<QVAnnotationFloat> outline(const std::vector<POINT>& points)
    {
        auto area = std::make_unique<QVAnnotationFloat>(AnnotationArea);
        for (const POINT& p : points) {
            auto point = std::make_unique<QVAnnotationPoint>(p.x, p.y);
            // The input position and the screen position are set alike, so the same outline can be
            // passed both as the annotation and as the points to draw.
            point->screenX = p.x;
            point->screenY = p.y;
            area->AddPoint(std::move(point));
        }
        return area;
    }

    // Takes the two legs as four points, the first leg from 0 to 1 and the second from 2 to 3.
    // Coordinates of -1 for the second leg stand for one that is not placed yet. The -1 put into
    // LastMeasurement shows a draw that hands on no angle.
    float liveAngle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
    {
        restart();
        LastMeasurement[MeasuredAngle] = -1.0f;
        DrawAngleAnnotation(&annotation, viewer.get(), dc.get(), x0, y0, x1, y1, x2, y2, x3, y3, MeasureRedRef, 0, 0, true,
                            0.0f, true);
        return LastMeasurement[MeasuredAngle];
    }

    // Serves the area, angle and density functions too, despite its distance type; these tests
    // hand the coordinates and values over as arguments.
    QVAnnotationFloat annotation{AnnotationDistance};
    measurementtest::ShippedSymbols symbols;
    // The correction is off at the start of each test, and a test that needs it assigns
    // FixAsymPixelSpacing itself.
    ScopedGlobal<bool> fixAsym{FixAsymPixelSpacing, false};
    ScopedGlobal<double> asymThreshold{AsymPixelSpacing, 0.01};
};

// ---- distance ---------------------------------------------------------------------------------

struct DistanceCase {
    const char* name;
    float rows, columns, zoom;
    // correction goes into FixAsymPixelSpacing; turned rotates the image by 90 degrees before the
    // draw.
    bool correction, turned;
    int32_t x0, y0, x1, y1;
    float expected;
};

class DistanceCases : public Measurements, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(DistanceCases, MeasuresThePointsAsPlaced)
{
    const DistanceCase& c = GetParam();
    spacing(c.rows, c.columns);
    FixAsymPixelSpacing = c.correction;
    // After a quarter turn the image's columns run down the screen, so the horizontal and vertical
    // steps change places: the same line across reads 50 mm where it read 25.
    if (c.turned)
        PermuteOrientation(change(1).Orientation, OrientationOperation::TurnPlus90);
    EXPECT_NEAR(liveDistance(c.x0, c.y0, c.x1, c.y1, c.zoom), c.expected, 1e-4);
}

// Screen pixels are divided by the zoom and multiplied by the step along the line. Zoom200: 100 /
// 2 * 0.5 = 25. Fitted4096: 1024 / 0.4096 = 2500 pixels, 1250 mm. With the correction the column
// step holds in both directions, so the vertical line also gives 25. WithoutSpacingZoomed has legs
// of 300 and 400, so 500 / 2 = 250 pixels. A zoom of zero gives 0 and not a division by zero, and
// a single missing step counts as no spacing at all.
INSTANTIATE_TEST_SUITE_P(
    Distances, DistanceCases,
    ::testing::Values(DistanceCase{"Zoom200", 0.5f, 0.5f, 200.0f, false, false, 50, 80, 150, 80, 25.0f},
                      DistanceCase{"WideHorizontal", 0.5f, 0.25f, 100.0f, false, false, 50, 80, 150, 80, 25.0f},
                      DistanceCase{"WideVertical", 0.5f, 0.25f, 100.0f, false, false, 50, 20, 50, 120, 50.0f},
                      DistanceCase{"TurnedHorizontal", 0.5f, 0.25f, 100.0f, false, true, 50, 80, 150, 80, 50.0f},
                      DistanceCase{"TurnedVertical", 0.5f, 0.25f, 100.0f, false, true, 50, 20, 50, 120, 25.0f},
                      DistanceCase{"CorrectedHorizontal", 0.5f, 0.25f, 100.0f, true, false, 50, 80, 150, 80, 25.0f},
                      DistanceCase{"CorrectedVertical", 0.5f, 0.25f, 100.0f, true, false, 50, 20, 50, 120, 25.0f},
                      DistanceCase{"CorrectedTurned", 0.5f, 0.25f, 100.0f, true, true, 50, 20, 50, 120, 25.0f},
                      DistanceCase{"Fitted4096", 0.5f, 0.5f, 40.96f, false, false, 0, 0, 1024, 0, 1250.0f},
                      DistanceCase{"Coincident", 0.5f, 0.5f, 100.0f, false, false, 60, 60, 60, 60, 0.0f},
                      DistanceCase{"ZoomZero", 0.5f, 0.5f, 0.0f, false, false, 50, 80, 150, 80, 0.0f},
                      // Without spacing the image's own pixels, never a zero.
                      DistanceCase{"WithoutSpacingInImagePixels", 0.0f, 0.0f, 100.0f, false, false, 50, 80, 450, 80,
                                   400.0f},
                      DistanceCase{"WithoutSpacingZoomed", 0.0f, 0.0f, 200.0f, true, false, 50, 20, 350, 420, 250.0f},
                      DistanceCase{"WithOneSpacingOnlyInImagePixels", 0.0f, 0.5f, 100.0f, false, false, 50, 20, 50,
                                   120, 100.0f}),
    [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

TEST_F(Measurements, DistanceShaftsStandOutsideThePointsWithTheLabelBeyondTheFirst)
{
    ScopedGlobal<bool> noShadows(AnnotationShadow, false);
    // Not a live draw: the 40.0 passed in is the stored value for the label, and the points only
    // decide where things go.
    DrawDistanceAnnotation(&annotation, viewer.get(), dc.get(), 60, 100, 140, 100, MeasureRedRef, 0, 0.5f, 0.5f, 100.0f, 0,
                           false, 40.0f, false);
    const QImage& drawn = this->drawn();
    // The y of the end point moves by one pixel: the measured line itself is
    // not drawn, the shafts are 24 pixels (8W) long outside the points.
    EXPECT_EQ(count(drawn, MeasureRed, QRect(70, 95, 60, 12)), 0);
    // The shafts are looked for outside the points at x = 60 and x = 140, in 22 columns on either
    // side. The limit of 10 leaves room for pixels the label or the heads change.
    EXPECT_GT(count(drawn, MeasureRed, QRect(38, 95, 22, 12)), 10);
    EXPECT_GT(count(drawn, MeasureRed, QRect(141, 95, 22, 12)), 10);
    // The label stands left of the first shaft, nothing right of the second.
    EXPECT_GT(count(drawn, MeasureRed, QRect(0, 95, 36, 30)), 10);
    EXPECT_EQ(count(drawn, MeasureRed, QRect(166, 80, 34, 60)), 0);

    // Without arrow width: no shafts, the label beyond p0 along the line.
    ScopedGlobal<int32_t> noArrows(AnnoPfeilBreite, 0);
    // Starts a new picture. Without it the shafts of the first draw would still be counted below.
    restart();
    DrawDistanceAnnotation(&annotation, viewer.get(), dc.get(), 60, 100, 140, 100, MeasureRedRef, 0, 0.5f, 0.5f, 100.0f, 0,
                           false, 40.0f, false);
    const QImage& bare = this->drawn();
    EXPECT_EQ(count(bare, MeasureRed, QRect(60, 0, 140, 200)), 0);
    EXPECT_GT(count(bare, MeasureRed, QRect(0, 95, 60, 30)), 10);
}

// ---- area -------------------------------------------------------------------------------------

TEST_F(Measurements, AreaCountsThePixelsWhoseCentresTheOutlineEncloses)
{
    // 20 x 10 image pixels at 100 %: 200 pixels of 0.25 mm², the outline's
    // own area; the pixels it merely touches on its right and lower edge do
    // not count.
    auto rectangle = outline({{10, 20}, {30, 20}, {30, 30}, {10, 30}});
    // ComputePolygonArea is called here without a draw before it, so the test itself chooses the
    // current image and a tile as large as the image.
    viewer->CurrentImage = 1;
    tileSize(512, 512);
    // The outline is passed twice, once as the annotation and once as the points, because it
    // carries both kinds of position. 200 pixels of 0.5 x 0.5 mm make 50 mm².
    EXPECT_FLOAT_EQ(ComputePolygonArea(rectangle.get(), viewer.get(), rectangle.get()), 20 * 10 * 0.25f);
    // Non-square pixels count rows by columns, or the column step squared
    // under the correction.
    spacing(0.5f, 0.25f);
    // One pixel is now 0.5 * 0.25 = 0.125 mm², which makes 25 mm².
    EXPECT_FLOAT_EQ(ComputePolygonArea(rectangle.get(), viewer.get(), rectangle.get()), 20 * 10 * 0.125f);
    FixAsymPixelSpacing = true;
    // The correction takes 0.25 for both steps: 0.0625 mm² a pixel, 12.5 mm² in all.
    EXPECT_FLOAT_EQ(ComputePolygonArea(rectangle.get(), viewer.get(), rectangle.get()), 20 * 10 * 0.0625f);
    FixAsymPixelSpacing = false;
    // Beyond the image only the part on it counts; without spacing the
    // pixels themselves.
    auto edge = outline({{-10, -10}, {9, -10}, {9, 9}, {-10, 9}});
    spacing(1.0f, 1.0f);
    // The square runs from -10 to 9 in both directions. Only 0 to 9 lies on the image, so 9 x 9
    // pixels remain.
    EXPECT_FLOAT_EQ(ComputePolygonArea(edge.get(), viewer.get(), edge.get()), 81.0f);
    spacing(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(ComputePolygonArea(rectangle.get(), viewer.get(), rectangle.get()), 20 * 10);
    // A live draw hands it on.
    spacing(0.5f, 0.5f);
    // The value passed in is 0, so the 50 mm² found in LastMeasurement afterwards can only have
    // been measured by this draw.
    DrawAreaAnnotation(rectangle.get(), viewer.get(), dc.get(), rectangle.get(), MeasureRedRef, 0, true, 0.0f, false);
    EXPECT_FLOAT_EQ(LastMeasurement[MeasuredArea], 20 * 10 * 0.25f);
}

// The area of an outline by its corners (the shoelace formula).
double CornerArea(const std::vector<POINT>& points)
{
    // Each pair of neighbouring corners adds a signed cross product, and the sum is twice the
    // area: 80000 for the 200 x 200 square, halved to 40000.
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT& a = points[i];
        // The modulo joins the last corner to the first, so an open list is closed. Where the
        // first corner is repeated at the end, that extra pair is a point with itself and adds 0.
        const POINT& b = points[(i + 1) % points.size()];
        // Widened to double before multiplying, so the products cannot overflow the integer
        // coordinates.
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    // The sign depends on the direction in which the corners run; fabs makes both directions
    // equal.
    return std::fabs(twice) / 2;
}

TEST_F(Measurements, AreaOfSlantedAndLargeOutlinesIsTheirAreaByTheCorners)
{
    viewer->CurrentImage = 1;
    tileSize(512, 512);
    // With a step of 1 mm the measured area equals the pixel count and can be compared with
    // CornerArea directly.
    spacing(1.0f, 1.0f);
    struct Case {
        const char* name;
        std::vector<POINT> corners;
    };
    const std::vector<Case> cases = {
        // The demo's square of a hand's breadth; a counted outline made it
        // 2 % larger.
        {"Square", {{40, 40}, {240, 40}, {240, 240}, {40, 240}}},
        {"Triangle", {{50, 50}, {450, 120}, {180, 400}}},
        {"Concave", {{60, 60}, {400, 60}, {400, 400}, {230, 150}, {60, 400}}},
        {"ClosedByHand", {{100, 100}, {300, 130}, {260, 330}, {100, 100}}},
    };
    for (const Case& c : cases) {
        auto shape = outline(c.corners);
        const double expected = CornerArea(c.corners);
        // Within a pixel per row the outline crosses.
        EXPECT_NEAR(ComputePolygonArea(shape.get(), viewer.get(), shape.get()), expected, expected * 0.003)
            << c.name;
    }
    // A figure of eight counts both loops, as its fill shows them.
    auto eight = outline({{100, 100}, {300, 300}, {300, 100}, {100, 300}});
    // The sides cross at (200, 200) and leave two triangles of base 200 and height 100, 10000
    // each. The expected value is written out because CornerArea would give 0 here: the loops run
    // in opposite directions and cancel.
    EXPECT_NEAR(ComputePolygonArea(eight.get(), viewer.get(), eight.get()), 2 * 100 * 200 / 2.0, 200);
}

TEST_F(Measurements, AreaOutlineClosedByHandIsTheSameAndTheMarkerOnlyShowsWhileDrawing)
{
    ScopedGlobal<bool> noShadows(AnnotationShadow, false);
    auto open = outline({{40, 40}, {140, 50}, {120, 150}});
    // Repeats the first corner as its last point, as a user does who clicks the start again. The
    // finished picture must not differ by a single pixel.
    auto closed = outline({{40, 40}, {140, 50}, {120, 150}, {40, 40}});
    DrawAreaAnnotation(open.get(), viewer.get(), dc.get(), open.get(), MeasureRedRef, 0, false, 10.0f, true);
    // Held by value so that it remains the first picture after the restart and the second draw.
    const QImage first = drawn();
    restart();
    DrawAreaAnnotation(closed.get(), viewer.get(), dc.get(), closed.get(), MeasureRedRef, 0, false, 10.0f, true);
    EXPECT_EQ(first, drawn());

    // The red start marker of a live draw: 12 x 12 round the first point.
    restart();
    // Drawn in blue, so that any red in the picture comes from the start marker and not from the
    // outline or its label.
    DrawAreaAnnotation(open.get(), viewer.get(), dc.get(), open.get(), RGB(0, 0, 255), 0, true, 10.0f, false);
    const QImage live = drawn();
    restart();
    DrawAreaAnnotation(open.get(), viewer.get(), dc.get(), open.get(), RGB(0, 0, 255), 0, false, 10.0f, false);
    const QImage stored = drawn();
    // The marker covers 144 pixels; the limit of 40 allows for the parts the blue outline passes
    // over. The stored draw has no red anywhere.
    EXPECT_GT(count(live, MeasureRed, QRect(34, 34, 14, 14)), 40);
    EXPECT_EQ(count(stored, MeasureRed, stored.rect()), 0);
    EXPECT_EQ(count(live, MeasureRed, QRect(50, 50, 150, 150)), 0);
}

TEST_F(Measurements, InterpolatedOutlineBulgesOutsideItsPolygonThroughItsCorners)
{
    ScopedGlobal<bool> noShadows(AnnotationShadow, false);
    auto square = outline({{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    // Set before both draws, so the polygon and the curve differ in the interpolation alone.
    square->SetFromPresentationState(true);
    DrawAreaAnnotation(square.get(), viewer.get(), dc.get(), square.get(), MeasureRedRef, 0, false, 10.0f, true);
    const QImage polygon = drawn();
    square->SetInterpolated(true);
    restart();
    DrawAreaAnnotation(square.get(), viewer.get(), dc.get(), square.get(), MeasureRedRef, 0, false, 10.0f, true);
    const QImage curve = drawn();
    // The polygon's sides are straight; the curve leaves them between the
    // corners and meets them at the corners.
    EXPECT_EQ(polygon.pixelColor(100, 50), MeasureRed);
    EXPECT_NE(curve.pixelColor(100, 50), MeasureRed);
    EXPECT_GT(count(curve, MeasureRed, QRect(60, 30, 80, 19)), 10);
    // Three pixels each way round a corner leave room for the rounding of the curve.
    EXPECT_GT(count(curve, MeasureRed, QRect(49, 49, 3, 3)), 0);
    EXPECT_GT(count(curve, MeasureRed, QRect(149, 149, 3, 3)), 0);
    // A presentation-state outline has no label: nothing beside the corner.
    EXPECT_EQ(count(curve, MeasureRed, QRect(58, 58, 40, 12)), 0);
}

// ---- density ----------------------------------------------------------------------------------

// Requests the library receives; it reports fixed statistics.
std::vector<DensityRequest> SeenRequests;

// Takes the place of the library's P_GenerateLeadBitmap entry. A call without a request is
// answered with 0 and not recorded, so SeenRequests holds density requests alone.
int16_t recordDensity(HGLOBAL, pBITMAPHANDLE, tagCtrl* ctrl, tagCW*, tagFrameData*, VoiLutParam*, const char*,
                      std::string*, std::string*, DcmFileFormat**, DcmFileFormat**, ZvDecodedImage**, int32_t,
                      int32_t, DensityRequest* request)
{
    if (request == nullptr)
        return 0;
    // Copied before the statistics are filled in, so the record shows the request as the caller
    // made it.
    SeenRequests.push_back(*request);
    // The mean depends on the frame number: frame 0 gives 40, frame 1 would give 41. A request
    // sent to the wrong frame therefore shows in the value.
    request->Average = 40.0f + static_cast<float>(ctrl->Frame);
    request->Deviation = 2.5f;
    request->Minimum = -3;
    request->Maximum = 90;
    request->Counted = 4;
    return 0;
}

class DensityMeasurement : public Measurements
{
protected:
    DensityMeasurement()
    {
        // SeenRequests is shared by the whole program and would otherwise still hold the requests
        // of the previous test.
        SeenRequests.clear();
        world.entries.P_GenerateLeadBitmap = recordDensity;
    }

    // Draws one live region and returns the request that reached the library. The four parameters
    // are the box in hundredths of an image pixel; the fixed 10 and 50 are only its place on the
    // screen.
    DensityRequest requestOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        SeenRequests.clear();
        DrawDensityAnnotation(&annotation, viewer.get(), dc.get(), 10, 10, 50, 50, x0, y0, x1, y1, MeasureRedRef, 0, 0,
                              Slot, 1, true, 0, 0, 0, 0, false);
        // An expectation, because googletest's assertions that stop a test cannot stand in a
        // function that returns a value. The next line therefore has to cope with an empty list.
        EXPECT_EQ(SeenRequests.size(), 1u);
        return SeenRequests.empty() ? DensityRequest{} : SeenRequests.back();
    }
};

TEST_F(DensityMeasurement, RequestIsTheBoxInWholePixelsEitherWayAtLeastTwoWide)
{
    // 1234 and 1250 both fall into pixel 12, 5678 and 5699 both into pixel 56. The box would be
    // empty and is widened to 2 x 2.
    const DensityRequest one = requestOf(1234, 5678, 1250, 5699);
    EXPECT_EQ(one.Left, 12);
    EXPECT_EQ(one.Top, 56);
    EXPECT_EQ(one.Mode, 1);
    EXPECT_EQ(one.Width, 2);
    EXPECT_EQ(one.Height, 2);

    DensityRequest forward = requestOf(1000, 2000, 4000, 6000);
    DensityRequest backward = requestOf(4000, 6000, 1000, 2000);
    // The statistics are the library's answer and not part of the box. They are set to zero on
    // both sides so that the comparison below rests on the request.
    forward.Average = backward.Average = 0.0f;
    forward.Deviation = backward.Deviation = 0.0f;
    forward.Minimum = backward.Minimum = forward.Maximum = backward.Maximum = 0;
    // memcmp compares raw bytes, including any padding. The fixed size makes the build stop when a
    // field is added, so that the fields zeroed above are looked at again.
    static_assert(sizeof(DensityRequest) == 44);
    EXPECT_EQ(std::memcmp(&forward, &backward, sizeof(DensityRequest)), 0);
    EXPECT_EQ(forward.Width, 30);
    EXPECT_EQ(forward.Height, 40);

    // The live values in the order the dispatch stores them, frame 0's.
    EXPECT_FLOAT_EQ(LastMeasurement[MeasuredDensityMin], -3.0f);
    EXPECT_FLOAT_EQ(LastMeasurement[MeasuredDensityMax], 90.0f);
    EXPECT_FLOAT_EQ(LastMeasurement[MeasuredDensityDeviation], 2.5f);
    EXPECT_FLOAT_EQ(LastMeasurement[MeasuredDensityAverage], 40.0f);

    // Without the library nothing is measurable.
    world.entries.P_GenerateLeadBitmap = nullptr;
    DrawDensityAnnotation(&annotation, viewer.get(), dc.get(), 10, 10, 50, 50, 0, 0, 900, 900, MeasureRedRef, 0, 0, Slot, 1,
                          true, 0, 0, 0, 0, false);
    EXPECT_FLOAT_EQ(LastMeasurement[MeasuredDensityPixels], 0.0f);
}

TEST_F(DensityMeasurement, UnmeasurableValuesReadQuestionMarks)
{
    // The question marks follow from this flag. The values passed below are all 0, which would
    // otherwise be printed as numbers.
    annotation.SetMeasuredValues(false);
    EXPECT_EQ(DensityLabelLines(&annotation, *viewer, Slot, 1, 0, 0, 0, 0.0f),
              (std::array<TQVString, 4>{"Ø ?", "Ab.  ?", "Min  ?", "Max  ?"}));
}

// A mean of -2000 (a box of air below a CT's -1024, a padded region's
// neighbour) is a value like any other.
TEST_F(DensityMeasurement, AMeasuredMeanOfMinus2000IsShown)
{
    // A lambda without captures converts to the plain function pointer the entry needs, so this
    // one test can answer differently from recordDensity.
    world.entries.P_GenerateLeadBitmap = [](HGLOBAL, pBITMAPHANDLE, tagCtrl*, tagCW*, tagFrameData*, VoiLutParam*,
                                            const char*, std::string*, std::string*, DcmFileFormat**, DcmFileFormat**,
                                            ZvDecodedImage**, int32_t, int32_t, DensityRequest* request) -> int16_t {
        request->Average = -2000.0f;
        request->Deviation = 0.0f;
        request->Minimum = request->Maximum = -2000;
        request->Counted = 4;
        return 0;
    };
    auto region = std::make_unique<QVAnnotationFloat>(AnnotationDensity);
    region->AddPoint(std::make_unique<QVAnnotationPoint>(20, 20));
    region->AddPoint(std::make_unique<QVAnnotationPoint>(60, 60));
    // A live draw through the annotation itself, which stores the measured values and the flag
    // that the next lines read back.
    region->Draw(viewer.get(), dc.get(), true, false);
    EXPECT_TRUE(region->HasMeasuredValues());
    // The numbers have a decimal point here because this test does not run under the German
    // locale.
    EXPECT_EQ(DensityLabelLines(region.get(), *viewer, Slot, 1, region->GetValue0(), region->GetValue1(),
                                region->GetValue2(), region->GetValue3()),
              (std::array<TQVString, 4>{"Ø  -2000.00", "Ab.  0.00", "Min  -2000.00", "Max  -2000.00"}));
}

TEST_F(DensityMeasurement, LinesSwitchedOffKeepTheirPlace)
{
    ScopedGlobal<bool> noDeviation(ShowDeviationDensity, false);
    ScopedGlobal<bool> noMinimum(ShowMinDensity, false);
    // Index 0 is the mean, 1 the deviation, 2 the minimum, 3 the maximum. A line switched off
    // becomes an empty text, so the others keep their index and with it their height in the
    // picture.
    const std::array<TQVString, 4> lines = DensityLabelLines(&annotation, *viewer, Slot, 1, 1, 2, 3, -2000.0f);
    EXPECT_TRUE(lines[1].empty());
    EXPECT_TRUE(lines[2].empty());
    EXPECT_FALSE(lines[0].empty());
    EXPECT_FALSE(lines[3].empty());

    // Drawn: text in line 1 and line 4 (three steps lower), none between.
    ScopedGlobal<bool> noShadows(AnnotationShadow, false);
    // A larger picture, so that four lines below (50, 50) find room.
    restart(300, 300);
    DrawDensityAnnotation(&annotation, viewer.get(), dc.get(), 10, 10, 50, 50, 0, 0, 0, 0, MeasureRedRef, 0, 0, Slot, 1,
                          false, 0, 0, 0, -2000.0f, false);
    const QImage& drawn = this->drawn();
    // The font the label is made with, so that step is the real distance between two lines and the
    // rectangles below meet the right ones.
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(&annotation, *viewer, dc.get());
    const int32_t step = viewer->TextHeightInFont(lines[3], font.get());
    // With a step close to zero the rectangles would be nearly empty and the check for no text
    // between the lines would pass without proving anything.
    ASSERT_GT(step, 5);
    EXPECT_GT(count(drawn, MeasureRed, QRect(50, 50, 100, step)), 5);
    EXPECT_EQ(count(drawn, MeasureRed, QRect(50, 50 + step, 100, 2 * step)), 0);
    // The fourth line starts three steps below the first even though the two between them are
    // empty.
    EXPECT_GT(count(drawn, MeasureRed, QRect(50, 50 + 3 * step, 100, step)), 5);

    // In legend mode the number stays in line 2.
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    // The number comes from the annotation's place in the frame's list, so a listed one is needed;
    // the fixture's own annotation is in no list. The raw pointer stays valid because the list
    // keeps the object.
    store.GetFrameData(Slot, 1, 0)->Annotations.push_back(std::make_unique<QVAnnotationFloat>(AnnotationDensity));
    BQVAnnotation* listed = store.GetFrameData(Slot, 1, 0)->Annotations.back().get();
    // The number appears at index 1 although the deviation, which normally stands there, is
    // switched off.
    EXPECT_EQ(DensityLabelLines(listed, *viewer, Slot, 1, 1, 2, 3, 4),
              (std::array<TQVString, 4>{"", "1", "", ""}));
}

TEST_F(DensityMeasurement, LiveValuesReachTheAnnotationThroughTheDispatchTheLabelShowsTheStoredOnes)
{
    auto region = std::make_unique<QVAnnotationFloat>(AnnotationDensity);
    region->AddPoint(std::make_unique<QVAnnotationPoint>(20, 20));
    region->AddPoint(std::make_unique<QVAnnotationPoint>(60, 60));
    // A stored mean other than the measured one, so that the 40 read back below proves that the
    // draw replaced it.
    region->SetValue3(7.0f);
    region->Draw(viewer.get(), dc.get(), true, false);
    // The slots are minimum, maximum, deviation and mean, the order in which the legend and
    // DensityLabelLines take them too.
    EXPECT_FLOAT_EQ(region->GetValue0(), -3.0f);
    EXPECT_FLOAT_EQ(region->GetValue1(), 90.0f);
    EXPECT_FLOAT_EQ(region->GetValue2(), 2.5f);
    EXPECT_FLOAT_EQ(region->GetValue3(), 40.0f);
}

// ---- angle ------------------------------------------------------------------------------------

TEST_F(Measurements, AngleOfTheFirstLegAloneIsTheLegWithoutArcOrLabel)
{
    // The second leg's coordinates of -1 mean it has not been placed, and the angle handed on is
    // 0.
    EXPECT_FLOAT_EQ(liveAngle(20, 100, 180, 100, -1, -1, -1, -1), 0.0f);
    const QImage& leg = drawn();
    EXPECT_GT(count(leg, MeasureRed, QRect(30, 99, 140, 3)), 130);
    // All red in the picture lies in the three rows of the leg, which rules out an arc or a label
    // anywhere else.
    EXPECT_EQ(count(leg, MeasureRed, leg.rect()), count(leg, MeasureRed, QRect(20, 99, 161, 3)));
}

TEST_F(Measurements, AngleOfCrossingLegsHasHeadsAtTheirEndsAndTheArcAtTheCrossing)
{
    // The diagonals of a 100 x 100 square: they cross at (50, 50) at right angles.
    EXPECT_NEAR(liveAngle(0, 0, 100, 100, 100, 0, 0, 100), 90.0f, 1e-4);
    const QImage& x = drawn();
    // Heads (3 wide, 6 long at pen width 1) at the ends (100, 100) and
    // (0, 100), none at the starts.
    const int32_t start = count(x, MeasureRed, QRect(0, 0, 7, 7));
    // The corner at the first leg's start holds the bare line and serves as the measure. What the
    // end corners have beyond it must come from the heads.
    EXPECT_GT(count(x, MeasureRed, QRect(94, 94, 7, 7)), start + 3);
    EXPECT_GT(count(x, MeasureRed, QRect(0, 94, 7, 7)), start + 3);
    // The arc of radius 9 below the crossing at (50, 50), between the legs.
    EXPECT_GT(count(x, MeasureRed, QRect(46, 57, 9, 4)), 2);
    // No arc above the crossing: it spans the sector towards the two ends and not the opposite
    // one.
    EXPECT_EQ(count(x, MeasureRed, QRect(46, 40, 9, 4)), 0);
}

TEST_F(Measurements, AngleOfLegsThatDoNotMeetIsTakenAtTheirIntersection)
{
    // An L without touching: intersection (120, 50).
    EXPECT_NEAR(liveAngle(20, 50, 100, 50, 120, 70, 120, 150), 90.0f, 1e-4);
    const QImage& l = drawn();
    // Construction lines of 30 pixels towards each leg, and the arc.
    EXPECT_EQ(count(l, MeasureRed, QRect(101, 50, 19, 1)), 19);
    // The gaps between the leg ends and the intersection at (120, 50) are 19 pixels each and are
    // filled completely, one pixel wide.
    EXPECT_EQ(count(l, MeasureRed, QRect(120, 51, 1, 19)), 19);
    // Three rows are searched but only 29 pixels found in 29 columns, so the leg is one pixel
    // thick here.
    EXPECT_EQ(count(l, MeasureRed, QRect(60, 49, 29, 3)), 29);
    EXPECT_GT(count(l, MeasureRed, QRect(108, 56, 6, 6)), 0);

    // Parallel and collinear legs: 0, no arc.
    EXPECT_FLOAT_EQ(liveAngle(20, 50, 100, 50, 20, 80, 100, 80), 0.0f);
    EXPECT_FLOAT_EQ(liveAngle(20, 50, 60, 50, 120, 50, 160, 50), 0.0f);
}

TEST_F(Measurements, AngleSnapsASecondLegStartingWithinTenPixels)
{
    // Vertex at (100, 100) between (20, 100) and (100, 20): 90 exactly.
    EXPECT_FLOAT_EQ(liveAngle(20, 100, 100, 100, 109, 109, 100, 20), 90.0f);
    // Ten pixels off on both axes no longer snaps. The leg from (110, 110) to (100, 20) is then
    // taken as placed and is not at a right angle to the first.
    EXPECT_NE(liveAngle(20, 100, 100, 100, 110, 110, 100, 20), 90.0f);
    // The exact L of two 100-pixel legs.
    EXPECT_FLOAT_EQ(liveAngle(0, 0, 100, 0, 100, 0, 100, 100), 90.0f);
}

TEST_F(Measurements, AngleLabelStandsAtTheFirstPointPlusEight)
{
    ScopedGlobal<bool> noShadows(AnnotationShadow, false);
    restart();
    // The first point is (40, 30), so the label starts at (48, 38). The 90.0 is the stored value,
    // as the draw is not live.
    DrawAngleAnnotation(&annotation, viewer.get(), dc.get(), 40, 30, 160, 150, 160, 30, 40, 150, MeasureRedRef, 0, 0, false,
                        90.0f, false);
    const QImage& drawn = this->drawn();
    const QRect beside(48, 38, 40, 6);
    EXPECT_GT(count(drawn, MeasureRed, beside) - count(drawn, MeasureRed, QRect(48, 38, 40, 0)), 0);
    EXPECT_EQ(count(drawn, MeasureRed, QRect(20, 10, 20, 20)), 0);
}

TEST(MeasurementGeometry, HelpersOfTheAngle)
{
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {100, 100}, {100, 0}, {-100, 100}));
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {0, 5}, {10, 0}));
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {40, 0}, {50, -10}, {0, 20}));
    // Both candidates are 5 away from the origin; on a tie the second is returned. In the next
    // line (3, 5) is farther and wins.
    EXPECT_EQ(FarthestPoint({0, 0}, {3, 4}, {0, 5}), (POINT{0, 5}));
    EXPECT_EQ(FarthestPoint({0, 0}, {3, 5}, {0, 5}), (POINT{3, 5}));
    // Angles start at the right and grow clockwise on the screen, because y runs downwards: lower
    // right is 45, lower left 135. Upper left gives 225 and not -135, so callers get no negative
    // angle there.
    EXPECT_NEAR(LineAngleDegrees({50, 50}, {100, 100}), 45.0f, 1e-4);
    EXPECT_NEAR(LineAngleDegrees({50, 50}, {0, 100}), 135.0f, 1e-4);
    EXPECT_NEAR(LineAngleDegrees({50, 50}, {0, 0}), 225.0f, 1e-4);
    EXPECT_TRUE(ArcStartsAtFirstRay({50, 50}, {100, 100}, {0, 100}, 0.0f, 0.0f));
    // This line and the next have the same points and differ only in the two angles, so it is
    // their order that decides.
    EXPECT_TRUE(ArcStartsAtFirstRay({0, 0}, {10, 5}, {10, 20}, 1.0f, 2.0f));
    EXPECT_FALSE(ArcStartsAtFirstRay({0, 0}, {10, 5}, {10, 20}, 2.0f, 1.0f));
}

// ---- legend numbers ----------------------------------------------------------------------------

TEST_F(Measurements, LegendNumbersCountMeasurementsOnlyAndMatchTheLegend)
{
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    // The labels look up their number in this list of the frame, so the annotations must be in it
    // and not merely exist.
    auto& list = store.GetFrameData(Slot, 1, 0)->Annotations;
    list.push_back(std::make_unique<QVAnnotationFloat>(AnnotationDistance));
    // A line between the two measurements: it takes up a place in the list but no number, so the
    // area at index 2 is labelled "2".
    list.push_back(std::make_unique<QVAnnotationPointList>(AnnotationLine));
    list.push_back(std::make_unique<QVAnnotationFloat>(AnnotationArea));
    // In legend mode the label is the bare number; the 12.0 passed in does not appear.
    EXPECT_EQ(DistanceLabel(list[0].get(), *viewer, 12.0f), "1");
    EXPECT_EQ(AreaLabel(list[2].get(), *viewer, 12.0f), "2");
    const std::vector<LegendLine> legend = MeasurementLegendLines(list, "HU", LengthCalibration::Millimetres);
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[1].Result, list[2].get());
    EXPECT_EQ(legend[1].Text.substr(0, 3), "2: ");
    // The distance annotation is passed to the angle's label function on purpose: the number
    // follows from the place in the list, whichever function asks.
    EXPECT_EQ(AngleLabel(list[0].get(), *viewer, 12.0f), "1");
}

// ---- German labels --------------------------------------------------------------------------

constexpr const char* GermanChildVariable = "DEVODIR_MEASURE_LOCALE_CHILD";

// Skips unless the parent test has set the variable for this process, since an ordinary run has no
// German separators. The DISABLED_ prefix keeps its test out of that run as well.
class GermanMeasurementLabels : public Measurements
{
protected:
    void SetUp() override
    {
        if (std::getenv(GermanChildVariable) == nullptr)
            GTEST_SKIP() << "runs as the child of MeasurementLabelLocale.German";
        ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    }
};

TEST_F(GermanMeasurementLabels, DISABLED_DistanceAreaAngleAndDensity)
{
    // 100 screen pixels at 200 % are 50 image pixels of 0.5 mm. The next line labels the measured
    // value itself, which joins measuring and formatting.
    EXPECT_NEAR(liveDistance(50, 80, 150, 80, 200.0f), 25.0f, 1e-5);
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, LastMeasurement[MeasuredDistance]), "25,00 mm");
    change(1).SpacingFromImager = true;
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, 25.0f), "25,00 mm'");
    // A distance of 0 reads as question marks but keeps its unit and mark. An area of 0, further
    // down, is printed as 0,00.
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, 0.0f), "??? mm'");
    change(1).SpacingFromImager = false;
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, 1234.5f), "1.234,50 mm");
    EXPECT_EQ(AreaLabel(&annotation, *viewer, 99.99f), "99,99 mm²");
    // The label changes to cm² at 100 itself, whereas the legend's test keeps exactly 100 in mm².
    EXPECT_EQ(AreaLabel(&annotation, *viewer, 100.0f), "1,00 cm²");
    EXPECT_EQ(AreaLabel(&annotation, *viewer, 0.0f), "0,00 mm²");
    // An area from the detector's spacing is marked as its lengths are.
    change(1).SpacingFromImager = true;
    EXPECT_EQ(AreaLabel(&annotation, *viewer, 50.0f), "50,00 mm²'");
    EXPECT_EQ(AreaLabel(&annotation, *viewer, 250.0f), "2,50 cm²'");
    change(1).SpacingFromImager = false;
    // Without spacing the pixels are given and named.
    spacing(0.0f, 0.0f);
    // Pixels are printed without decimals, and 1600 of them stay px² though an area in millimetres
    // would have changed its unit long before.
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, 400.0f), "400 px");
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, 0.0f), "??? px");
    EXPECT_EQ(AreaLabel(&annotation, *viewer, 1600.0f), "1.600 px²");
    spacing(0.5f, 0.5f);
    EXPECT_EQ(AngleLabel(&annotation, *viewer, 90.0f), "90,00°");
    // The arguments come as minimum, maximum, deviation, mean; the lines as mean, deviation,
    // minimum, maximum. No unit follows, as the fixture gives none.
    EXPECT_EQ(DensityLabelLines(&annotation, *viewer, Slot, 1, -3.0f, 90.0f, 2.5f, 40.25f),
              (std::array<TQVString, 4>{"Ø  40,25", "Ab.  2,50", "Min  -3,00", "Max  90,00"}));
    // Symbols as the settings reader leaves them: one blank appended.
    devodirtest::writeFile(config.file("RAZUzoruv.ini"), "[Misc]\r\nLengthSymbol=L\r\nAngleSymbol=W\r\n");
    ClientSettingsCalls calls;
    calls.AddBrowserPage = [](const TQVString&, const TQVString&) {};
    calls.SetCurrentUser = [](int32_t) {};
    // Comes last because it replaces the global symbols: the expectations above rest on the
    // shipped ones.
    ReadClientSettingsFile(calls);
    EXPECT_EQ(DistanceLabel(&annotation, *viewer, 25.0f), "L 25,00 mm");
    EXPECT_EQ(AngleLabel(&annotation, *viewer, 45.0f), "W 45,00°");
}

TEST(MeasurementLabelLocale, German)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    // The filter names the fixture's suite only, so the child does not run this test again and
    // start a further child.
    const int status = devodirtest::RunTestsInChild(
        "GermanMeasurementLabels.*",
        {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", std::string(GermanChildVariable) + "=1"}, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    // The exit status is also 0 when the filter matches nothing or the test is skipped. The text
    // "1 test" proves that the one German test ran and passed; a second test in the fixture would
    // need a new count here.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
