// Text output: where the alignment puts the text, the opaque background box
// and the text colour.

#include "GdiDrawing.h"
#include "GdiText.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

namespace {

void guiApplicationForText()
{
    if (QGuiApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "leadtools_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);   // lives until the process ends
    }
}

// Bounding box of the pixels that differ from the fill.
QRect inked(const QImage& image, QColor fill)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != fill)
                box |= QRect(x, y, 1, 1);
    return box;
}

struct AlignCase {
    const char* name;
    uint32_t align;
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, ReferencePointFollowsTheAlignment)
{
    guiApplicationForText();
    const std::unique_ptr<GdiFont> font =
        CreateFont(-20, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Liberation Sans");
    QImage picture(300, 120, QImage::Format_RGB32);
    picture.fill(Qt::black);
    DeviceContext dc(&picture);
    const FontSelection selection(&dc, font.get());
    dc.State.BkMode = OPAQUE;
    dc.State.BkColor = RGB(0, 0, 255);
    dc.State.TextColor = RGB(255, 255, 255);
    dc.State.TextAlign = GetParam().align;
    ASSERT_TRUE(TextOut(&dc, 150, 60, "Wxq"));

    const QFontMetrics metrics(font->Font, &picture);
    const int w = metrics.horizontalAdvance("Wxq");
    const int h = metrics.height();
    int left = 150;
    if ((GetParam().align & TA_CENTER) == TA_CENTER)
        left = 150 - w / 2;
    else if (GetParam().align & TA_RIGHT)
        left = 150 - w;
    int top = 60;
    if ((GetParam().align & TA_BASELINE) == TA_BASELINE)
        top = 60 - metrics.ascent();
    else if (GetParam().align & TA_BOTTOM)
        top = 60 - h;
    // The opaque box is exactly the text's box.
    EXPECT_EQ(inked(picture, QColor(0, 0, 0)), QRect(left, top, w, h));
    int white = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            white += picture.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         ::testing::Values(AlignCase{"LeftTop", TA_LEFT | TA_TOP},
                                           AlignCase{"RightTop", TA_RIGHT | TA_TOP},
                                           AlignCase{"CentreBottom", TA_CENTER | TA_BOTTOM},
                                           AlignCase{"RightBaseline", TA_RIGHT | TA_BASELINE},
                                           AlignCase{"LeftBaseline", TA_LEFT | TA_BASELINE}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST(TextOutput, TransparentModeLeavesTheBackgroundAndNoSurfaceFails)
{
    guiApplicationForText();
    QImage picture(100, 40, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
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
            red = red || c.red() > 200;
        }
    EXPECT_TRUE(red);
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "x"));
}

} // namespace
