// Text output: where the alignment puts the text, the opaque background box
// and the text colour.

#include "GdiDrawing.h"
#include "GdiText.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

// Renders short strings through TextOut into small in-memory images and judges the result by its
// pixels. A test first makes sure a Qt application object exists, since Qt's fonts need one, then
// puts a DeviceContext over a QImage, sets the mode, colours and alignment in its State and
// writes. The picture is compared with a box computed from QFontMetrics, with a copy taken
// beforehand, or with what a plain QPainter draws from the same font. TextOut's return value is
// checked too: an empty text succeeds, a null device fails.
void guiApplicationForText()
{
    // Qt allows one application object per process, so only the first caller creates it and the
    // tests can run alone or in any order. The final 0 of setenv keeps a platform that the
    // environment has already chosen.
    if (QGuiApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static rather than locals of this call.
        static int argc = 1;
        static char name[] = "leadtools_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);   // lives until the process ends
    }
}

// Bounding box of the pixels that differ from the fill.
QRect inked(const QImage& image, QColor fill)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel, so an untouched image
    // returns a null box. Differing pixels at (2,3) and (5,4) give QRect(2, 3, 4, 2).
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != fill)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The name becomes the suffix of the generated test's name, so it must be unique and made of
// letters, digits or underscores.
struct AlignCase {
    const char* name;
    uint32_t align;
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

// The reference point is fixed at (150, 60) and the alignment decides which part of the text's box
// lies on it.
TEST_P(TextAlignment, ReferencePointFollowsTheAlignment)
{
    guiApplicationForText();
    // Without antialiasing a glyph pixel has the full text colour, which the count of pure white
    // pixels below relies on.
    const std::unique_ptr<GdiFont> font =
        CreateFont(-20, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Liberation Sans");
    QImage picture(300, 120, QImage::Format_RGB32);
    picture.fill(Qt::black);
    DeviceContext dc(&picture);
    const FontSelection selection(&dc, font.get());
    // Fill, box and text have three different colours: blue and white both count as inked against
    // black, while white alone shows the glyphs.
    dc.State.BkMode = OPAQUE;
    dc.State.BkColor = RGB(0, 0, 255);
    dc.State.TextColor = RGB(255, 255, 255);
    dc.State.TextAlign = GetParam().align;
    ASSERT_TRUE(TextOut(&dc, 150, 60, "Wxq"));

    // Measured for the picture as paint device, so that the expected size uses the resolution the
    // text is drawn at.
    const QFontMetrics metrics(font->Font, &picture);
    const int w = metrics.horizontalAdvance("Wxq");
    const int h = metrics.height();
    int left = 150;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole mask is compared and centre is tested
    // first; a plain bit test would take centred text for right-aligned. An odd width of 41 puts
    // the left edge at 150 - 20 = 130.
    if ((GetParam().align & TA_CENTER) == TA_CENTER)
        left = 150 - w / 2;
    else if (GetParam().align & TA_RIGHT)
        left = 150 - w;
    int top = 60;
    // The same holds here: TA_BASELINE contains the bit of TA_BOTTOM and has to be tested before
    // it.
    if ((GetParam().align & TA_BASELINE) == TA_BASELINE)
        top = 60 - metrics.ascent();
    else if (GetParam().align & TA_BOTTOM)
        top = 60 - h;
    // The opaque box is exactly the text's box.
    EXPECT_EQ(inked(picture, QColor(0, 0, 0)), QRect(left, top, w, h));
    // The box alone would also pass the check above, so some white pixels must prove that glyphs
    // were drawn over it.
    int white = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            white += picture.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 20);
}

// Together the cases use each horizontal and each vertical alignment at least once.
INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         ::testing::Values(AlignCase{"LeftTop", TA_LEFT | TA_TOP},
                                           AlignCase{"RightTop", TA_RIGHT | TA_TOP},
                                           AlignCase{"CentreBottom", TA_CENTER | TA_BOTTOM},
                                           AlignCase{"RightBaseline", TA_RIGHT | TA_BASELINE},
                                           AlignCase{"LeftBaseline", TA_LEFT | TA_BASELINE}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// An empty text, even on an opaque background, changes no pixel and leaves
// the painter's pen as it was; it is no failure.
TEST(TextOutput, AnEmptyTextDrawsNothing)
{
    guiApplicationForText();
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    // QImage shares its pixels until one side is written to, so this copy keeps the old content if
    // drawing changes the picture.
    const QImage before = picture;
    {
        // The inner block destroys the device context before the picture is compared.
        DeviceContext dc(&picture);
        dc.State.BkMode = OPAQUE;
        dc.State.BkColor = RGB(0, 0, 255);
        dc.State.TextColor = RGB(255, 0, 0);
        // A pen colour unlike both the text and the background colour, so that a pen left behind
        // by TextOut would be noticed.
        dc.Painter().setPen(QColor(1, 2, 3));
        for (const uint32_t align : {TA_LEFT | TA_TOP, TA_CENTER | TA_BOTTOM, TA_RIGHT | TA_BASELINE}) {
            dc.State.TextAlign = align;
            EXPECT_TRUE(TextOut(&dc, 30, 15, ""));
        }
        EXPECT_EQ(dc.Painter().pen().color(), QColor(1, 2, 3));
    }
    EXPECT_EQ(picture, before);
}

TEST(TextOutput, TransparentModeLeavesTheBackgroundAndNoSurfaceFails)
{
    guiApplicationForText();
    QImage picture(100, 40, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        // The background colour is set although the mode is transparent: a single blue pixel
        // afterwards means the mode was ignored.
        DeviceContext dc(&picture);
        dc.State.BkMode = TRANSPARENT;
        dc.State.BkColor = RGB(0, 0, 255);
        dc.State.TextColor = RGB(255, 0, 0);
        ASSERT_TRUE(TextOut(&dc, 2, 2, "Hi"));
    }
    bool red = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c = picture.pixelColor(x, y);
            EXPECT_NE(c, QColor(0, 0, 255));
            // No font is selected here, so glyph edges may be blended with the black fill; a
            // strong red is enough and exact equality is not asked for.
            red = red || c.red() > 200;
        }
    EXPECT_TRUE(red);
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "x"));
}

} // namespace

namespace {

// Height, weight, underline and antialiasing go into CreateFont; the text is UTF-8, as
// QString::fromStdString expects.
struct ShapedCase {
    const char* name;
    int32_t height;
    int32_t weight;
    bool underline;
    bool antialiased;
    const char* text;
};

// The text as the painter writes it itself at the same place.
QImage paintedByThePainter(const GdiFont& font, const char* text, int32_t x, int32_t y)
{
    // Size, fill and text colour must match those in the test's own writing lambda, because whole
    // images are compared.
    QImage picture(260, 80, QImage::Format_RGB32);
    picture.fill(QColor(40, 60, 80));
    QPainter painter(&picture);
    painter.setFont(font.Font);
    painter.setPen(QColor(250, 200, 20));
    // QPainter::drawText takes the baseline, while the test writes with TA_TOP, so the ascent is
    // added to y.
    const QFontMetrics metrics(font.Font, &picture);
    painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
    return picture;
}

class ShapedTexts : public ::testing::TestWithParam<ShapedCase> {};

// Texts are shaped once per font and resolution and their glyphs drawn
// again: every writing, the first and the later ones, equals the painter's
// own, and a text or a size changed in between, or right after the same text
// in another size, is written as itself, not as what was shaped before.
TEST_P(ShapedTexts, WriteAsThePainterWritesThemEveryTime)
{
    guiApplicationForText();
    const ShapedCase& c = GetParam();
    auto fontOf = [&](int32_t height) {
        return CreateFont(height, 0, 0, 0, c.weight, 0, c.underline, 0, ANSI_CHARSET, 0, 0,
                          c.antialiased ? DEFAULT_QUALITY : NONANTIALIASED_QUALITY, 0, "Liberation Sans");
    };
    // Each call starts with a new picture and a new context, so nothing can be carried from one
    // writing to the next through these two.
    auto written = [&](GdiFont& font, const char* text) {
        QImage picture(260, 80, QImage::Format_RGB32);
        picture.fill(QColor(40, 60, 80));
        DeviceContext dc(&picture);
        const FontSelection selection(&dc, &font);
        dc.State.BkMode = TRANSPARENT;
        dc.State.TextColor = RGB(250, 200, 20);
        dc.State.TextAlign = TA_LEFT | TA_TOP;
        EXPECT_TRUE(TextOut(&dc, 7, 9, text));
        return picture;
    };
    const std::unique_ptr<GdiFont> font = fontOf(c.height);
    // Half as large again with the sign kept: -14 becomes -21. The heights in the cases are even,
    // so the division loses nothing.
    const std::unique_ptr<GdiFont> larger = fontOf(c.height * 3 / 2);
    // Both fonts outlive the two rounds, so the second round repeats every writing after other
    // texts and sizes have come between.
    for (int32_t round = 0; round < 2; ++round) {
        EXPECT_EQ(written(*font, c.text), paintedByThePainter(*font, c.text, 7, 9)) << "round " << round;
        // The same text right after itself, then right after itself in
        // another font.
        EXPECT_EQ(written(*font, c.text), paintedByThePainter(*font, c.text, 7, 9)) << "round " << round;
        EXPECT_EQ(written(*larger, c.text), paintedByThePainter(*larger, c.text, 7, 9)) << "round " << round;
        // Another text in the first font, and then the first text in the larger font, so text and
        // font change at once.
        EXPECT_EQ(written(*font, "W 400 / C 40"), paintedByThePainter(*font, "W 400 / C 40", 7, 9));
        EXPECT_EQ(written(*larger, c.text), paintedByThePainter(*larger, c.text, 7, 9));
    }
}

// The umlaut literal is split in two because a hex escape takes every hex digit that follows:
// unsplit, the b of "bung" would become part of the escape.
INSTANTIATE_TEST_SUITE_P(Text, ShapedTexts,
                         ::testing::Values(ShapedCase{"Plain", -14, 400, false, true, "Abdomen 5 mm"},
                                           ShapedCase{"Bold", -20, 700, false, true, "W: 1500 C: -600"},
                                           ShapedCase{"Underlined", -16, 400, true, true, "Serie 3 / Bild 12"},
                                           ShapedCase{"Aliased", -12, 400, false, false, "12.5 mm"},
                                           ShapedCase{"Umlaut", -18, 400, false, true, "\xC3\x9C" "bung"}),
                         [](const ::testing::TestParamInfo<ShapedCase>& info) { return std::string(info.param.name); });

} // namespace
