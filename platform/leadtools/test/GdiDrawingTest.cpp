/*
 * Exercises the plain drawing calls on small in-memory images and checks return values, selected
 * objects and single pixels. The tests that inspect painted pixels put the device context in an
 * inner block, so it is destroyed before the image is read. Fonts and palettes are held by their
 * owning pointers for the whole test, while the context is only handed the raw pointer. Rounding
 * cases run from a parameter table, and the test that measures text first makes sure a GUI
 * application exists.
 */
#include "GdiDrawing.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

// Font metrics need the GUI application (offscreen).
void guiApplication()
{
    // Qt allows one application object per process, so a second call must not create another.
    if (QGuiApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these are
        // static rather than locals that end with the call.
        static int argc = 1;
        static char name[] = "leadtools_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);   // lives until the process ends
    }
}

// One case: a * b / c is expected to give result.
struct MulDivCase {
    int32_t a, b, c, result;
};

class MulDivTable : public ::testing::TestWithParam<MulDivCase>
{
};

TEST_P(MulDivTable, RoundsHalvesAwayFromZero)
{
    const MulDivCase& m = GetParam();
    EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.result);
}

// The first case is 960 / 72 = 13.33, giving 13; 3 / 2 = 1.5 gives 2 and -1.5 gives -2, wherever
// the minus sign stands. Division by zero and a quotient beyond 32 bits (8000000000 / 2) both give
// -1. The last case has the same product, 8000000000, but its quotient fits, so the product needs
// more than 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivTable,
                         ::testing::Values(MulDivCase{10, 96, 72, 13}, MulDivCase{1, 3, 2, 2}, MulDivCase{-1, 3, 2, -2},
                                           MulDivCase{1, -3, 2, -2}, MulDivCase{1, 3, -2, -2},
                                           MulDivCase{127, 235, 255, 117}, MulDivCase{5, 7, 0, -1},
                                           MulDivCase{2000000000, 4, 2, -1}, MulDivCase{2000000000, 4, 8, 1000000000}));

TEST(GetClipBox, IsTheWholeTarget)
{
    QImage picture(216, 120, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setClipRect(10, 10, 5, 5);   // an exposed part does not count
    DeviceContext dc(&painter);
    RECT box;
    EXPECT_EQ(GetClipBox(&dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 216, 120}));
    EXPECT_EQ(GetClipBox(nullptr, &box), ERROR_REGION);
}

TEST(PatBlt, FillsTheRectangleWithTheBrush)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        DeviceContext dc(&picture);
        SelectSolidBrush(&dc, RGB(255, 0, 0));
        // Position 2, 3 with size 4 by 2 covers columns 2 to 5 and rows 3 to 4, which the pixel
        // checks below probe at both ends.
        EXPECT_TRUE(PatBlt(&dc, 2, 3, 4, 2, PATCOPY));
        EXPECT_TRUE(PatBlt(&dc, 0, 0, 5, 0, PATCOPY));   // empty: nothing
    }
    EXPECT_EQ(picture.pixelColor(2, 3), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(5, 4), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(6, 4), QColor(Qt::white));   // right edge excluded
    EXPECT_EQ(picture.pixelColor(2, 5), QColor(Qt::white));   // bottom edge excluded
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
}

TEST(CreateFont, NegativeHeightIsTheCharacterHeight)
{
    const auto font = CreateFont(-13, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, 0, 0, 6, 0, "DejaVu Sans");
    EXPECT_EQ(font->Font.pixelSize(), 13);
    EXPECT_EQ(font->Font.weight(), QFont::Thin);
    EXPECT_EQ(font->Font.family(), "DejaVu Sans");
    // Weight 0 selects the normal weight and the sixth argument is the italic flag.
    const auto plain = CreateFont(0, 0, 0, 0, 0, 1, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "");
    EXPECT_EQ(plain->Font.weight(), QFont::Normal);
    EXPECT_TRUE(plain->Font.italic());
    // The style strategy is a set of flags, so only the one bit is compared.
    EXPECT_EQ(plain->Font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

TEST(CreateFont, PositiveHeightIsTheCellHeight)
{
    guiApplication();
    const auto font = CreateFont(30, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    QImage picture(10, 10, QImage::Format_RGB32);
    DeviceContext dc(&picture);
    const FontSelection selected(&dc, font.get());
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(&dc, "Aq", &size));
    // The measured height comes from font metrics, so a difference of up to 2 pixels from the
    // requested 30 is accepted.
    EXPECT_NEAR(size.cy, 30, 2);
}

TEST(FontSelection, GivesThePreviousFontBack)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    DeviceContext dc(&picture);
    dc.State.Font.setPixelSize(7);
    const auto font = CreateFont(-20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
    {
        const FontSelection selected(&dc, font.get());
        EXPECT_EQ(dc.State.Font.pixelSize(), 20);
    }
    EXPECT_EQ(dc.State.Font.pixelSize(), 7);
}

TEST(Pie, ClockwiseQuarterFromTwelveOClock)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        DeviceContext dc(&picture);
        SelectSolidPen(&dc, 1, RGB(255, 255, 255));
        SelectSolidBrush(&dc, RGB(255, 255, 255));
        // The call returns the previous direction, which shows that a new context starts
        // counterclockwise; the next test depends on that default.
        EXPECT_EQ(SetArcDirection(&dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
        // From 12 o'clock clockwise to 3 o'clock.
        EXPECT_TRUE(Pie(&dc, 0, 0, 64, 64, 31, -100, 200, 31));
    }
    EXPECT_EQ(picture.pixelColor(45, 15), QColor(Qt::white));   // upper right
    EXPECT_EQ(picture.pixelColor(15, 15), QColor(Qt::black));   // upper left
    EXPECT_EQ(picture.pixelColor(45, 45), QColor(Qt::black));   // lower right
}

TEST(Pie, CounterClockwiseTakesTheOtherSide)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        DeviceContext dc(&picture);
        SelectSolidPen(&dc, 1, RGB(255, 255, 255));
        SelectSolidBrush(&dc, RGB(255, 255, 255));
        // The same points without a direction set run the other way round, so the three quarters
        // left out above are filled and the upper right stays black.
        EXPECT_TRUE(Pie(&dc, 0, 0, 64, 64, 31, -100, 200, 31));
    }
    EXPECT_EQ(picture.pixelColor(45, 15), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(15, 15), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(45, 45), QColor(Qt::white));
}

TEST(Palette, EntriesFlagsSelectionAndRealising)
{
    auto palette = CreatePalette(0x300, 256);
    ASSERT_EQ(palette->Entries.size(), 256u);
    PALETTEENTRY entries[2] = {{1, 2, 3, 0}, {4, 5, 6, PC_RESERVED}};
    // Entries 254 and 255 both fit. Starting at 255 only one of the two fits, and starting at 256
    // none does; the result is the number stored, not an error. The second call does not touch
    // entry 254, so it still holds the first colour when checked.
    EXPECT_EQ(SetPaletteEntries(palette.get(), 254, 2, entries), 2u);
    EXPECT_EQ(SetPaletteEntries(palette.get(), 255, 2, entries), 1u);
    EXPECT_EQ(SetPaletteEntries(palette.get(), 256, 1, entries), 0u);
    EXPECT_EQ(palette->Entries[254].rgbRed, 1);
    EXPECT_EQ(palette->Entries[254].rgbBlue, 3);

    QImage picture(4, 4, QImage::Format_RGB32);
    DeviceContext dc(&picture);
    EXPECT_EQ(RealizePalette(&dc), 0u);   // none selected
    // Selecting returns the palette that was selected before: null at first, and this palette when
    // null is selected at the end.
    EXPECT_EQ(SelectPalette(&dc, palette.get(), false), nullptr);
    EXPECT_EQ(RealizePalette(&dc), 256u);
    EXPECT_EQ(dc.ResolveColor(PALETTEINDEX(254)), QColor(1, 2, 3));
    EXPECT_EQ(SelectPalette(&dc, nullptr, false), palette.get());
}

} // namespace
