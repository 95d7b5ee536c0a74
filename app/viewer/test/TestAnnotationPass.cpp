// The steps of the tile paint between the bitmap and the warnings: the
// active-image tracking, the ruler choice, the annotation pass with recording
// annotations, the "Scout »" label, the two forms of the text overlay, the
// tile border and the frame counter.

#include "TextOverlayTestSupport.h"

#include "ImageStoreState.h"
#include "ImagingEntries.h"
#include "MouseToolState.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN_Repaint.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using overlaytest::Background;
using overlaytest::OverlayFixture;
using overlaytest::TextColour;
using viewertest::ScopedGlobal;

// What a recording annotation saw.
struct AnnotationCall {
    // Only compared with the pointers the tests kept, to tell which annotation made the call.
    const BQVAnnotation* annotation;
    std::string operation;   // "positions" or "draw"
    QObject* viewer;
    // Draw is not given these four, so a "draw" entry holds 0 in each of them.
    int32_t series, image, w, h;
    bool otherImage;
    // The scale in force during the call. The pass puts the scale back to 1 once it is done, so
    // reading it from the annotation afterwards would not show what it was drawn with.
    float scale;
};

// One list for all recording annotations, in the order of their calls, so that a test can check
// the order across images and frames. It is static and outlives a single test, which is why the
// fixture empties it at both ends.
std::vector<AnnotationCall>& recorded()
{
    static std::vector<AnnotationCall> calls;
    return calls;
}

// An annotation that notes the calls it gets and paints nothing. Whatever a test then finds in the
// picture was painted by the viewer itself.
class RecordingAnnotation : public QVAnnotationFloat
{
public:
    explicit RecordingAnnotation(int32_t type = AnnotationDistance) : QVAnnotationFloat(type) {}
    // Drops the device context and the first flag; what the tests compare is the viewer, the
    // other-image mark and the scale at this moment.
    void Draw(QObject* viewer, HDC, bool, bool otherImage) override
    {
        recorded().push_back({this, "draw", viewer, 0, 0, 0, 0, otherImage, GetScale()});
    }
    // Notes the image and tile size it was called with and computes no positions. The false stands
    // in the other-image field, which this call has no value for.
    void ComputeScreenPositions(QObject* viewer, int32_t series, int32_t image, int32_t w, int32_t h) override
    {
        recorded().push_back({this, "positions", viewer, series, image, w, h, false, GetScale()});
    }
};

// Gives each test a 400 x 500 picture with a device context on it and the globals of the paint
// steps in a known state. A test fills a store, builds a TilePaint with context(), calls a single
// paint step and then looks at the recorded calls, at the picture or at the fields the step wrote
// back into the TilePaint.
class AnnotationPass : public OverlayFixture
{
protected:
    AnnotationPass()
    {
        recorded().clear();
        picture = QImage(400, 500, QImage::Format_RGB32);
        picture.fill(Background);
        dc = std::make_unique<DeviceContext>(&picture);
    }
    // Clears the list while the fixture still exists, so that no pointer to an annotation of this
    // test is left for the next one.
    ~AnnotationPass() override { recorded().clear(); }

    // The paint context of image `image`, frame `frame`, on the 400 x 500
    // picture.
    TFORM_MAIN::TilePaint context(int32_t image = 1, int32_t frame = 0)
    {
        TFORM_MAIN::TilePaint paint;
        paint.Dc = dc.get();
        paint.Series = Slot;
        paint.Image = image;
        paint.Frame = frame;
        paint.W = 400;
        paint.H = 500;
        // Text and ruler start switched on, so a test that wants one of these gates closed clears
        // just that field.
        paint.ShowText = true;
        paint.ShowRuler = true;
        paint.ZoomFactor = 1.5;
        paint.Bitmap = store.GetLeadBitmap(Slot, image, frame);
        return paint;
    }

    // Puts a recording annotation on one frame; images count from 1 and frames from 0. The frame's
    // list owns it, and the returned pointer is good only as long as it stays in that list.
    RecordingAnnotation* add(int32_t image, int32_t frame, int32_t type = AnnotationDistance)
    {
        auto annotation = std::make_unique<RecordingAnnotation>(type);
        // Taken before the move, after which the unique_ptr is empty.
        RecordingAnnotation* raw = annotation.get();
        store.GetFrameData(Slot, image, frame)->Annotations.push_back(std::move(annotation));
        return raw;
    }

    // The recorded draw calls alone, in their order; the position calls in between are left out,
    // so an index here is the place in the drawing order.
    std::vector<AnnotationCall> draws() const
    {
        std::vector<AnnotationCall> out;
        for (const AnnotationCall& c : recorded())
            if (c.operation == "draw")
                out.push_back(c);
        return out;
    }

    // The frame counter's font (DejaVu Sans, 14 pixels, bold) selected into
    // the picture's context, its texts drawn without a ground.
    std::unique_ptr<GdiFont> counterFont()
    {
        // The negative height asks for 14 pixels of character height rather than cell height. The
        // caller keeps the returned font alive, because the paint context gets only a plain
        // pointer to it.
        std::unique_ptr<GdiFont> font = CreateFont(-14, 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                                   CLIP_DEFAULT_PRECIS, 3, DEFAULT_PITCH, "DejaVu Sans");
        dc->State.Font = font->Font;
        dc->State.BkMode = TRANSPARENT;
        return font;
    }

    // A picture nothing was painted on. Size, format and ground match those of the fixture's
    // picture, so comparing the two images shows whether a step painted at all.
    QImage blank() const
    {
        QImage image(400, 500, QImage::Format_RGB32);
        image.fill(Background);
        return image;
    }

    // Declared before the device context, which is built on its address; members are destroyed in
    // reverse order, so the context goes first.
    QImage picture;
    std::unique_ptr<DeviceContext> dc;
    // On by default, because the series' own annotations are left out of the pass without it.
    ScopedGlobal<bool> mpr{MprControlOn, true};
    // No annotation is being edited, so none is skipped when drawing unless a test names one.
    ScopedGlobal<BQVAnnotation*> edited{CurrentAnnotation, nullptr};
    // With -1 no series and no image counts as the last active one, so the first paint of an
    // active image is a change.
    ScopedGlobal<int32_t> lastSeries{LastActiveSeries, -1};
    ScopedGlobal<int32_t> lastImage{LastActiveImage, -1};
};

// ---- active image ---------------------------------------------------------------------------

TEST_F(AnnotationPass, OnlyTheFirstPaintOfANewlyActiveImageRefreshesTheScoutLines)
{
    makeImages(2, 64, 64);
    change(2).ActiveImage = true;
    TFORM_MAIN::TilePaint first = context(2);
    viewer->PaintRulerAndActiveImage(first);
    EXPECT_TRUE(first.RefreshScoutLines);
    EXPECT_EQ(LastActiveSeries, Slot);
    EXPECT_EQ(LastActiveImage, 2);
    // The same image again, in a fresh paint context: the remembered series and image now match,
    // so no second refresh is asked for.
    TFORM_MAIN::TilePaint again = context(2);
    viewer->PaintRulerAndActiveImage(again);
    EXPECT_FALSE(again.RefreshScoutLines);
    // Painting an image that is not active must neither ask for a refresh nor overwrite the
    // remembered image, which stays 2.
    TFORM_MAIN::TilePaint inactive = context(1);
    viewer->PaintRulerAndActiveImage(inactive);
    EXPECT_FALSE(inactive.RefreshScoutLines);
    EXPECT_EQ(LastActiveImage, 2);
}

// ---- ruler -----------------------------------------------------------------------------------

struct ScaleCall {
    int16_t right, height;
    // The test expects 0 in r3, r9, r11, r13 and r14; they are kept so that every argument after
    // the device context is checked.
    int32_t r3;
    float spacing;
    int16_t bitmapWidth, bitmapHeight;
    float scale;
    int32_t r9;
    COLORREF colour;
    int32_t r11, pen, r13, r14;
};
// Static because the library entry is a plain function pointer, which cannot carry a reference to
// the test.
std::vector<ScaleCall>& scaleCalls()
{
    static std::vector<ScaleCall> calls;
    return calls;
}
// Takes the place of the library's ruler function. It notes its arguments and draws nothing, so
// the picture stays blank even when the library's ruler is chosen.
int16_t recordScale(HDC, int16_t right, int16_t height, int32_t r3, float spacing, int16_t bw, int16_t bh, float scale,
                    int32_t r9, COLORREF colour, int32_t r11, int32_t pen, int32_t r13, int32_t r14)
{
    scaleCalls().push_back({right, height, r3, spacing, bw, bh, scale, r9, colour, r11, pen, r13, r14});
    return 0;
}

// One setting of the gates and the number of library calls expected from it. The field "spacing"
// chooses 0.5 or 0 for both row and column spacing, and "plain" goes into ScoutInsetSuppressed.
struct RulerCase {
    const char* name;
    bool spacing, small, showRuler, plain;
    int32_t mode;
    size_t calls;
};

class RulerChoice : public AnnotationPass, public ::testing::WithParamInterface<RulerCase> {};

TEST_P(RulerChoice, TheLibrarysRulerFirst)
{
    const RulerCase& c = GetParam();
    // The list is static and still holds the calls of the case before.
    scaleCalls().clear();
    // A local object whose address the store is given, so the store has to let go of it before
    // this test ends.
    TImagingEntries entries;
    entries.InsertScale = &recordScale;
    store.SetImagingEntries(&entries);
    // Both rulers are switched on, so a recorded call shows that the library's one is chosen when
    // there is a choice.
    ScopedGlobal<bool> library(ScaleZirivav, true);
    ScopedGlobal<bool> simple(ScaleKV, true);
    change(1).RowSpacing = c.spacing ? 0.5f : 0.0f;
    change(1).ColumnSpacing = c.spacing ? 0.5f : 0.0f;
    // Stays at 0.5 even in the case without row and column spacing. That case expects no call, so
    // this value alone does not open the gate.
    change(1).PixelSpacing = 0.5f;
    viewer->ScoutInsetSuppressed = c.plain;
    TFORM_MAIN::TilePaint paint = context();
    paint.SmallTile = c.small;
    paint.ShowRuler = c.showRuler;
    paint.Mode = c.mode;
    viewer->PaintRulerAndActiveImage(paint);
    // The switch and the entries are put back before the first ASSERT, since a failing ASSERT
    // leaves the function at once and would skip them.
    viewer->ScoutInsetSuppressed = false;
    store.SetImagingEntries(nullptr);
    ASSERT_EQ(scaleCalls().size(), c.calls);
    // Only the library's ruler: the simple one would have drawn.
    EXPECT_EQ(picture, blank());
    if (c.calls == 1) {
        const ScaleCall& s = scaleCalls()[0];
        // 13 pixels in from the right edge of the tile: 400 - 13 = 387.
        EXPECT_EQ(s.right, 387);
        EXPECT_EQ(s.height, 500);
        EXPECT_EQ(s.r3, 0);
        EXPECT_FLOAT_EQ(s.spacing, 0.5f);
        EXPECT_EQ(s.bitmapWidth, 64);
        EXPECT_EQ(s.bitmapHeight, 64);
        // The zoom factor that context() sets.
        EXPECT_FLOAT_EQ(s.scale, 1.5f);
        EXPECT_EQ(s.r9, 0);
        EXPECT_EQ(s.colour, 0xFFFFFFu);
        EXPECT_EQ(s.r11, 0);
        EXPECT_EQ(s.pen, 1);
        EXPECT_EQ(s.r13, 0);
        EXPECT_EQ(s.r14, 0);
    }
}

// The first case opens every gate and gets its one call. Each of the others closes a single gate,
// so a call that turns up there points to that gate. The case names become part of the test names
// and may therefore hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gates, RulerChoice,
                         ::testing::Values(RulerCase{"Drawn", true, false, true, false, 0, 1},
                                           RulerCase{"NoPixelSpacing", false, false, true, false, 0, 0},
                                           RulerCase{"SmallTile", true, true, true, false, 0, 0},
                                           RulerCase{"CacheHitClearedTheSwitch", true, false, false, false, 0, 0},
                                           RulerCase{"PlainPicture", true, false, true, true, 0, 0},
                                           RulerCase{"DragPicture", true, false, true, false, -2, 0}),
                         [](const ::testing::TestParamInfo<RulerCase>& info) { return std::string(info.param.name); });

TEST_F(AnnotationPass, WithoutTheLibrarysRulerTheSimpleOne)
{
    // A ruler is measured only while a controller form is there.
    TNEWDATAFORM form;
    ScopedGlobal<bool> library(ScaleZirivav, false);
    ScopedGlobal<bool> simple(ScaleKV, true);
    change(1).RowSpacing = 0.5f;
    change(1).ColumnSpacing = 0.5f;
    change(1).PixelSpacing = 0.5f;
    TFORM_MAIN::TilePaint paint = context();
    viewer->PaintRulerAndActiveImage(paint);
    // The expected picture comes from the same ruler method, called directly on a second context
    // with the paint's zoom factor of 1.5. The test thus checks that the step picks this ruler and
    // passes the right arguments, not what the ruler looks like.
    QImage expected = blank();
    {
        DeviceContext other(&expected);
        viewer->DrawSimpleRuler(&other, Slot, 1.5f, 1);
    }
    // Without this check two blank pictures would count as a match.
    EXPECT_NE(picture, blank());
    EXPECT_EQ(picture, expected);
}

// ---- annotation pass -------------------------------------------------------------------------

TEST_F(AnnotationPass, AllImagesMarksTheOtherImagesAndSkipsTheEditedOne)
{
    makeImages(3, 64, 64);
    // The pass has to visit frame 1 of image 2 as well, where one of the annotations is placed.
    change(2).FrameCount = 2;
    store.GetSerieBilder(Slot)->AnnotationsAllImages = true;
    RecordingAnnotation* a1 = add(1, 0);
    RecordingAnnotation* a20 = add(2, 0);
    RecordingAnnotation* a21 = add(2, 1);
    RecordingAnnotation* a3 = add(3, 0);
    RecordingAnnotation* editedOne = add(3, 0);
    CurrentAnnotation = editedOne;
    // Image 2, frame 1 is painted, so only a21 is on the painted frame. a20 is on the same image
    // but on frame 0, and still counts as being on another image.
    TFORM_MAIN::TilePaint paint = context(2, 1);
    viewer->PaintAnnotationPass(paint);
    EXPECT_TRUE(paint.SeriesHasAnnotations);
    const std::vector<AnnotationCall> d = draws();
    // Five annotations were added, and the edited one is not drawn. The other four come in order
    // of image, then frame.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].annotation, a1);
    EXPECT_TRUE(d[0].otherImage);
    EXPECT_EQ(d[1].annotation, a20);
    EXPECT_TRUE(d[1].otherImage);
    EXPECT_EQ(d[2].annotation, a21);
    EXPECT_FALSE(d[2].otherImage);
    EXPECT_EQ(d[3].annotation, a3);
    EXPECT_TRUE(d[3].otherImage);
    // Every annotation got its positions for its own image, the edited one too.
    int32_t positions = 0;
    for (const AnnotationCall& c : recorded()) {
        if (c.operation != "positions")
            continue;
        ++positions;
        EXPECT_EQ(c.viewer, viewer.get());
        EXPECT_EQ(c.w, 400);
        EXPECT_EQ(c.h, 500);
        // a1 belongs to image 1, a3 and the edited one to image 3, and the two that remain to
        // image 2.
        EXPECT_EQ(c.image, c.annotation == a1 ? 1 : c.annotation == a3 || c.annotation == editedOne ? 3 : 2);
    }
    EXPECT_EQ(positions, 5);
}

TEST_F(AnnotationPass, OnlyThePaintedFrameWithoutAllImages)
{
    makeImages(2, 64, 64);
    // Lies on image 2 and must not be drawn while image 1 is painted.
    add(2, 0);
    RecordingAnnotation* own = add(1, 0);
    TFORM_MAIN::TilePaint paint = context(1);
    viewer->PaintAnnotationPass(paint);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].annotation, own);
    EXPECT_FALSE(draws()[0].otherImage);
}

TEST_F(AnnotationPass, AnAnnotationOnAnotherImageMarksTheSeries)
{
    makeImages(3, 64, 64);
    add(3, 0);
    TFORM_MAIN::TilePaint paint = context(1);
    viewer->PaintAnnotationPass(paint);
    // The mark is about the whole series: it is set although the only annotation is on image 3 and
    // nothing is drawn on image 1.
    EXPECT_TRUE(paint.SeriesHasAnnotations);
    EXPECT_TRUE(draws().empty());
}

struct ScaleCase {
    const char* name;
    bool print, page;
    int32_t mode;
    // The scales expected during drawing, for a measured annotation and for a presentation-state
    // graphic.
    float annotation, graphic;
    COLORREF colour, fill;
};

class AnnotationScales : public AnnotationPass, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AnnotationScales, AndPresentationStateColours)
{
    const ScaleCase& c = GetParam();
    // The screen colours differ from the print colours, so the colour found on the graphic tells
    // which pair was used.
    ScopedGlobal<uint32_t> pr(colPRAnnotation, 0x7AA0FF);
    ScopedGlobal<uint32_t> prFill(colPRAnnotationFill, 0xB9DAFF);
    ScopedGlobal<uint32_t> printPr(colPrintPRAnnotation, 0xFFFFFF);
    ScopedGlobal<uint32_t> printFill(colPrintPRAnnotationFill, 0xFFFFFF);
    RecordingAnnotation* annotation = add(1, 0);
    auto graphic = std::make_unique<RecordingAnnotation>(AnnotationLine);
    RecordingAnnotation* g = graphic.get();
    // Presentation-state graphics have a list of their own beside the frame's annotations, and a
    // switch of their own in the series.
    store.GetFrameData(Slot, 1, 0)->PRGraphics.push_back(std::move(graphic));
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    viewer->PrintViewport = c.print;
    viewer->PrintPageLayout = c.page;
    TFORM_MAIN::TilePaint paint = context();
    paint.Mode = c.mode;
    viewer->PaintAnnotationPass(paint);
    viewer->PrintViewport = false;
    viewer->PrintPageLayout = false;
    const std::vector<AnnotationCall> d = draws();
    // The annotation is drawn before the graphic, so the graphic ends up on top.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].annotation, annotation);
    EXPECT_FLOAT_EQ(d[0].scale, c.annotation);
    EXPECT_EQ(d[1].annotation, g);
    EXPECT_FLOAT_EQ(d[1].scale, c.graphic);
    EXPECT_FALSE(d[1].otherImage);
    // The scale holds only for the drawing and is back at 1 afterwards. The colours, the wide pen
    // and the missing centre mark stay on the graphic, which is why they can be read here.
    EXPECT_FLOAT_EQ(annotation->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(g->GetScale(), 1.0f);
    EXPECT_EQ(g->GetColor(), c.colour);
    EXPECT_EQ(g->GetFillColor(), c.fill);
    EXPECT_TRUE(g->GetWidePen());
    EXPECT_TRUE(g->GetNoCentreMark());
}

// On the screen annotations keep scale 1 while graphics get 3. Printing uses 3 for both, the print
// page and the drag picture 0.2 for both. The drag picture keeps the screen colours; only the two
// print cases take the print colours.
INSTANTIATE_TEST_SUITE_P(Surfaces, AnnotationScales,
                         ::testing::Values(ScaleCase{"Screen", false, false, 0, 1.0f, 3.0f, 0x7AA0FF, 0xB9DAFF},
                                           ScaleCase{"Printing", true, false, 0, 3.0f, 3.0f, 0xFFFFFF, 0xFFFFFF},
                                           ScaleCase{"PrintPage", false, true, 0, 0.2f, 0.2f, 0xFFFFFF, 0xFFFFFF},
                                           ScaleCase{"DragPicture", false, false, -2, 0.2f, 0.2f, 0x7AA0FF,
                                                     0xB9DAFF}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST_F(AnnotationPass, ThePresentationIconIsInvertedWhileTheGraphicsAreHidden)
{
    store.GetFrameData(Slot, 1, 0)->PRGraphics.push_back(std::make_unique<RecordingAnnotation>(AnnotationLine));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // Both rounds share one picture and one list, so each starts from a clean state.
        picture.fill(Background);
        recorded().clear();
        store.GetSerieBilder(Slot)->ShowPRGraphics = shown;
        TFORM_MAIN::TilePaint paint = context();
        viewer->PaintAnnotationPass(paint);
        QImage expected = blank();
        {
            DeviceContext other(&expected);
            int32_t height = 0, width = 0, top = 0, left = 0;
            // Asks for the place of icon 10 on a 400 x 500 tile, so the expected icon stands where
            // the viewer itself would put it.
            viewer->CornerIconRect(400, 500, 10, 0, height, width, top, left);
            viewer->DrawPresentationIcon(&other, left, !shown, height, width, top);
        }
        EXPECT_EQ(picture, expected);
        // The icon is painted in both rounds, but the graphic is drawn only in the round that
        // shows it.
        EXPECT_EQ(draws().size(), shown ? 1u : 0u);
    }
}

TEST_F(AnnotationPass, SeriesAnnotationsOnlyWithTheMprControl)
{
    auto control = std::make_unique<RecordingAnnotation>(AnnotationMprCutLine);
    RecordingAnnotation* raw = control.get();
    store.GetSerieBilder(Slot)->SeriesAnnotations.push_back(std::move(control));
    // A scale other than 1, to show that the pass draws a series annotation with the scale it
    // already has.
    raw->SetScale(0.5f);
    TFORM_MAIN::TilePaint paint = context();
    viewer->PaintAnnotationPass(paint);
    ASSERT_EQ(recorded().size(), 2u);
    EXPECT_EQ(recorded()[0].operation, "positions");
    // Series annotations are positioned with a tile size of 0 x 0, unlike those of a frame, which
    // get the 400 x 500 of the tile.
    EXPECT_EQ(recorded()[0].w, 0);
    EXPECT_EQ(recorded()[0].h, 0);
    EXPECT_EQ(recorded()[0].image, 1);
    EXPECT_EQ(recorded()[1].operation, "draw");
    EXPECT_FLOAT_EQ(recorded()[1].scale, 0.5f);
    recorded().clear();
    // The same paint once more with the control off: the annotation is neither positioned nor
    // drawn.
    MprControlOn = false;
    viewer->PaintAnnotationPass(paint);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(AnnotationPass, NoneWithoutTheSwitchOrOnAPlainPicture)
{
    add(1, 0);
    for (const bool plain : {false, true}) {
        // One loop variable closes one gate per round. With false the annotations are switched off
        // on a normal picture; with true they are switched on, but the picture is a plain one.
        viewer->ShowAnnotations = plain;
        viewer->ScoutInsetSuppressed = plain;
        TFORM_MAIN::TilePaint paint = context();
        viewer->PaintAnnotationPass(paint);
        EXPECT_FALSE(paint.SeriesHasAnnotations);
    }
    viewer->ShowAnnotations = true;
    viewer->ScoutInsetSuppressed = false;
    // Not even positions were asked for in either round.
    EXPECT_TRUE(recorded().empty());
}

// ---- scout label -----------------------------------------------------------------------------

TEST_F(AnnotationPass, ScoutLabelUnlessTheThumbnailWasDrawn)
{
    // Starts with the set's present value, so nothing changes yet; it is there to bring the set
    // back after the entries below are overwritten.
    ScopedGlobal<ColorSet> colours(ActiveColorSet, ActiveColorSet);
    ActiveColorSet[6] = TextColour;
    ActiveColorSet[8] = RGB(0, 0, 0);
    ScopedGlobal<int32_t> backMode(TFORM_MAIN::ActiveTextBackMode, TRANSPARENT);
    // The painted image 1 is itself the scout image of the series.
    store.GetSerieBilder(Slot)->ScoutImage = 1;
    change(1).PixelSpacing = 0.5f;
    viewer->SwitchButtonsOn = true;
    TFORM_MAIN::TilePaint paint = context();
    dc->State.Font = QFont("DejaVu Sans");
    viewer->PaintScoutLabel(paint);
    QImage expected = blank();
    {
        DeviceContext other(&expected);
        other.State.Font = QFont("DejaVu Sans");
        other.State.BkMode = TRANSPARENT;
        // The two escaped bytes are the UTF-8 form of the closing guillemet in the label.
        ShadowTextOut(&other, 3, 3, "Scout \xC2\xBB", TextColour, false);
    }
    EXPECT_NE(picture, blank());
    EXPECT_EQ(picture, expected);

    picture.fill(Background);
    paint.ScoutThumbnailDrawn = true;
    viewer->PaintScoutLabel(paint);
    EXPECT_EQ(picture, blank());
    // Back to the state that gave a label, so that the missing pixel spacing is the only reason
    // left for painting none.
    paint.ScoutThumbnailDrawn = false;
    change(1).PixelSpacing = 0.0f;
    viewer->PaintScoutLabel(paint);
    EXPECT_EQ(picture, blank());
}

// ---- text overlay forms --------------------------------------------------------------------

struct FormCase {
    const char* name;
    bool showText, plain, dose, invalid, background;
    // The header entry ("Kopf"), the legend, and the line that says the
    // texts are hidden, in the header's place but wider than it.
    bool header, legend, hiddenNote;
};

// Tells the forms of the overlay apart by where text-coloured pixels appear: at the top left for
// the header or the note, in the right half for the legend.
class TextOverlayForms : public AnnotationPass, public ::testing::WithParamInterface<FormCase> {};

TEST_P(TextOverlayForms, CompleteReducedOrNone)
{
    const FormCase& c = GetParam();
    entry(screen(), 0, 0, 0, "Kopf");
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    // An ordinary measurement, so that the legend has a line to show.
    auto result = std::make_unique<QVAnnotationFloat>(AnnotationDistance);
    store.GetFrameData(Slot, 1, 0)->Annotations.push_back(std::move(result));
    viewer->ScoutInsetSuppressed = c.plain;
    viewer->BackgroundCopy = c.background;
    change(1).DoseReport = c.dose;
    change(1).bInvalidFile = c.invalid;
    TFORM_MAIN::TilePaint paint = context();
    paint.ShowText = c.showText;
    viewer->PaintTextOverlay(paint);
    viewer->ScoutInsetSuppressed = false;
    viewer->BackgroundCopy = false;
    const QColor text = coordstest::colourOf(TextColour);
    // Header and note share this corner, so text here proves only that one of them was painted;
    // the third check tells which.
    EXPECT_EQ(countColour(picture, text, QRect(0, 0, 150, 40)) > 0, c.header || c.hiddenNote);
    EXPECT_EQ(countColour(picture, text, QRect(200, 40, 200, 400)) > 0, c.legend);
    // Columns 60 to 199 of the top rows. The header "Kopf" ends before them and the wider note
    // reaches into them, so text here means the note.
    EXPECT_EQ(countColour(picture, text, QRect(60, 0, 140, 40)) > 0, c.hiddenNote);
}

// Only the complete form has the header. The legend stays in every case but the background copy,
// and the note needs both a dose report and the text switch.
INSTANTIATE_TEST_SUITE_P(
    Forms, TextOverlayForms,
    ::testing::Values(FormCase{"Complete", true, false, false, false, false, true, true, false},
                      FormCase{"CacheHitClearedTheSwitch", false, false, false, false, false, false, true, false},
                      FormCase{"PlainPicture", true, true, false, false, false, false, true, false},
                      FormCase{"DoseReport", true, false, true, false, false, false, true, true},
                      FormCase{"DoseReportTextSwitchedOff", false, false, true, false, false, false, true, false},
                      FormCase{"InvalidFile", true, false, false, true, false, false, true, false},
                      FormCase{"BackgroundCopy", true, false, false, false, true, false, false, false}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// ---- tile border -------------------------------------------------------------------------------

struct BorderCase {
    const char* name;
    bool active, otherActive;
    int32_t layoutCode;
    bool print, magnifier;
    int32_t mode;
    // The segment type expected for the inner frame. The value for "no border" is -2 because -1 is
    // itself a type, used for the outer frame.
    int32_t type;   // -2: no border
};

class TileBorder : public AnnotationPass, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(TileBorder, TypeAndGates)
{
    const BorderCase& c = GetParam();
    // Image 1 is the painted one; image 2 only serves to make another image of the same series
    // active.
    makeImages(2, 64, 64);
    change(1).ActiveImage = c.active;
    change(2).ActiveImage = c.otherActive;
    viewer->TileLayoutCode = c.layoutCode;
    viewer->PrintViewport = c.print;
    viewer->MagnifierDrag = c.magnifier;
    TFORM_MAIN::TilePaint paint = context();
    paint.Mode = c.mode;
    viewer->PaintTileBorder(paint);
    QImage expected = blank();
    // The border is two frames: an inner one of the expected type, 498 x 398 and so two pixels
    // smaller than the tile each way, then an outer one of type -1 at the full 500 x 400. Without
    // a border the expected picture stays blank.
    if (c.type != -2) {
        DeviceContext other(&expected);
        viewer->DrawFrameSegments(&other, 1, 0, c.type, 498, 398, 1);
        viewer->DrawFrameSegments(&other, 0, 0, -1, 500, 400, 0);
    }
    viewer->PrintViewport = false;
    viewer->MagnifierDrag = false;
    EXPECT_EQ(picture, expected);
}

// With layout code 1 an active image anywhere in the series is enough for type 3; with code 5 the
// painted image has to be active itself. Printing, the drag picture and the magnifier suppress the
// border even for an active image.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileBorder,
    ::testing::Values(BorderCase{"ActiveImage", true, false, 5, false, false, 0, 3},
                      BorderCase{"SingleTileOfASeriesWithAnActiveImage", false, true, 1, false, false, 0, 3},
                      BorderCase{"GridTileOfASeriesWithAnActiveImage", false, true, 5, false, false, 0, 0},
                      BorderCase{"NothingActive", false, false, 1, false, false, 0, 0},
                      BorderCase{"Printing", true, false, 1, true, false, 0, -2},
                      BorderCase{"DragPicture", true, false, 1, false, false, -2, -2},
                      BorderCase{"Magnifier", true, false, 1, false, true, 0, -2}),
    [](const ::testing::TestParamInfo<BorderCase>& info) { return std::string(info.param.name); });

// ---- frame counter ------------------------------------------------------------------------------

TEST_F(AnnotationPass, FrameCounterCentredBelowItsOwnHeight)
{
    ScopedGlobal<ColorSet> colours(ActiveColorSet, ActiveColorSet);
    ActiveColorSet[6] = TextColour;
    const std::unique_ptr<GdiFont> font = counterFont();
    TFORM_MAIN::TilePaint paint = context();
    paint.Font = font.get();
    viewer->PaintFrameCounter(paint);
    EXPECT_EQ(picture, blank());   // one frame

    // The same image size, now with 12 frames.
    makeImages(1, 64, 64, 12);
    // Built anew because the context takes its bitmap from the store, which has just been
    // refilled. Frame 3 counts from 0 and is shown as "4/12". The new context also needs its font
    // set again.
    paint = context(1, 3);
    paint.Font = font.get();
    viewer->PaintFrameCounter(paint);
    QImage expected = blank();
    {
        DeviceContext other(&expected);
        other.State.Font = font->Font;
        other.State.BkMode = TRANSPARENT;
        // With centred alignment the x given to the text call is its middle, so 200 is the centre
        // of the 400 pixels.
        other.State.TextAlign = TA_CENTER | TA_TOP;
        const int32_t h = viewer->TextHeightInFont("Multiframe: 4/12", font.get());
        ShadowTextOut(&other, 200, h + 6, "Multiframe: 4/12", TextColour, false);
    }
    EXPECT_EQ(picture, expected);
}

// A corner text where the counter stands (a long series description on a
// narrow tile) keeps it below: the counter's rows start under the text's
// box and its shadows, still centred.
TEST_F(AnnotationPass, FrameCounterStandsBelowACornerTextAtItsPlace)
{
    ScopedGlobal<ColorSet> colours(ActiveColorSet, ActiveColorSet);
    ActiveColorSet[6] = TextColour;
    const std::unique_ptr<GdiFont> font = counterFont();
    makeImages(1, 64, 64, 19);
    TFORM_MAIN::TilePaint paint = context(1, 0);
    paint.Font = font.get();
    const int32_t h = viewer->TextHeightInFont("Multiframe: 1/19", font.get());
    // Covers columns 120 to 399 and rows h to 2h + 1. The counter would otherwise start at row h +
    // 6 around column 200, inside this box.
    const QRect description(120, h, 280, h + 2);
    // The first box ends at column 99 and row h - 1, clear of the counter's usual place, so only
    // the second one can push it down.
    paint.OverlayTextBoxes = {QRect(0, 0, 100, h), description};
    viewer->PaintFrameCounter(paint);
    // The bounds start inverted, so the first matching pixel sets all three; if none matches,
    // right stays at -1 and the check below stops the test.
    int32_t top = picture.height();
    int32_t left = picture.width();
    int32_t right = -1;
    // Looks for pixels in the exact text colour only, so the counter's shadows do not shift the
    // bounds.
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) | 0xFF000000u) == qRgb(173, 216, 230)) {
                top = std::min(top, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no counter drawn";
    EXPECT_GT(top, description.bottom() + 2) << "the counter lies over the text above it";
    // The box ends at row 2h + 1, so the first row of the counter has to lie above row 4h + 1.
    EXPECT_LT(top, description.bottom() + 2 * h) << "the counter went further down than the text asks";
    // Two pixels of tolerance, since the first and last glyphs need not fill their cells evenly.
    EXPECT_NEAR((left + right) / 2.0, 200.0, 2.0);
}

} // namespace
