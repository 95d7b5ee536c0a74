// Annotations on a real CT slice (python3-pydicom's CT_small, 128 x 128) in
// a single-tile viewer of 512 pixels: what the dispatch hands the distance
// renderer against the file's own Pixel Spacing and the zoom the test works
// out, live results through the interactive redraw, the shapes through the
// tile's annotation pass on screen, on paper and from a presentation state,
// and a screenshot under Xvfb.

#include "DragTestSupport.h"

#include "AnnotationRenderers.h"
#include "DevodirTestSupport.h"
#include "ImageStoreState.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

// A COLORREF holds blue, green and red from the high byte down: 0x2F, 0xFF, 0xAD are 47, 255, 173.
// AnnotationQColor is therefore the same colour in Qt's red, green, blue order, and the two must
// be changed together.
constexpr COLORREF ShotAnnotationColour = 0x2FFFAD;
const QColor AnnotationQColor(173, 255, 47);

// Starts from the current screen set, so entries not replaced here keep their values. Entry 4 is
// the colour the pixel counts look for, and entry 10, read as blue, green, red, is the (255, 60,
// 60) counted in the screenshot.
ColorSet annotationColours()
{
    ColorSet set = ScreenColorSet;
    set[3] = 0xD7FF;
    set[4] = ShotAnnotationColour;
    set[6] = 0xFFFFFF;
    set[8] = 0;
    set[10] = 0x3C3CFF;
    return set;
}

// Fixture for a single CT slice. Tests may replace entries of the global renderer table: the
// constructor copies the table and the destructor writes it back, so a fake renderer does not
// carry over into the next test.
class AnnotationsOnCtSmall : public dragtest::RealImageDrag
{
protected:
    AnnotationsOnCtSmall() : RealImageDrag(viewertest::FixtureContext::Own), saved(AnnotationRendererTable())
    {
    }
    ~AnnotationsOnCtSmall() override { AnnotationRendererTable() = saved; }

    TFORM_MAIN* open()
    {
        // The file is read before the viewer is made, so the viewer starts with the image in
        // place. Annotations added after open() need a repaint() to appear.
        readFile(ctSmall());
        return makeViewer();
    }

    static std::string ctSmall() { return devodirtest::pydicomFile("CT_small.dcm").string(); }

    // An annotation of the type through two image pixels, in frame 0 of
    // image 1.
    template <class T = QVAnnotationFloat>
    T* addAnnotation(int32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool presentationState = false)
    {
        auto annotation = std::make_unique<T>(type);
        // The points start at -1, -1 in tile coordinates; the place that counts is the image
        // position set next. SetImagePosition() takes whole pixels, while imageX holds hundredths,
        // so pixel 10 is stored as 1000.
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
        QVAnnotationPoint::SetImagePosition(annotation->GetPoint(0), x0, y0);
        QVAnnotationPoint::SetImagePosition(annotation->GetPoint(1), x1, y1);
        // Taken before the move. The frame then owns the annotation, and the returned pointer is
        // valid only as long as the frame keeps it.
        T* raw = annotation.get();
        // The frame comes from the store, so the file must have been read before an annotation is
        // added.
        tagFrameDataEx* frame = store.GetFrameData(Slot, 1, 0);
        (presentationState ? frame->PRGraphics : frame->Annotations).push_back(std::move(annotation));
        return raw;
    }

    void repaint(TFORM_MAIN* viewer)
    {
        viewer->FreePaintDC();
        viewer->RepaintTiles(0, true);
    }

    // A paint context of image 1 on a picture of the tile's size.
    TFORM_MAIN::TilePaint context(HDC dc)
    {
        // The picture has the size of the tile, so a position in it equals the position in the
        // tile: image pixel 64 lies at about 256.
        TFORM_MAIN::TilePaint paint;
        paint.Dc = dc;
        paint.Series = Slot;
        paint.Image = 1;
        paint.W = TileSide;
        paint.H = TileSide;
        return paint;
    }

    AnnotationRenderers saved;
    ScopedGlobal<ColorSet> screenColours{ScreenColorSet, annotationColours()};
    ScopedGlobal<ColorSet> activeColours{ActiveColorSet, annotationColours()};
    // Smoothing would blend the edges with what lies beneath, and the tests compare exact colours.
    ScopedGlobal<bool> smoothing{AntiAliasedAnnotations, false};
    ScopedGlobal<bool> shadows{AnnotationShadow, true};
    ScopedGlobal<int32_t> screenPen{AnnoPenSizeScreen, 1};
    ScopedGlobal<int32_t> activePen{TFORM_MAIN::ActivePenWidth, 1};
    ScopedGlobal<bool> centres{ShowAnnotationCenter, false};
    // Starts from cleared results, so a measurement left by an earlier test cannot pass for one
    // made here.
    ScopedGlobal<decltype(LastMeasurement)> last{LastMeasurement, decltype(LastMeasurement){}};
};

TEST_F(AnnotationsOnCtSmall, DistanceGetsTheFilesPixelSpacingAndTheZoomOfTileAndImage)
{
    // Reads the expected values directly with DCMTK, independently of the viewer's own loader.
    // Pixel Spacing holds the distance between rows first and between columns second.
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(ctSmall().c_str()).good());
    Float64 rowSpacing = 0;
    Float64 columnSpacing = 0;
    Uint16 rows = 0;
    Uint16 columns = 0;
    ASSERT_TRUE(file.getDataset()->findAndGetFloat64(DCM_PixelSpacing, rowSpacing, 0).good());
    ASSERT_TRUE(file.getDataset()->findAndGetFloat64(DCM_PixelSpacing, columnSpacing, 1).good());
    ASSERT_TRUE(file.getDataset()->findAndGetUint16(DCM_Rows, rows).good());
    ASSERT_TRUE(file.getDataset()->findAndGetUint16(DCM_Columns, columns).good());

    std::vector<std::vector<float>> seen;
    // Replaces the renderer with a recorder that draws nothing and keeps only the two spacings and
    // the zoom of each call.
    AnnotationRendererTable().DistanceMeasure = [&](BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t,
                                                    int32_t, COLORREF, COLORREF, float first, float second,
                                                    float zoom, int32_t, bool, float, bool) {
        seen.push_back({first, second, zoom});
    };
    TFORM_MAIN* viewer = open();
    form->Loader->AddScanlineInfoToStruct(Slot, 1);
    addAnnotation(AnnotationDistance, 10, 10, 100, 60);
    repaint(viewer);
    ASSERT_FALSE(seen.empty());
    // The smaller ratio makes the whole image fit. For 128 x 128 in a tile of 512 both are 4,
    // which gives 400 percent.
    const double fit = 100.0 * std::min(double(TileSide) / columns, double(TileSide) / rows);
    EXPECT_FLOAT_EQ(seen.back()[0], static_cast<float>(rowSpacing));
    EXPECT_FLOAT_EQ(seen.back()[1], static_cast<float>(columnSpacing));
    EXPECT_FLOAT_EQ(seen.back()[2], static_cast<float>(fit));

    // Zoomed in by a tenth of the tile width: 51.2 pixels more per 100 %,
    // kept unrounded.
    change(1).ZoomOffset = 10000.0;
    // Emptied so that back() must come from the zoomed repaint and not from the earlier one.
    seen.clear();
    repaint(viewer);
    ASSERT_FALSE(seen.empty());
    // 400 + 51.2 is 451.2; a zoom rounded to 451 would fail.
    EXPECT_FLOAT_EQ(seen.back()[2], static_cast<float>(fit + 0.1 * TileSide));
}

TEST_F(AnnotationsOnCtSmall, LiveDrawsKeepTheRenderersResultsScreenDrawsDoNot)
{
    // The fake renderers store results only when called live, so the values reaching an annotation
    // show both which kind of call was made and whether its results were taken over.
    AnnotationRendererTable().DistanceMeasure = [](BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t,
                                                   int32_t, COLORREF, COLORREF, float, float, float, int32_t,
                                                   bool live, float, bool) {
        if (live)
            LastMeasurement[MeasuredDistance] = 12.5f;
    };
    AnnotationRendererTable().DensityMeasure =
        [](BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
           COLORREF, COLORREF, int32_t, int32_t, int32_t, bool live, float, float, float, float, bool) {
            if (!live)
                return;
            LastMeasurement[MeasuredDensityMin] = -1000.0f;
            LastMeasurement[MeasuredDensityMax] = 1200.0f;
            LastMeasurement[MeasuredDensityDeviation] = 33.5f;
            LastMeasurement[MeasuredDensityAverage] = 41.25f;
        };
    TFORM_MAIN* viewer = open();
    auto* distance = addAnnotation(AnnotationDistance, 10, 10, 100, 60);
    auto* density = addAnnotation(AnnotationDensity, 20, 20, 60, 60);
    repaint(viewer);
    // The repaint passed live as false, so nothing was measured and the values are still zero.
    EXPECT_FLOAT_EQ(distance->GetValue0(), 0.0f);
    EXPECT_FLOAT_EQ(density->GetValue3(), 0.0f);

    TImage background;
    // A deep copy of the tile picture, so the interactive redraw has a background that later
    // painting into the tile cannot change.
    background.SetPicture(viewer->PAN_TEMP_1->Picture().copy());
    for (QVAnnotationFloat* a : {static_cast<QVAnnotationFloat*>(distance), static_cast<QVAnnotationFloat*>(density)}) {
        // Moves the points in tile coordinates, as a drag would, and paints directly. This is the
        // live path: the renderer fills LastMeasurement, and the annotation takes its values from
        // there.
        a->GetPoint(0)->x = 100;
        a->GetPoint(0)->y = 120;
        a->GetPoint(1)->x = 300;
        a->GetPoint(1)->y = 260;
        a->Paint(viewer, viewer->PAN_TEMP_1, &background);
    }
    EXPECT_FLOAT_EQ(distance->GetValue0(), 12.5f);
    // Fixes the order in which density results are stored: minimum, maximum, deviation, average in
    // values 0 to 3.
    EXPECT_FLOAT_EQ(density->GetValue0(), -1000.0f);
    EXPECT_FLOAT_EQ(density->GetValue1(), 1200.0f);
    EXPECT_FLOAT_EQ(density->GetValue2(), 33.5f);
    EXPECT_FLOAT_EQ(density->GetValue3(), 41.25f);
    // The redraw moved the image positions to where the mouse put them.
    EXPECT_NE(distance->GetPoint(0)->imageX, 1000);

    // Plants a different result before an ordinary repaint. If screen draws also took over
    // LastMeasurement, the distance would become 99 instead of staying 12.5.
    LastMeasurement[MeasuredDistance] = 99.0f;
    repaint(viewer);
    EXPECT_FLOAT_EQ(distance->GetValue0(), 12.5f);
}

TEST_F(AnnotationsOnCtSmall, ShapesThroughTheTilePaintAreInTheAnnotationColourOverBlackShadows)
{
    TFORM_MAIN* viewer = open();
    addAnnotation<QVAnnotationPointList>(AnnotationLine, 10, 64, 118, 64);
    addAnnotation<QVAnnotationPointList>(AnnotationRectangle, 20, 20, 50, 40);
    repaint(viewer);
    const QImage tile = tilePicture(viewer);
    int32_t coloured = 0;
    int32_t besideBlack = 0;
    // Leaves out the first and last rows, because each hit also looks at the pixel above and the
    // one below.
    for (int32_t y = 1; y < tile.height() - 1; ++y)
        for (int32_t x = 0; x < tile.width(); ++x)
            if (tile.pixelColor(x, y) == AnnotationQColor) {
                ++coloured;
                besideBlack += tile.pixelColor(x, y - 1) == QColor(Qt::black) ||
                                       tile.pixelColor(x, y + 1) == QColor(Qt::black)
                                   ? 1
                                   : 0;
            }
    // The line covers 108 image pixels, 432 in the tile, and the rectangle's outline about 400
    // more, so 400 leaves ample margin.
    EXPECT_GT(coloured, 400);
    // Only horizontal strokes have black directly above or below. They make up about 672 of some
    // 832 pixels; the upright sides of the rectangle have their own colour there, so the bound is
    // half and not all.
    EXPECT_GT(besideBlack, coloured / 2);
}

TEST_F(AnnotationsOnCtSmall, OnPaperSixteenShadowCopiesReachTwoPixels)
{
    TFORM_MAIN* viewer = open();
    addAnnotation<QVAnnotationPointList>(AnnotationLine, 10, 64, 118, 64);
    // Draws the same line twice, differing only in the printer state. The plain grey picture
    // stands in for the slice, so every black pixel is shadow.
    for (const bool paper : {false, true}) {
        QImage picture(TileSide, TileSide, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        {
            // The device context ends with this block, so painting on the picture is finished
            // before its pixels are read.
            DeviceContext dc(&picture);
            TFORM_MAIN::TilePaint paint = context(&dc);
            viewer->PrintViewport = paper;
            viewer->PaintAnnotationPass(paint);
            viewer->PrintViewport = false;
        }
        // Column 256 crosses the line, which runs from about 40 to 472. The pen is one pixel wide,
        // so the first coloured row is the whole stroke and the shadow begins right beside it.
        int32_t row = -1;
        for (int32_t y = 0; y < picture.height() && row < 0; ++y)
            if (picture.pixelColor(256, y) == AnnotationQColor)
                row = y;
        ASSERT_GE(row, 0);
        EXPECT_EQ(picture.pixelColor(256, row - 1), QColor(Qt::black));
        EXPECT_EQ(picture.pixelColor(256, row + 1), QColor(Qt::black));
        // The second pixel on either side must be black on paper and must not be on screen; the
        // third is grey in both cases.
        EXPECT_EQ(picture.pixelColor(256, row - 2) == QColor(Qt::black), paper);
        EXPECT_EQ(picture.pixelColor(256, row + 2) == QColor(Qt::black), paper);
        EXPECT_EQ(picture.pixelColor(256, row + 3), QColor(128, 128, 128));
    }
}

TEST_F(AnnotationsOnCtSmall, PresentationStateEllipseHasTheWiderPenAndNoCentreMark)
{
    // Centre marks are switched on against the fixture's default, so an empty centre shows that
    // presentation-state shapes leave the mark out.
    ScopedGlobal<bool> centres(ShowAnnotationCenter, true);
    ScopedGlobal<uint32_t> prColour(colPRAnnotation, RGB(255, 0, 255));
    TFORM_MAIN* viewer = open();
    // The paint's pen width of the tile, after the viewer's own paint.
    ScopedGlobal<int32_t> pen(TFORM_MAIN::ActivePenWidth, 3);
    // Graphics stored in PRGraphics are shown only with this switch on; the last argument below
    // puts the ellipse there instead of among the frame's own annotations.
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    addAnnotation<QVAnnotationPointList>(AnnotationEllipse, 24, 24, 104, 104, true);
    QImage picture(TileSide, TileSide, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    {
        DeviceContext dc(&picture);
        TFORM_MAIN::TilePaint paint = context(&dc);
        viewer->PaintAnnotationPass(paint);
    }
    // Counts the stroke down the middle column, above the centre only, so the lower arc is not
    // added. The ellipse spans 96 to 416 in the tile, with its centre at 256. The expected 4 is
    // one more than the pen width of 3.
    int32_t top = 0;
    for (int32_t y = 0; y < TileSide; ++y)
        top += picture.pixelColor(256, y) == QColor(255, 0, 255) && y < 256 ? 1 : 0;
    EXPECT_EQ(top, 4);
    // Nothing at the centre.
    for (int32_t y = 250; y < 262; ++y)
        for (int32_t x = 250; x < 262; ++x)
            ASSERT_EQ(picture.pixelColor(x, y), QColor(128, 128, 128)) << x << "," << y;
}

// ---- screenshot -------------------------------------------------------------------------

constexpr const char* AnnotationShotVariable = "DEVODIR_ANNOTATION_SHAPES_SHOT";
// Larger than the tile of 512 and starting at the screen's corner, where the child places its
// window. The parent checks the picture against this same size.
const QRect AnnotationShotArea(0, 0, 560, 560);

// A suite name of its own lets the parent's filter select the screenshot test without running the
// rest of the fixture's tests.
class AnnotationShapesShotChild : public AnnotationsOnCtSmall
{
};

// The DISABLED_ prefix keeps gtest from running this in an ordinary pass. It needs a real X
// display and the output path that the parent hands over in the environment.
TEST_F(AnnotationShapesShotChild, DISABLED_EveryShapeOnCtSmall)
{
    const char* out = std::getenv(AnnotationShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of AnnotationShapesShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    // Overrides the fixture's setting for the picture, since this test compares no single pixels.
    // The settings made here last until the test ends and so cover every paint below.
    ScopedGlobal<bool> smooth(AntiAliasedAnnotations, true);
    ScopedGlobal<bool> cross(MPRCross, true);
    ScopedGlobal<bool> centre(MPRCenter, true);
    // Split centre lines leave the cross in the middle free.
    ScopedGlobal<bool> split(MPRSplitLines, true);
    ScopedGlobal<int32_t> labelWeight(iAnnotationBoldType, 200);
    ScopedGlobal<bool> mprShadow(MPRShadow, true);
    ScopedGlobal<int32_t> mprPen(MPRPenSize, 1);
    ScopedGlobal<uint32_t> control(ControlColor, 0xFFFFFF);
    ScopedGlobal<uint32_t> prColour(colPRAnnotation, RGB(255, 128, 0));
    ScopedGlobal<uint32_t> prFill(colPRAnnotationFill, RGB(0, 90, 160));
    ScopedGlobal<int32_t> arrowWidth(AnnoPfeilBreite, 3);
    ScopedGlobal<bool> mprOn(MprControlOn, true);
    // Moves the window into the area that is captured.
    frame->move(0, 0);
    readFile(ctSmall());
    addAnnotation<QVAnnotationPointList>(AnnotationLine, 8, 10, 50, 30);
    addAnnotation<QVAnnotationPointList>(AnnotationEllipse, 70, 8, 118, 40);
    addAnnotation<QVAnnotationPointList>(AnnotationRectangle, 10, 92, 44, 120);
    addAnnotation<QVAnnotationPointList>(AnnotationArrow, 80, 70, 118, 95);
    auto* text = addAnnotation<QVAnnotationText>(AnnotationText, 8, 50, 8, 50);
    text->SetText("Zwei\nZeilen");
    addAnnotation<QVAnnotationPointList>(AnnotationExportRegion, 52, 96, 76, 122);
    auto* ps = addAnnotation<QVAnnotationPointList>(AnnotationEllipse, 40, 60, 70, 84, true);
    // The filled ellipse is what brings the presentation-state fill colour into the picture; the
    // parent counts that colour.
    ps->SetFilled(true);
    ps->SetLayer("Befund");
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    // The centre 6400, 6400 is pixel 64, the middle of the 128 x 128 slice, and 45 is the angle.
    // Unlike the shapes above, this annotation belongs to the series and not to a frame.
    auto control45 = std::make_unique<QVMPRAnno>(AnnotationMprCutLine, 128, 128);
    control45->GetCenter()->imageX = 6400;
    control45->GetCenter()->imageY = 6400;
    control45->SetValue0(45.0f);
    store.GetSerieBilder(Slot)->SeriesAnnotations.push_back(std::move(control45));

    TFORM_MAIN* viewer = makeViewer();
    viewer->OverlayTextOn = true;
    // Overlay text was turned on after the viewer was made, so the tile bitmaps are discarded
    // before the repaint and cannot be reused without it.
    viewer->ClearTileBitmaps();
    viewer->RepaintTiles(0, true);
    // The capture reads the screen itself, so it must wait until the window is really shown.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    ASSERT_TRUE(viewertest::saveScreenArea(AnnotationShotArea, out));
}

// Runs the drawing test as a child process on a virtual display and judges only the picture it
// leaves behind.
TEST(AnnotationShapesShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(AnnotationShotVariable, "annotation-shapes.png",
                                                             "AnnotationShapesShotChild.*", "1024x768");
    // A skipped child would also end with status 0, so the picture must load and have the right
    // size as well.
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_EQ(picture.size(), AnnotationShotArea.size());
    // The shapes in the annotation colour, the presentation-state fill, the
    // MPR cross.
    auto count = [&](QColor colour) {
        int32_t n = 0;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                n += picture.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    };
    // Only exact colours are counted. Smoothed edge pixels are blends and drop out, so the bounds
    // are low minimums that show each kind of shape is present, not its exact area.
    EXPECT_GT(count(AnnotationQColor), 500);
    EXPECT_GT(count(QColor(0, 90, 160)), 500);
    EXPECT_GT(count(QColor(255, 60, 60)), 20);
}

} // namespace
