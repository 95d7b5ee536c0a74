// The multi-line text box and the label font: the placeholder for an empty
// text, the line step, the shadow copies on screen and on paper, the box the
// hit test needs and the larger font of presentation-state texts.

#include "DrawingTestSupport.h"

#include "AnnotationTextBox.h"
#include "GdiText.h"

#include <gtest/gtest.h>

namespace {

using drawingtest::DrawingFixture;
using drawingtest::Grey;
using viewertest::ScopedGlobal;

// Each test draws through write() onto the fixture's grey canvas and reads it back with drawn().
// Where two drawings are compared, the first is kept as a QImage copy before restart() begins the
// second, and whole images are then compared.
class AnnotationTextBox : public DrawingFixture
{
protected:
    // The defaults write white on a grey canvas, so a black pixel can only come from a shadow
    // copy.
    void write(const TQVString& text, int32_t x, int32_t y, COLORREF colour = 0xFFFFFF, bool drawBox = false,
               bool suppressShadow = false)
    {
        // Both coordinate pairs get the same point and both colour parameters the same colour, so
        // no test depends on which of the two the box uses.
        DrawAnnotationTextBox(&annotation, viewer.get(), dc.get(), x, y, x, y, colour, colour, text, drawBox,
                              suppressShadow);
    }

    QVAnnotationText annotation{AnnotationText};
};

TEST_F(AnnotationTextBox, EmptyTextDrawsAnUnderscore)
{
    write("", 20, 20);
    const QImage empty = drawn();
    restart();
    write("_", 20, 20);
    EXPECT_EQ(empty, drawn());
    // Two blank canvases would be equal as well, so the placeholder must also have left white
    // pixels.
    EXPECT_GT(count(empty, Qt::white, empty.rect()), 0);
}

// The text splits into "a", an empty line and "b". With the empty line dropped, "b" belongs at 20
// + step; had it been kept, "b" would land at 20 + 2 * step and the images would differ.
TEST_F(AnnotationTextBox, EmptyLinesAreDroppedAndLinesStepByTheMeasuringHeight)
{
    const TQVString text = "a\n\nb";
    write(text, 20, 20);
    const QImage both = drawn();
    const int32_t step = viewer->TextHeightInAnnotationFont(text);
    // The height measured for the text with line breaks equals that of a single letter, so it is
    // the height of one line and can serve as the step.
    EXPECT_EQ(step, viewer->TextHeightInAnnotationFont("a"));
    EXPECT_GT(step, 20);
    restart();
    write("a", 20, 20);
    write("b", 20, 20 + step);
    EXPECT_EQ(both, drawn());
}

// One row of the table: the three inputs that decide the shadow, followed by the black pixels
// expected to the left of the letter.
struct ShadowCase {
    const char* name;
    bool printing;
    bool shadowSetting;
    bool suppress;
    bool nearCopy;   // black 1 pixel left of the letter
    bool farCopy;    // black 2 pixels left of it
};

class TextBoxShadows : public AnnotationTextBox, public ::testing::WithParamInterface<ShadowCase>
{
};

TEST_P(TextBoxShadows, BlackCopiesOneOrTwoPixelsAwayOrNone)
{
    const ShadowCase& c = GetParam();
    // PrintViewport is set by hand and goes back to false before the first ASSERT, because a
    // failing ASSERT leaves the test at once. The shadow setting is restored by its scope.
    viewer->PrintViewport = c.printing;
    ScopedGlobal<bool> setting(AnnotationShadow, c.shadowSetting);
    // The upright stem of "I" gives the middle row one clear left edge to measure the shadow from.
    write("I", 40, 40, 0xFFFFFF, false, c.suppress);
    viewer->PrintViewport = false;
    const QImage& image = drawn();
    // The middle row of the letter: its first white pixel from the left.
    int32_t top = -1;
    int32_t bottom = -1;
    // Finds the first and last rows that hold white. With white in rows 45 to 55, for instance,
    // the row examined is 50.
    for (int32_t y = 0; y < image.height(); ++y)
        if (count(image, Qt::white, QRect(0, y, image.width(), 1)) > 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    // Also guards the scan below: without a white pixel the row would be -1 and the loop would
    // find no white to stop at.
    ASSERT_GE(top, 0) << "the letter is written in its colour";
    const int32_t row = (top + bottom) / 2;
    int32_t left = 0;
    while (image.pixelColor(left, row) != QColor(Qt::white))
        ++left;
    // Comparing the test for black with the expected flag checks absence as well as presence. The
    // third pixel is grey in every case, which limits the reach to two.
    EXPECT_EQ(image.pixelColor(left - 1, row) == QColor(Qt::black), c.nearCopy) << c.name;
    EXPECT_EQ(image.pixelColor(left - 2, row) == QColor(Qt::black), c.farCopy) << c.name;
    EXPECT_EQ(image.pixelColor(left - 3, row), Grey);
    // Rows without a near copy expect no shadow at all, so black is ruled out in the whole image
    // and not just beside the stem.
    if (!c.nearCopy) {
        EXPECT_EQ(count(image, Qt::black, image.rect()), 0) << c.name;
    }
}

// The "suppressed" row keeps the shadow setting on, so that only the call's own flag can be what
// removes the copies.
INSTANTIATE_TEST_SUITE_P(Annotations, TextBoxShadows,
                         ::testing::Values(ShadowCase{"screen", false, true, false, true, false},
                                           ShadowCase{"printer", true, true, false, true, true},
                                           ShadowCase{"shadows off", false, false, false, false, false},
                                           ShadowCase{"suppressed", false, true, true, false, false}),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) {
                             // gtest accepts no spaces in parameter names, so the labels are
                             // mapped. Whatever matches no branch becomes "Screen", so a new row
                             // needs a branch of its own or two tests would share that name.
                             return std::string(info.param.name) == "shadows off" ? std::string("ShadowsOff")
                                    : std::string(info.param.name) == "suppressed" ? std::string("Suppressed")
                                    : std::string(info.param.name) == "printer"    ? std::string("Printer")
                                                                                   : std::string("Screen");
                         });

TEST_F(AnnotationTextBox, HitTestModeFillsTheTextBoxEvenWithoutDrawBox)
{
    // The expected box is measured in the label font, so the sizes follow the font and are not
    // fixed numbers.
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(&annotation, *viewer, dc.get());
    const int32_t w = viewer->TextWidthInFont("Wq", font.get());
    const int32_t h = viewer->TextHeightInFont("Wq", font.get());
    ASSERT_GT(w, 5);
    const COLORREF red = RGB(255, 0, 0);
    write("Wq", 30, 30, red, false, true);
    const QImage plain = drawn();
    // The strokes alone cover less than half the box, which shows that the full count further down
    // comes from the fill.
    EXPECT_LT(count(plain, QColor(255, 0, 0), QRect(30, 30, w, h)), w * h / 2);

    restart();
    {
        ScopedGlobal<bool> hitTest(AnnotationHitTestMode, true);
        write("Wq", 30, 30, red, false, true);
    }
    const QImage& marked = drawn();
    // All w * h pixels are red, while the pixels at 30 + w and 30 + h, the first beyond the right
    // and lower edges, stay grey. The fill is therefore exactly the measured size.
    EXPECT_EQ(count(marked, QColor(255, 0, 0), QRect(30, 30, w, h)), w * h);
    EXPECT_EQ(marked.pixelColor(30 + w, 30), Grey);
    EXPECT_EQ(marked.pixelColor(30, 30 + h), Grey);
}

TEST_F(AnnotationTextBox, PresentationStateTextsUseOneAndAHalfTimesTheOverlayHeight)
{
    const std::unique_ptr<GdiFont> plain = CreateAnnotationLabelFont(&annotation, *viewer, dc.get());
    EXPECT_EQ(plain->Font.pixelSize(), 13);
    // The wide pen is what switches the label font to the larger size. One and a half times 13 is
    // 19.5, and the expected 19 shows that the fraction is dropped.
    annotation.SetWidePen(true);
    const std::unique_ptr<GdiFont> wide = CreateAnnotationLabelFont(&annotation, *viewer, dc.get());
    EXPECT_EQ(wide->Font.pixelSize(), 19);
    EXPECT_EQ(wide->Font.family(), "DejaVu Sans");
    EXPECT_EQ(wide->Font.weight(), 200);
}

TEST_F(AnnotationTextBox, ShadowedLabelIsNotWrittenAtAllUnderSuppressShadow)
{
    // Here the flag leaves out the letter too, unlike in DrawAnnotationTextBox, where it removes
    // only the black copies.
    WriteShadowedLabel(*viewer, dc.get(), 40, 40, "I", 0xFFFFFF, TA_LEFT, true);
    EXPECT_EQ(drawn(), canvas(200, 200, Grey));
    restart();
    {
        // As the measurement renderers write it: in the label font.
        const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(&annotation, *viewer, dc.get());
        // Declared after the font and so destroyed before it, which means the font outlives its
        // selection into the device context.
        const FontSelection selection(dc.get(), font.get());
        WriteShadowedLabel(*viewer, dc.get(), 40, 40, "I", 0xFFFFFF, TA_LEFT, false);
    }
    const QImage& label = drawn();
    EXPECT_GT(count(label, Qt::white, label.rect()), 0);
    EXPECT_GT(count(label, Qt::black, label.rect()), 0);
}

TEST_F(AnnotationTextBox, MeasuringFontIs24PixelsOnScreenAndThePrintHeightOnPaper)
{
    EXPECT_NEAR(viewer->TextHeightInAnnotationFont("Aq"), 24, 2);
    const int32_t screenWidth = viewer->TextWidthInAnnotationFont("Aq");
    EXPECT_GT(screenWidth, viewer->TextWidthInAnnotationFont("A"));
    // The print height replaces the screen height of about 24. At 60 the text is 2.5 times as
    // high, so its width must be more than double.
    viewer->PrintViewport = true;
    viewer->PrintTextHeight = 60;
    EXPECT_NEAR(viewer->TextHeightInAnnotationFont("Aq"), 60, 2);
    EXPECT_GT(viewer->TextWidthInAnnotationFont("Aq"), 2 * screenWidth);
    viewer->PrintViewport = false;
}

TEST_F(AnnotationTextBox, NothingWithoutAViewerWindow)
{
    // A plain QObject and a null pointer both have to leave the canvas untouched, even with the
    // box requested.
    QObject other;
    DrawAnnotationTextBox(&annotation, &other, dc.get(), 10, 10, 10, 10, 0xFFFFFF, 0, "text", true, false);
    DrawAnnotationTextBox(&annotation, nullptr, dc.get(), 10, 10, 10, 10, 0xFFFFFF, 0, "text", true, false);
    EXPECT_EQ(drawn(), canvas(200, 200, Grey));
}

} // namespace
