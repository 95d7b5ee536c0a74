// The measurements on real files against values the test works out itself
// from what DCMTK reads: python3-pydicom's CT_small (128 x 128) in a 512-pixel
// tile at fit zoom (400 %) and at 250 %, a generated 2500 x 2000 slice fitted
// into 1024 pixels, and a generated two-frame image. Points are placed on
// whole image pixels and converted by the test.

#include "BitmapsTestSupport.h"
#include "DragTestSupport.h"
#include "GrabTestSupport.h"

#include "AnnotationRenderers.h"
#include "DevodirTestSupport.h"
#include "FormatFloat.h"
#include "StoredOrientation.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

using grabtest::CtSmallValues;

// Checks the distance, angle, area and density measurements by drawing an annotation once and
// comparing the values it then holds with values worked out from the file. open() puts the file
// into Slot and makes the viewer; measure() places tile points, converts them to image positions
// and draws, so zoom and current frame have to be set between the two calls. The scoped members
// replace drawing globals for the length of a test. The screenshots come from child processes,
// started by the last test, which then inspects their pictures.
class MeasurementsOnCtSmall : public dragtest::RealImageDrag
{
protected:
    MeasurementsOnCtSmall() : RealImageDrag(viewertest::FixtureContext::Own) {}

    TFORM_MAIN* open(const std::string& path)
    {
        readFile(path);
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        TFORM_MAIN* viewer = makeViewer();
        viewer->CurrentImage = 1;
        return viewer;
    }

    static std::string ctSmall() { return devodirtest::pydicomFile("CT_small.dcm").string(); }

    // A measurement through tile points, drawn live through the dispatch.
    template <size_t N>
    QVAnnotationFloat* measure(TFORM_MAIN* viewer, int32_t type, const std::array<POINT, N>& points)
    {
        auto annotation = std::make_unique<QVAnnotationFloat>(type);
        for (const POINT& p : points)
            annotation->AddPoint(std::make_unique<QVAnnotationPoint>(p.x, p.y));
        // Kept because the move below empties the unique_ptr. The frame's annotation list owns the
        // object from then on.
        QVAnnotationFloat* raw = annotation.get();
        store.GetFrameData(Slot, 1, change(1).CurrentFrame.load())->Annotations.push_back(std::move(annotation));
        // The conversion of the tile points depends on the zoom in force at this moment. It comes
        // before the draw, which works out the values that the tests read.
        raw->StoreImagePositions(viewer, Slot, 1);
        QImage picture(viewer->PAN_TEMP_1->width(), viewer->PAN_TEMP_1->height(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        DeviceContext dc(&picture);
        raw->Draw(viewer, &dc, true, false);
        return raw;
    }

    // Zoom in percent of the tile's image as the viewer shows it.
    void zoomTo(double percent)
    {
        // ZoomOffset is a distance from the fit zoom. With a fit of 400 and a tile of 512, asking
        // for 250 gives (250 - 400) * 100000 / 512 = -29296.875; asking for the fit itself gives
        // 0.
        const double fit = change(1).FitPercent;
        change(1).ZoomOffset = (percent - fit) * 100000.0 / TileSide;
    }

    static ColorSet measurementColours()
    {
        // Starts from the screen colours, so entries other than 3, 4 and 8 keep their values.
        // Entry 4 has red in its lowest byte: 0xAD, 0xFF, 0x2F is the (173, 255, 47) that the
        // screenshot test counts.
        ColorSet set = ScreenColorSet;
        set[3] = 0xD7FF;
        set[4] = 0x2FFFAD;
        set[8] = 0;
        return set;
    }

    AnnotationRenderers saved{AnnotationRendererTable()};
    ScopedGlobal<ColorSet> screenColours{ScreenColorSet, measurementColours()};
    ScopedGlobal<ColorSet> activeColours{ActiveColorSet, measurementColours()};
    ScopedGlobal<bool> legend{AnnoLegend, false};
    ScopedGlobal<decltype(LastMeasurement)> last{LastMeasurement, decltype(LastMeasurement){}};
};

TEST_F(MeasurementsOnCtSmall, DistanceIsTheSpacingWeightedLengthAtFitAndAtTwoHundredFifty)
{
    const CtSmallValues facts = CtSmallValues::read(ctSmall());
    TFORM_MAIN* viewer = open(ctSmall());
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = false;
    // 512 tile pixels over 128 columns. The tile points below are chosen for this zoom, so another
    // value ends the test.
    ASSERT_DOUBLE_EQ(change(1).FitPercent, 400.0);
    const double expected = std::hypot(100 * facts.columnSpacing, 60 * facts.rowSpacing);
    // 100 columns and 60 rows apart: 400 and 240 tile pixels at 400 %.
    QVAnnotationFloat* fit = measure<2>(viewer, AnnotationDistance, {POINT{40, 80}, POINT{440, 320}});
    EXPECT_NEAR(fit->GetValue0(), expected, 0.01);
    // Formats the measured value rather than the expected one, so a difference inside the
    // tolerance above cannot fail the text comparison.
    EXPECT_EQ(DistanceLabel(fit, *viewer, fit->GetValue0()), FormatFloat("#,##0.00", fit->GetValue0()) + " mm");
    // At 250 %: 250 and 150 tile pixels.
    zoomTo(250.0);
    // Only the differences matter: 250 / 2.5 = 100 columns and 150 / 2.5 = 60 rows as before, so
    // the length must not change.
    QVAnnotationFloat* zoomed = measure<2>(viewer, AnnotationDistance, {POINT{100, 100}, POINT{350, 250}});
    EXPECT_NEAR(zoomed->GetValue0(), expected, 0.01);
}

TEST_F(MeasurementsOnCtSmall, DistanceOnALargeImageFittedAtAFractionalZoom)
{
    const std::string path = folder.file("large.dcm");
    seriestest::WriteCtSlice(path, 1, 2000, 2500);
    const CtSmallValues facts = CtSmallValues::read(path);
    ASSERT_GT(facts.columnSpacing, 0.0);
    TFORM_MAIN* viewer = open(path);
    // The panel is enlarged before the fit, and measure() takes the size of its drawing surface
    // from the panel.
    viewer->PAN_TEMP_1->resize(1024, 1024);
    viewer->FitImageToTile(Slot, 1, 1024, 1024);
    ASSERT_NEAR(change(1).FitPercent, 40.96, 1e-9);
    // The tile's width is the image's 2500 columns.
    QVAnnotationFloat* across = measure<2>(viewer, AnnotationDistance, {POINT{0, 500}, POINT{1024, 500}});
    EXPECT_NEAR(across->GetValue0(), 2500 * facts.columnSpacing, 0.01);
}

TEST_F(MeasurementsOnCtSmall, AngleIsTheAngleBetweenTheLegsDirections)
{
    TFORM_MAIN* viewer = open(ctSmall());
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = false;
    // Leg 1 along the rows; leg 2 crossing it at about 30, 45, 90 and 135
    // degrees; whole image pixels (4 tile pixels each).
    struct Legs {
        POINT p0, p1, p2, p3;
    };
    const std::vector<Legs> cases{
        {{40, 200}, {480, 200}, {120, 320}, {328, 80}},   // 52 x -60 pixels: about 49
        {{40, 200}, {480, 200}, {100, 100}, {380, 380}},  // 45
        {{40, 200}, {480, 200}, {240, 40}, {240, 440}},   // 90
        {{40, 200}, {480, 200}, {400, 80}, {160, 320}},   // 135
        {{40, 200}, {480, 200}, {80, 320}, {360, 160}},   // 70 x -40 pixels: about 30
    };
    auto direction = [](POINT a, POINT b) { return std::atan2(double(b.y - a.y), double(b.x - a.x)); };
    for (const Legs& c : cases) {
        // In the first case leg 1 points at 0 degrees and leg 2 runs by (208, -240), about -49.1
        // degrees, so 49.1 is expected. The difference of two atan2 results can exceed 180, hence
        // the fold.
        double expected = std::fabs(direction(c.p0, c.p1) - direction(c.p2, c.p3)) * 180.0 / M_PI;
        if (expected > 180.0)
            expected = 360.0 - expected;
        QVAnnotationFloat* angle = measure<4>(viewer, AnnotationAngle, {c.p0, c.p1, c.p2, c.p3});
        EXPECT_NEAR(angle->GetValue0(), expected, 0.1) << c.p2.x << "," << c.p2.y;
    }
    // A snapped vertex: exactly the angle at p1.
    QVAnnotationFloat* vertex =
        measure<4>(viewer, AnnotationAngle, {POINT{40, 400}, POINT{240, 400}, POINT{244, 404}, POINT{400, 120}});
    // The third point lies 4 tile pixels, one image pixel, from the second in x and in y and
    // counts as the same vertex. Both directions are therefore taken from (240, 400): a is 180
    // degrees, b about -60.3.
    const double a = std::atan2(400.0 - 400.0, 40.0 - 240.0);
    const double b = std::atan2(120.0 - 400.0, 400.0 - 240.0);
    // Here the fold is needed: 180 + 60.3 = 240.3, and 360 - 240.3 = 119.7.
    double between = std::fabs(a - b) * 180.0 / M_PI;
    if (between > 180.0)
        between = 360.0 - between;
    // Much tighter than the 0.1 above, because a leg really starting at (244, 404) would be off by
    // about one degree.
    EXPECT_NEAR(vertex->GetValue0(), between, 1e-3);
}

TEST_F(MeasurementsOnCtSmall, AreaOfARectangleAndOfARightTriangle)
{
    const CtSmallValues facts = CtSmallValues::read(ctSmall());
    TFORM_MAIN* viewer = open(ctSmall());
    const double pixel = facts.rowSpacing * facts.columnSpacing;
    // Image pixels (10, 20) to (40, 35).
    QVAnnotationFloat* rectangle = measure<4>(
        viewer, AnnotationArea, {POINT{40, 80}, POINT{160, 80}, POINT{160, 140}, POINT{40, 140}});
    // 120 x 60 tile pixels are 30 columns by 15 rows. The area is that of exactly 450 pixels, not
    // of 31 x 16 with both edges included.
    EXPECT_FLOAT_EQ(rectangle->GetValue0(), static_cast<float>(30 * 15 * pixel));
    // Legs of 60 and 40 pixels: the geometric area, give or take a few of
    // the pixels its slanted side cuts.
    QVAnnotationFloat* triangle =
        measure<3>(viewer, AnnotationArea, {POINT{40, 200}, POINT{280, 200}, POINT{40, 360}});
    const double geometric = 60.0 * 40.0 / 2.0;
    EXPECT_NEAR(triangle->GetValue0(), geometric * pixel, 10.0 * pixel);
}

TEST_F(MeasurementsOnCtSmall, DensityIsTheEllipsesModalityStatisticsAndLeavesTheShownFrameAlone)
{
    const CtSmallValues facts = CtSmallValues::read(ctSmall());
    ASSERT_EQ(facts.values.size(), size_t(facts.columns) * facts.rows);
    TFORM_MAIN* viewer = open(ctSmall());
    const std::vector<uint8_t> shown = store.GetLeadBitmap(Slot, 1, 0)->Data;
    // Image pixels (30, 40) to (70, 64) at 400 %.
    QVAnnotationFloat* region =
        measure<2>(viewer, AnnotationDensity, {POINT{120, 160}, POINT{280, 256}});
    // Minimum, maximum, deviation, average.
    const std::array<double, 4> s = facts.ellipseStatistics(30, 40, 40, 24);
    // The four results use the same indices as the array: 0 minimum, 1 maximum, 2 deviation, 3
    // average. The region is (280 - 120) / 4 = 40 pixels wide and (256 - 160) / 4 = 24 high.
    EXPECT_NEAR(region->GetValue3(), s[3], 0.01);
    EXPECT_NEAR(region->GetValue2(), s[2], 0.01);
    EXPECT_NEAR(region->GetValue0(), std::round(s[0]), 0.01);
    EXPECT_NEAR(region->GetValue1(), std::round(s[1]), 0.01);
    EXPECT_EQ(store.GetLeadBitmap(Slot, 1, 0)->Data, shown);

    // Turned by a quarter, the same image pixels give the same values.
    PermuteOrientation(change(1).Orientation, OrientationOperation::TurnPlus90);
    form->ApplyStoredOrientation(Slot, 1, 0);
    auto again = std::make_unique<QVAnnotationFloat>(AnnotationDensity);
    again->AddPoint(std::make_unique<QVAnnotationPoint>(10, 10));
    again->AddPoint(std::make_unique<QVAnnotationPoint>(60, 60));
    for (int32_t i = 0; i < 2; ++i) {
        // Sets the image positions directly, in place of StoreImagePositions, which would derive
        // them from the tile points (10, 10) and (60, 60). Those points are fillers: the values
        // must come from the same image pixels as before.
        again->GetPoint(i)->imageX = region->GetPoint(i)->imageX;
        again->GetPoint(i)->imageY = region->GetPoint(i)->imageY;
    }
    QImage picture(TileSide, TileSide, QImage::Format_RGB32);
    DeviceContext dc(&picture);
    again->Draw(viewer, &dc, true, false);
    EXPECT_FLOAT_EQ(again->GetValue3(), region->GetValue3());
    EXPECT_FLOAT_EQ(again->GetValue2(), region->GetValue2());
    EXPECT_FLOAT_EQ(again->GetValue0(), region->GetValue0());
    EXPECT_FLOAT_EQ(again->GetValue1(), region->GetValue1());
}

TEST_F(MeasurementsOnCtSmall, DensityOfTheSecondFrameOfATwoFrameImage)
{
    // Two 64 x 64 frames of 8-bit values, frame 2 the brighter.
    const int32_t side = 64;
    std::vector<std::vector<uint8_t>> frames(2);
    for (int32_t i = 0; i < side * side; ++i) {
        // The first frame holds 0 to 6 and the second 100 to 200, since (i * 13) % 101 runs from 0
        // to 100. The ranges do not meet, so values taken from the wrong frame cannot pass.
        frames[0].push_back(static_cast<uint8_t>(i % 7));
        frames[1].push_back(static_cast<uint8_t>(100 + (i * 13) % 101));
    }
    const std::string path = bitmapstest::writeFrames(folder, "frames.dcm", side, side, frames, "OT");
    TFORM_MAIN* viewer = open(path);
    ASSERT_EQ(change(1).FrameCount, 2);
    // Frames count from 0 here, so 1 is the second. It is set before measure(), which adds the
    // region to the current frame's list.
    change(1).CurrentFrame = 1;
    const CtSmallValues second{side, side, 0.0, 0.0, std::vector<double>(frames[1].begin(), frames[1].end())};
    // 8 tile pixels per image pixel: image pixels (10, 12) to (40, 30).
    QVAnnotationFloat* region = measure<2>(viewer, AnnotationDensity, {POINT{80, 96}, POINT{320, 240}});
    const std::array<double, 4> s = second.ellipseStatistics(10, 12, 30, 18);
    EXPECT_NEAR(region->GetValue3(), s[3], 0.01);
    EXPECT_NEAR(region->GetValue0(), s[0], 0.01);
    EXPECT_NEAR(region->GetValue1(), s[1], 0.01);
}

// ---- screenshots ------------------------------------------------------------------------------

constexpr const char* MeasurementShotVariable = "DEVODIR_MEASUREMENTS_SHOT";
constexpr const char* MeasurementLegendShotVariable = "DEVODIR_MEASUREMENTS_LEGEND_SHOT";
const QRect MeasurementShotArea(0, 0, 560, 560);

// Draws the measurements onto a real screen and saves the picture. Its tests are disabled by name,
// so an ordinary run passes over them; the parent test below selects them by filter in a child
// process.
class MeasurementShotChild : public MeasurementsOnCtSmall
{
protected:
    // CT_small in a 1 x 1 viewer with a distance, an angle, an outline and a
    // density region, each measured by a live draw, then shown at rest.
    void shoot(const char* variable, bool legendMode)
    {
        // The variable does two jobs: its presence marks the process as the child, and its value
        // is the path of the picture to write.
        const char* out = std::getenv(variable);
        if (out == nullptr)
            GTEST_SKIP() << "runs as the child of MeasurementShots.KeepPicturesUnderXvfb";
        ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
        ScopedGlobal<bool> smooth(AntiAliasedAnnotations, true);
        ScopedGlobal<bool> shadows(AnnotationShadow, true);
        ScopedGlobal<int32_t> arrowWidth(AnnoPfeilBreite, 3);
        ScopedGlobal<int32_t> labelWeight(iAnnotationBoldType, 200);
        ScopedGlobal<bool> average(ShowAverageDensity, true);
        ScopedGlobal<bool> deviation(ShowDeviationDensity, true);
        ScopedGlobal<bool> minimum(ShowMinDensity, true);
        ScopedGlobal<bool> maximum(ShowMaxDensity, true);
        ScopedGlobal<TQVString> averageSymbol(DensityAverageSymbol, "Ø ");
        ScopedGlobal<TQVString> deviationSymbol(DensityDeviationSymbol, "Ab. ");
        ScopedGlobal<TQVString> minSymbol(DensityMinSymbol, "Min ");
        ScopedGlobal<TQVString> maxSymbol(DensityMaxSymbol, "Max ");
        // The captured area starts at the screen's origin, so the frame has to be moved there.
        frame->move(0, 0);
        readFile(ctSmall());
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        TFORM_MAIN* viewer = makeViewer();
        viewer->CurrentImage = 1;
        store.GetSerieBilder(Slot)->ShowAnnotationLegend = legendMode;
        // measure() draws into its own scratch picture; these calls serve to add the annotations
        // and work out their values. The screen shows them after the repaint below.
        measure<2>(viewer, AnnotationDistance, {POINT{130, 60}, POINT{330, 130}});
        measure<4>(viewer, AnnotationAngle, {POINT{300, 260}, POINT{460, 420}, POINT{460, 260}, POINT{300, 420}});
        measure<5>(viewer, AnnotationArea,
                   {POINT{60, 300}, POINT{200, 280}, POINT{240, 380}, POINT{150, 460}, POINT{70, 420}});
        measure<2>(viewer, AnnotationDensity, {POINT{200, 150}, POINT{300, 200}});
        viewer->OverlayTextOn = true;
        viewer->ClearTileBitmaps();
        viewer->RepaintTiles(0, true);
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
        ASSERT_TRUE(viewertest::saveScreenArea(MeasurementShotArea, out));
    }
};

TEST_F(MeasurementShotChild, DISABLED_Values)
{
    shoot(MeasurementShotVariable, false);
}

TEST_F(MeasurementShotChild, DISABLED_Legend)
{
    shoot(MeasurementLegendShotVariable, true);
}

TEST(MeasurementShots, KeepPicturesUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    for (const auto& [variable, name, filter] :
         {std::tuple{MeasurementShotVariable, "measurements.png", "MeasurementShotChild.DISABLED_Values"},
          std::tuple{MeasurementLegendShotVariable, "measurements-legend.png", "MeasurementShotChild.DISABLED_Legend"}}) {
        // A skipped test also ends with status 0, so the status alone does not show that a picture
        // was written. Loading it follows for that reason.
        const viewertest::ShotRun run = viewertest::runShotChild(variable, name, filter, "1024x768");
        ASSERT_EQ(run.status, 0) << run.log;
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
        EXPECT_EQ(picture.size(), MeasurementShotArea.size());
        // The measurements in the annotation colour.
        int32_t coloured = 0;
        const QColor annotation(173, 255, 47);
        // Counts exact matches, so edge pixels that smoothing has blended with the background are
        // left out.
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                coloured += picture.pixelColor(x, y) == annotation ? 1 : 0;
        EXPECT_GT(coloured, 250) << name;
    }
}

} // namespace
