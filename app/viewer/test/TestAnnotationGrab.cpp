// Grabbing annotations on CT_small: which handle or body a click finds, the
// drawing settings around the marker drawing, the MPR control's centre, axes
// and cut line, and moving by the mouse's movement.

#include "GrabTestSupport.h"

#include "TMeasurement.h"

#include <QtGlobal>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using grabtest::CtSmallTile;
using viewertest::ScopedGlobal;

// The fixture adds nothing of its own. It only groups the tests of clicks that must find a handle,
// a body or neither.
class AnnotationGrab : public CtSmallTile
{
};

// ---- handles and bodies ---------------------------------------------------------

struct GrabCase {
    const char* name;
    int32_t x;
    int32_t y;
    bool hit;
    int32_t point;   // the grabbed point, -1 for the body
};

// Annotations are placed in image pixels and clicks in tile pixels, four to one, so image point
// (20, 20) is clicked at (80, 80). A hit on a handle returns its point; a hit on the body returns
// true with a null point.
TEST_F(AnnotationGrab, HandlesWinOverTheBodyTheFirstPointOverTheSecond)
{
    TFORM_MAIN* viewer = open();
    // Tile (80, 80) to (400, 80), and two handles 8 pixels apart.
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{20, 20}, {100, 20}});
    auto* close = add<QVAnnotationPointList>(AnnotationLine, {{20, 60}, {22, 60}});
    const GrabCase lineCases[] = {
        {"first handle", 80, 80, true, 0},   {"handle edge", 85, 80, true, 0},  {"second handle", 400, 82, true, 1},
        {"body", 240, 80, true, -1},         {"beside the body", 240, 90, false, -1},
    };
    for (const GrabCase& c : lineCases) {
        // The bogus address is only compared, not dereferenced. It shows that the call itself
        // writes null for a body hit and also for a miss.
        QVAnnotationPoint* grabbed = reinterpret_cast<QVAnnotationPoint*>(1);
        EXPECT_EQ(hit(line, viewer, c.x, c.y, grabbed), c.hit) << c.name;
        EXPECT_EQ(grabbed, c.point < 0 ? nullptr : line->GetPoint(c.point)) << c.name;
    }
    QVAnnotationPoint* grabbed = nullptr;
    // The two handles stand at tile (80, 240) and (88, 240), so x = 84 is four pixels from both
    // and only the order of the points can decide.
    ASSERT_TRUE(hit(close, viewer, 84, 240, grabbed));
    EXPECT_EQ(grabbed, close->GetPoint(0));
}

TEST_F(AnnotationGrab, AnInvisibleBodyIsNoHitItsHandlesAre)
{
    TFORM_MAIN* viewer = open();
    auto* rectangle = add<QVAnnotationPointList>(AnnotationRectangle, {{20, 20}, {80, 60}});
    rectangle->SetVisible(false);
    QVAnnotationPoint* grabbed = nullptr;
    // The rectangle covers tile (80, 80) to (320, 240). This click is on its top edge, and the
    // next one is on the corner that is point 1.
    EXPECT_FALSE(hit(rectangle, viewer, 200, 80, grabbed));
    ASSERT_TRUE(hit(rectangle, viewer, 320, 240, grabbed));
    EXPECT_EQ(grabbed, rectangle->GetPoint(1));
    rectangle->SetVisible(true);
    // The pointer still holds point 1 from the hit before, so the null below also shows that a
    // body hit clears an old result.
    EXPECT_TRUE(hit(rectangle, viewer, 200, 80, grabbed));
    EXPECT_EQ(grabbed, nullptr);
}

TEST_F(AnnotationGrab, BlackAnnotationsAndABlackAnnotationColourCanStillBeHit)
{
    TFORM_MAIN* viewer = open();
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{20, 20}, {100, 20}});
    // The marker's background is black as well, so a body drawn in the annotation's own colour
    // could not be told from it. The hit has to work without that colour.
    line->SetColor(RGB(0, 0, 0));
    colAnnotation = 0;
    ActiveColorSet[3] = 0;
    ActiveColorSet[4] = 0;
    QVAnnotationPoint* grabbed = nullptr;
    EXPECT_TRUE(hit(line, viewer, 240, 80, grabbed));
    EXPECT_EQ(grabbed, nullptr);
    EXPECT_TRUE(hit(line, viewer, 80, 80, grabbed));
    EXPECT_EQ(grabbed, line->GetPoint(0));
}

// An annotation whose drawing fails in the middle of the hit test, recording
// the settings it was drawn with.
class FailingDrawAnnotation : public QVAnnotationPointList
{
public:
    FailingDrawAnnotation() : QVAnnotationPointList(AnnotationLine) {}
    // Copies the global settings at the moment of the call and then throws, so the test can check
    // both what the hit test had set and what it puts back after an exception.
    void Draw(QObject*, HDC, bool, bool) override
    {
        seenPen = TFORM_MAIN::ActivePenWidth;
        seenWeight = iAnnotationBoldType;
        seenSmoothing = AntiAliasedAnnotations;
        seenHitMode = AnnotationHitTestMode;
        throw std::runtime_error("drawing failed");
    }
    int32_t seenPen = 0;
    int32_t seenWeight = 0;
    // These two start at the opposite of what the test expects, so the expectations fail if Draw
    // was not reached.
    bool seenSmoothing = true;
    bool seenHitMode = false;
};

TEST_F(AnnotationGrab, EveryCallPutsTheDrawingSettingsBackAThrowingOneToo)
{
    TFORM_MAIN* viewer = open();
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{20, 20}, {100, 20}});
    // This annotation stays owned by the test and is built by hand, with the same image positions
    // as the line, so that one list of clicks serves both.
    auto failing = std::make_unique<FailingDrawAnnotation>();
    failing->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    failing->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    QVAnnotationPoint::SetImagePosition(failing->GetPoint(0), 20, 20);
    QVAnnotationPoint::SetImagePosition(failing->GetPoint(1), 100, 20);

    // The three values differ from those the hit test draws with (pen 4, weight 1000, no
    // smoothing), so a setting that was not put back would show.
    TFORM_MAIN::ActivePenWidth = 2;
    iAnnotationBoldType = 700;
    AntiAliasedAnnotations = true;
    // For the line these are a handle, the body and a miss, so the restoring is checked for each
    // of the three outcomes.
    const std::pair<int32_t, int32_t> clicks[] = {{80, 80}, {240, 80}, {240, 200}};
    for (const auto& [x, y] : clicks) {
        // The casts give both entries one type; without them the element type of the braced list
        // could not be deduced.
        for (BQVAnnotation* annotation :
             {static_cast<BQVAnnotation*>(line), static_cast<BQVAnnotation*>(failing.get())}) {
            // Unlike the other settings, this one has to end at 3, not at its former value. It is
            // set to 2 before each call because the 3 left by the call before would satisfy the
            // check by itself.
            MprDrawPart = 2;
            QVAnnotationPoint* grabbed = nullptr;
            hit(annotation, viewer, x, y, grabbed);
            EXPECT_EQ(TFORM_MAIN::ActivePenWidth, 2);
            EXPECT_EQ(iAnnotationBoldType, 700);
            EXPECT_TRUE(AntiAliasedAnnotations);
            EXPECT_FALSE(AnnotationHitTestMode);
            EXPECT_EQ(MprDrawPart, 3);
        }
    }
    // The body was drawn in hit-test mode; the failure is no hit.
    QVAnnotationPoint* grabbed = reinterpret_cast<QVAnnotationPoint*>(1);
    EXPECT_FALSE(hit(failing.get(), viewer, 240, 80, grabbed));
    EXPECT_EQ(grabbed, nullptr);
    EXPECT_EQ(failing->seenPen, 4);
    EXPECT_EQ(failing->seenWeight, 1000);
    EXPECT_FALSE(failing->seenSmoothing);
    EXPECT_TRUE(failing->seenHitMode);
}

TEST_F(AnnotationGrab, PointsOutsideTheMarkerAreNoHitAndReadNothing)
{
    TFORM_MAIN* viewer = open();
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{0, 0}, {127, 0}});
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything, and
    // the list has to be static to be reached. It therefore outlives the test and is cleared first
    // in case the test runs again in the same process.
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.push_back(text.toStdString()); });
    // A marker that is coloured everywhere: any pixel read would be a hit.
    TImage white;
    QImage picture(TileSide, TileSide, QImage::Format_RGB32);
    // One pixel beyond each side; valid coordinates run from 0 to TileSide - 1. The points (-1, 5)
    // and (5, -1) are at most five pixels from the first handle at tile (0, 0) in either
    // direction, so being near a handle must not count either.
    const std::pair<int32_t, int32_t> outside[] = {{-1, 5}, {TileSide, 5}, {5, TileSide}, {5, -1}};
    for (const auto& [x, y] : outside) {
        // The hit test draws into the marker it is given, so the white picture is set afresh for
        // each click.
        picture.fill(Qt::white);
        white.SetPicture(picture);
        QVAnnotationPoint* grabbed = nullptr;
        EXPECT_FALSE(line->HitTest(viewer, &white, Slot, 1, x, y, grabbed)) << x << "," << y;
        EXPECT_EQ(grabbed, nullptr);
    }
    // The former handler goes back before the check below. Qt warns when a pixel outside a QImage
    // is read, so an empty list means no such read took place. The front element is only evaluated
    // if the check fails, when the list has one.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(AnnotationGrab, AMissLeavesTheMarkerInTheMeasurementForm)
{
    TFORM_MAIN* viewer = open();
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{20, 20}, {100, 20}});
    TMeasurement form(nullptr);
    // Declared after the form and so destroyed before it, which keeps the global from pointing at
    // a form that is gone.
    ScopedGlobal<TMeasurement*> instance(Measurement, &form);
    const std::unique_ptr<TImage> picture = marker();
    QVAnnotationPoint* grabbed = nullptr;
    ASSERT_FALSE(line->HitTest(viewer, picture.get(), Slot, 1, 240, 200, grabbed));
    const QImage& preview = form.ImgPreview->Picture();
    ASSERT_EQ(preview.size(), QSize(TileSide, TileSide));
    EXPECT_EQ(preview, picture->Picture());
    // The marker shows the annotation's handles and body in the marker
    // colour.
    EXPECT_EQ(preview.pixelColor(240, 80), QColor(255, 255, 255));
    // Five pixels below the handle's centre, where the line at y = 80 does not reach: this white
    // comes from the handle.
    EXPECT_EQ(preview.pixelColor(80, 85), QColor(255, 255, 255));
    EXPECT_EQ(preview.pixelColor(240, 200), QColor(0, 0, 0));

    // A hit leaves the form's picture alone.
    const QImage before = preview.copy();
    const std::unique_ptr<TImage> second = marker();
    second->Picture().fill(Qt::darkGray);
    ASSERT_TRUE(line->HitTest(viewer, second.get(), Slot, 1, 240, 80, grabbed));
    EXPECT_EQ(form.ImgPreview->Picture(), before);
}

// ---- the MPR control ------------------------------------------------------------------

// Centre at image pixel (64, 64), tile (256, 256), at 45 degrees: the cut
// line runs from the lower left to the upper right through the centre.
class MprControlGrab : public CtSmallTile
{
protected:
    // Has to run before storePositions, since it also sets the viewer used there.
    QVMPRAnno* open45()
    {
        viewer = open();
        return addControl(64, 64, 45.0f);
    }
    // MoveBy changes the tile coordinates x and y only; this call carries them over to imageX and
    // imageY, which count hundredths of an image pixel.
    void storePositions(QVMPRAnno* control) { control->StoreImagePositions(viewer, Slot, 1); }

    TFORM_MAIN* viewer = nullptr;
};

TEST_F(MprControlGrab, TheCentreCircleGrabsTheCentreWhichMovesFreely)
{
    QVMPRAnno* control = open45();
    QVAnnotationPoint* grabbed = nullptr;
    ASSERT_TRUE(hit(control, viewer, 262, 252, grabbed));
    EXPECT_EQ(grabbed, control->GetCenter());
    // A move by nothing followed by a store gives a starting value that went through the same
    // conversion as the result, so the differences below can be compared exactly.
    control->MoveBy(viewer, Slot, 1, 0, 0, 262, 252, grabbed);
    storePositions(control);
    const int32_t x0 = control->GetCenter()->imageX;
    const int32_t y0 = control->GetCenter()->imageY;
    control->MoveBy(viewer, Slot, 1, 20, 12, 282, 264, grabbed);
    // The movement is added to the centre, 256 + 20, although the mouse is at 282: the centre
    // keeps its distance from the mouse instead of jumping to it.
    EXPECT_EQ(control->GetCenter()->x, 276);
    EXPECT_EQ(control->GetCenter()->y, 268);
    storePositions(control);
    // Four tile pixels make one image pixel.
    EXPECT_EQ(control->GetCenter()->imageX - x0, 500);
    EXPECT_EQ(control->GetCenter()->imageY - y0, 300);
    EXPECT_FLOAT_EQ(control->GetValue0(), 45.0f);
}

TEST_F(MprControlGrab, TheVerticalCentreLineAboveTheCentreMovesItHorizontallyOnly)
{
    QVMPRAnno* control = open45();
    QVAnnotationPoint* grabbed = reinterpret_cast<QVAnnotationPoint*>(1);
    // Forty pixels above the centre. No point is grabbed here, so the two flags carry the result
    // from the hit to the move.
    ASSERT_TRUE(hit(control, viewer, 256, 216, grabbed));
    EXPECT_EQ(grabbed, nullptr);
    EXPECT_TRUE(MprVerticalLineGrabbed);
    EXPECT_FALSE(MprHorizontalLineGrabbed);
    control->MoveBy(viewer, Slot, 1, 12, 8, 268, 224, nullptr);
    EXPECT_EQ(control->GetCenter()->x, 268);
    EXPECT_EQ(control->GetCenter()->y, 256);
    EXPECT_FLOAT_EQ(control->GetValue0(), 45.0f);

    // The horizontal one left of the centre: vertically only.
    ASSERT_TRUE(hit(control, viewer, 226, 256, grabbed));
    EXPECT_TRUE(MprHorizontalLineGrabbed);
    EXPECT_FALSE(MprVerticalLineGrabbed);
    control->MoveBy(viewer, Slot, 1, 12, 8, 238, 264, nullptr);
    // 256 and not 268, because the first move was not stored and this one starts from the image
    // position again.
    EXPECT_EQ(control->GetCenter()->x, 256);
    EXPECT_EQ(control->GetCenter()->y, 264);
}

TEST_F(MprControlGrab, WithSplitLinesTheTopTickGrabsTheVerticalLine)
{
    MPRSplitLines = true;
    QVMPRAnno* control = open45();
    QVAnnotationPoint* grabbed = nullptr;
    ASSERT_TRUE(hit(control, viewer, 256, 20, grabbed));
    EXPECT_TRUE(MprVerticalLineGrabbed);
    // Of the movement (-16, 30) only the horizontal part counts: 256 - 16 = 240.
    control->MoveBy(viewer, Slot, 1, -16, 30, 240, 50, nullptr);
    EXPECT_EQ(control->GetCenter()->x, 240);
    EXPECT_EQ(control->GetCenter()->y, 256);
    // Between the ticks there is no centre line to grab.
    EXPECT_FALSE(hit(control, viewer, 256, 216, grabbed));
}

TEST_F(MprControlGrab, TheCutLineAwayFromTheCentreLinesTurnsTowardsTheMouse)
{
    QVMPRAnno* control = open45();
    QVAnnotationPoint* grabbed = reinterpret_cast<QVAnnotationPoint*>(1);
    // 100 pixels up and right of the centre, on the line.
    ASSERT_TRUE(hit(control, viewer, 355, 156, grabbed));
    EXPECT_EQ(grabbed, nullptr);
    EXPECT_FALSE(MprVerticalLineGrabbed);
    EXPECT_FALSE(MprHorizontalLineGrabbed);
    // The mouse ends straight right of the centre (256, 256). The angle counts clockwise from the
    // top, so the upper right is 45 degrees and the right is 90.
    control->MoveBy(viewer, Slot, 1, 100, 100, 456, 256, nullptr);
    EXPECT_FLOAT_EQ(control->GetValue0(), 90.0f);
    // The centre stays.
    storePositions(control);
    // Dividing by 100 drops the fraction of a pixel, so 6400 to 6499 pass.
    EXPECT_EQ(control->GetCenter()->imageX / 100, 64);
    EXPECT_EQ(control->GetCenter()->imageY / 100, 64);
}

// ---- moving -------------------------------------------------------------------------------

class AnnotationMove : public CtSmallTile
{
};

TEST_F(AnnotationMove, AGrabbedPointMovesAloneWithoutOneEveryPoint)
{
    TFORM_MAIN* viewer = open();
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{20, 20}, {60, 40}});
    // Point 1 starts at tile (240, 160) and goes to (248, 156). Point 0 gets its tile position
    // (80, 80) without the movement.
    line->MoveBy(viewer, Slot, 1, 8, -4, 0, 0, line->GetPoint(1));
    EXPECT_EQ(line->GetPoint(0)->x, 80);
    EXPECT_EQ(line->GetPoint(0)->y, 80);
    EXPECT_EQ(line->GetPoint(1)->x, 248);
    EXPECT_EQ(line->GetPoint(1)->y, 156);

    // Derived again from the image positions: a second step without a store
    // starts from the same place.
    line->MoveBy(viewer, Slot, 1, 8, -4, 0, 0, nullptr);
    EXPECT_EQ(line->GetPoint(0)->x, 88);
    EXPECT_EQ(line->GetPoint(0)->y, 76);
    // Still one step from (240, 160); had the moves added up, this would be 256.
    EXPECT_EQ(line->GetPoint(1)->x, 248);
    EXPECT_EQ(line->GetPoint(1)->y, 156);
    line->StoreImagePositions(viewer, Slot, 1);
    // Now stored: tile 88 is image pixel 22, and tile 156 is 39.
    EXPECT_EQ(line->GetPoint(0)->imageX / 100, 22);
    EXPECT_EQ(line->GetPoint(1)->imageY / 100, 39);
}

TEST_F(AnnotationMove, AnUnloadedImageOrANonViewerChangesNothing)
{
    TFORM_MAIN* viewer = open();
    auto* line = add<QVAnnotationPointList>(AnnotationLine, {{20, 20}, {60, 40}});
    QObject notAViewer;
    // Read together with the image numbers below: the right viewer with an image that is not
    // loaded, then an object of another class, then null.
    QObject* viewers[] = {static_cast<QObject*>(viewer), &notAViewer, nullptr};
    const int32_t images[] = {2, 1, 1};
    for (size_t k = 0; k < 3; ++k) {
        // Neither value is a position the move could produce (88 and 168), so even deriving the
        // tile positions anew without moving would show.
        line->GetPoint(0)->x = 7;
        line->GetPoint(1)->y = 9;
        line->MoveBy(viewers[k], Slot, images[k], 8, 8, 0, 0, nullptr);
        EXPECT_EQ(line->GetPoint(0)->x, 7) << k;
        EXPECT_EQ(line->GetPoint(1)->y, 9) << k;
    }
}

} // namespace
