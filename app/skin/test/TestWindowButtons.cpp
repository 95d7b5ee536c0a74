// The skin's window buttons (menu band and corner strip) and the section tabs
// of the menu band.

#include "SkinTestSupport.h"

#include "LayoutMetrics.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TForm.h"
#include "TImage.h"
#include "TVistaOptik.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace skintest;

namespace {

// A hidden plain form with the skin the band and the corner form use.
std::unique_ptr<TForm> ButtonForm()
{
    auto form = std::make_unique<TForm>();
    form->setWindowFlag(Qt::FramelessWindowHint);
    form->resize(600, 100);
    // The pointer is not kept; the tests reach the skin again through SkinOf(form).
    new TVistaOptik(form.get(), 0, false, true, false, false, true, 0, 0);
    return form;
}

// The strip is 20 high and the buttons 17, so three rows of background stay visible below them.
TImage* StripOn(QWidget* parent, int width)
{
    auto* image = new TImage(parent);
    image->setGeometry(0, 0, width, 20);
    return image;
}

// The alpha byte is cut off, so that pictures with and without an alpha channel compare by colour
// alone.
QRgb Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

// The colour of the square in the middle of a button-back picture.
QRgb BackSquare(const QImage& back)
{
    return back.pixel(6, 6) & 0xFFFFFFu;
}

class WindowButtonsTest : public ::testing::Test
{
protected:
    WindowButtonsTest() { application(); }
    // Tests here change this global, and one ends with it false; it is set back for whatever runs
    // next.
    ~WindowButtonsTest() override { SectionReconstractionEnabled = true; }
};

// The buttons are counted from the right: button 1 starts 54 pixels before the edge, 500 - 54 =
// 446 or 165 - 54 = 111, and being 37 wide leaves 17 free. Button 2 starts 37 further left. The
// band's button 3 starts only 36 left of that, at 373, so it shares column 409 with button 2; the
// corner's starts at 372 and just meets it.
TEST_F(WindowButtonsTest, ButtonRectanglesFollowTheImageWidth)
{
    const struct
    {
        const char* name;
        std::array<QRect, 4> rects;
        std::vector<int> xs;
    } cases[] = {
        {"band 500", TVistaOptik::BandButtonRects(500), {446, 409, 373, 337}},
        {"band strip 165", TVistaOptik::BandButtonRects(165), {111, 74, 38, 2}},
        {"corner 500", TVistaOptik::CornerButtonRects(500), {446, 409, 372}},
    };
    for (const auto& c : cases) {
        // Runs over the listed positions, so the corner row checks three buttons; its fourth
        // rectangle has to be empty, as checked after the loop.
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(c.rects[i].x(), c.xs[i]) << c.name << " button " << i + 1;
            EXPECT_EQ(c.rects[i].y(), 0) << c.name;
            EXPECT_EQ(c.rects[i].height(), 17) << c.name;
            EXPECT_EQ(c.rects[i].width(), i == 3 ? 36 : 37) << c.name;
        }
    }
    EXPECT_TRUE(TVistaOptik::CornerButtonRects(500)[3].isEmpty());
}

TEST_F(WindowButtonsTest, TheCellsStandWhereTheRectanglesSay)
{
    auto form = ButtonForm();
    TVistaOptik* skin = SkinOf(form.get());
    TImage* band = StripOn(form.get(), 500);
    skin->DrawBandButtons(band);
    const QImage& picture = band->Picture();
    ASSERT_EQ(picture.size(), QSize(500, 20));
    // Masked like the result of Rgb, or the alpha byte of qRgb would make every comparison fail.
    const QRgb cell = qRgb(30, 30, 30) & 0xFFFFFFu;
    // The cells run from button 4's left edge to button 1's right edge.
    EXPECT_NE(Rgb(picture, 336, 14), cell);
    EXPECT_EQ(Rgb(picture, 337, 14), cell);
    // Button 1 covers 446 to 446 + 37 - 1 = 482, so 483 is the first column outside. Row 14 is
    // still within the 17 rows of the buttons.
    EXPECT_EQ(Rgb(picture, 482, 14), cell);
    EXPECT_NE(Rgb(picture, 483, 14), cell);
    // Below the buttons (17 high) the background shows.
    EXPECT_TRUE(Near(picture.pixelColor(400, 18), 28, 55, 55));

    auto other = ButtonForm();
    TImage* corner = StripOn(other.get(), 500);
    SkinOf(other.get())->DrawCornerButtons(corner);
    // The corner has no fourth button, so its cells begin at button 3, column 372.
    EXPECT_NE(Rgb(corner->Picture(), 371, 14), cell);
    EXPECT_EQ(Rgb(corner->Picture(), 372, 14), cell);
    EXPECT_EQ(Rgb(corner->Picture(), 482, 14), cell);
}

TEST_F(WindowButtonsTest, BlackBacksFillTheCornerImageBlack)
{
    for (const bool black : {true, false}) {
        auto form = ButtonForm();
        TVistaOptik* skin = SkinOf(form.get());
        skin->SetBlackButtonBack(black);
        TImage* corner = StripOn(form.get(), 500);
        skin->DrawCornerButtons(corner);
        // Pixel (1, 10) is far left of the first button at 372, so it shows the fill of the image
        // and not a cell.
        if (black)
            EXPECT_TRUE(Near(corner->Picture().pixelColor(1, 10), 0, 0, 0));
        else
            EXPECT_TRUE(Near(corner->Picture().pixelColor(1, 10), 28, 55, 55));
    }
}

// Both images belong to one skin and share its hover state. Leaving the band therefore has to
// redraw the corner too, though the pointer was never over it.
TEST_F(WindowButtonsTest, LeavingFromOverButtonTwoDrawsBothImagesNormal)
{
    auto form = ButtonForm();
    TVistaOptik* skin = SkinOf(form.get());
    TImage* band = StripOn(form.get(), 500);
    TImage* corner = StripOn(form.get(), 500);
    corner->move(0, 40);
    skin->DrawBandButtons(band);
    skin->DrawCornerButtons(corner);
    const SkinPictureSet& pictures = SkinPictures();
    // If the two backs had the same colour, the pixel checks below would hold even without a
    // redraw.
    ASSERT_NE(BackSquare(pictures.BackOver), BackSquare(pictures.BackDef));

    ASSERT_TRUE(band->OnMouseEnter);
    band->OnMouseEnter();
    // 409 + 18 = 427 is near the middle of button 2, which covers 409 to 445.
    band->OnMouseMove({}, 409 + 18, 8);
    EXPECT_TRUE(skin->HoverButton(2));
    EXPECT_EQ(Rgb(band->Picture(), 409 + 6, 7), BackSquare(pictures.BackOver));

    band->OnMouseLeave();
    EXPECT_FALSE(skin->MouseInBand());
    EXPECT_EQ(Rgb(band->Picture(), 409 + 6, 7), BackSquare(pictures.BackDef));
    EXPECT_EQ(Rgb(corner->Picture(), 409 + 6, 7), BackSquare(pictures.BackDef));
}

TEST_F(WindowButtonsTest, AReleaseOutsideEveryButtonOnlyClearsPressed)
{
    auto form = ButtonForm();
    TVistaOptik* skin = SkinOf(form.get());
    int closes = 0;
    // Counts the calls in place of ending the program.
    skin->CloseProgram = [&closes] { ++closes; };
    TImage* band = StripOn(form.get(), 500);
    skin->DrawBandButtons(band);
    const bool pinned = skin->Pinned();
    band->OnMouseEnter();
    // No move comes before the press, so the press itself has to work out which button is under
    // the pointer.
    band->OnMouseDown(Qt::LeftButton, {}, 446 + 10, 8);
    EXPECT_TRUE(skin->Pressed());
    EXPECT_TRUE(skin->HoverButton(1));
    // Pressed and hovered: the button shows back_click.
    EXPECT_EQ(Rgb(band->Picture(), 446 + 6, 7), BackSquare(SkinPictures().BackClick));

    // x = 10 is left of button 4, which starts at 337: the press ends, but neither closing nor
    // pinning is carried out.
    band->OnMouseUp(Qt::LeftButton, {}, 10, 8);
    EXPECT_FALSE(skin->Pressed());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(skin->Pinned(), pinned);

    // Released over button 1, the program closes.
    band->OnMouseDown(Qt::LeftButton, {}, 446 + 10, 8);
    band->OnMouseUp(Qt::LeftButton, {}, 446 + 10, 8);
    EXPECT_EQ(closes, 1);
}

TEST_F(WindowButtonsTest, ThePinStripFollowsThePinState)
{
    auto form = ButtonForm();
    TVistaOptik* skin = SkinOf(form.get());
    TImage* band = StripOn(form.get(), 500);
    skin->DrawBandButtons(band);
    const SkinPictureSet& pictures = SkinPictures();
    // The glyph strip's square lies 4 pixels into the strip.
    const int x = 500 - pictures.BandGlyphs.width() - 15 + 6;
    ASSERT_NE(BackSquare(pictures.BandGlyphs), BackSquare(pictures.BandGlyphsPinned));
    // SetPinned draws the strip again by itself: the picture is read after each call with no draw
    // call in between. Both states are set outright, so the test does not depend on the one the
    // skin starts with.
    skin->SetPinned(false);
    EXPECT_EQ(Rgb(band->Picture(), x, 6), BackSquare(pictures.BandGlyphs));
    skin->SetPinned(true);
    EXPECT_TRUE(skin->Pinned());
    EXPECT_EQ(Rgb(band->Picture(), x, 6), BackSquare(pictures.BandGlyphsPinned));
}

// ---- section tabs ------------------------------------------------------------

TEST_F(WindowButtonsTest, TabTagsGiveSelectionShapeAndText)
{
    // The tag is negative: -1 to -8 give the code, and a further -100 marks the tab as selected,
    // so -104 is code 4 selected. Code 5 is the one whose shape depends on the reconstruction
    // setting. The last row of cases, -9, -100 and 5, stands for tags without a tab: not selected,
    // shape 1 and text 0.
    const struct
    {
        intptr_t tag;
        bool reconstruction;
        bool selected;
        int32_t shape;
        int32_t text;
    } cases[] = {
        {-1, true, false, 0, 6},     {-101, true, true, 0, 6},   {-104, true, true, 1, 10},
        {-5, true, false, 1, 11},    {-5, false, false, 2, 11},  {-105, false, true, 2, 11},
        {-6, true, false, 2, 509},   {-8, true, false, 1, 515},  {-3, true, false, 1, 508},
        {-9, true, false, 1, 0},     {-100, true, false, 1, 0},  {5, true, false, 1, 0},
    };
    for (const auto& c : cases) {
        const MenuTabLook look = TVistaOptik::MenuTabLookFor(c.tag, c.reconstruction);
        EXPECT_EQ(look.Selected, c.selected) << c.tag;
        EXPECT_EQ(look.Shape, c.shape) << c.tag << " reconstruction " << c.reconstruction;
        EXPECT_EQ(look.TextNumber, c.text) << c.tag;
    }
}

// Draws real tabs with a small text table of its own in place of the global one. Text numbers 10
// and 11 have entries, so codes 4 and 5 get the captions HHH and Zoom.
class MenuTabTest : public WindowButtonsTest
{
protected:
    MenuTabTest()
    {
        devodirtest::writeFile(texts.file("qvlanguage.dat"), "[Deutsch]\n$10=HHH\n$11=Zoom\n");
        // The global table is moved aside and not copied; the destructor moves it back, which also
        // deletes the test's table while its folder still exists.
        saved = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>("Deutsch", texts.file("qvlanguage.dat"));
        GlobalFontName = "Arial";
        FontQuality = 3;
    }
    ~MenuTabTest() override
    {
        TextTable = std::move(saved);
        FontQuality = 6;
    }

    // Each call makes a new tab on the form and returns a copy of its picture. The tag has to be
    // set before DrawMenuTab, which takes the look from it.
    QImage drawn(intptr_t tag, int width = 120)
    {
        TImage* tab = new TImage(form.get());
        tab->setGeometry(0, 0, width, MenuButtonSize);
        tab->Tag = tag;
        SkinOf(form.get())->DrawMenuTab(tab);
        return tab->Picture();
    }

    devodirtest::TempFolder texts{"devodir-skin-tabs"};
    std::unique_ptr<QVLanguage> saved;
    // Built after the base class constructor, which has already called application(), as the form
    // needs.
    std::unique_ptr<TForm> form = ButtonForm();
};

TEST_F(MenuTabTest, ASelectedTabShowsTheSelectedBack)
{
    const SkinPictureSet& pictures = SkinPictures();
    ASSERT_NE(BackSquare(pictures.MenuSel), BackSquare(pictures.MenuDef));
    // The back is copied at (1, 0): its square lies at 5..12, the shape's
    // at 4..11 over it.
    const QImage selected = drawn(-104);
    // Column 12 is the only one of the back's square that the shape's square leaves uncovered; at
    // column 6, read below, the shape hides the back.
    EXPECT_EQ(Rgb(selected, 12, 6), BackSquare(pictures.MenuSel));
    const QImage plain = drawn(-4);
    EXPECT_EQ(Rgb(plain, 12, 6), BackSquare(pictures.MenuDef));
    EXPECT_EQ(Rgb(plain, 6, 6), BackSquare(pictures.MenuMiddle));
}

TEST_F(MenuTabTest, CodeFiveTakesTheRightShapeOnlyWithoutReconstruction)
{
    const SkinPictureSet& pictures = SkinPictures();
    ASSERT_NE(BackSquare(pictures.MenuRight), BackSquare(pictures.MenuMiddle));
    // The setting is read at each drawing, so changing it between two calls is enough to change
    // the shape of the same code.
    SectionReconstractionEnabled = true;
    EXPECT_EQ(Rgb(drawn(-5), 6, 6), BackSquare(pictures.MenuMiddle));
    SectionReconstractionEnabled = false;
    EXPECT_EQ(Rgb(drawn(-5), 6, 6), BackSquare(pictures.MenuRight));
}

TEST_F(MenuTabTest, TheTextIsCentredWithItsShadowOnePixelDownRight)
{
    // The limits 5, 12 and 25 below hold only for this height.
    ASSERT_EQ(MenuButtonSize, 32);
    const int width = 120;
    const QImage tab = drawn(-104, width);
    // Ink boxes of the white text and of its shadow, right of the shape.
    QRect white;
    QRect shadow;
    // The search starts at x = 16, clear of the squares of back and shape, which end at 12. Pixels
    // of any other colour, such as blended edges, count for neither box.
    for (int y = 0; y < tab.height(); ++y)
        for (int x = 16; x < width; ++x) {
            const QRgb p = Rgb(tab, x, y);
            if (p == 0xFFFFFFu)
                white |= QRect(x, y, 1, 1);
            else if (p == (qRgb(36, 63, 66) & 0xFFFFFFu))
                shadow |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(white.isEmpty());
    ASSERT_FALSE(shadow.isEmpty());
    // The white text covers the shadow but one pixel to the right and below.
    EXPECT_EQ(shadow.right(), white.right() + 1);
    // The text HHH has nothing below the base line, so the lower edges of both boxes are straight
    // and can be compared to the pixel.
    EXPECT_EQ(shadow.bottom(), white.bottom() + 1);
    // Centred on W / 2.
    EXPECT_LE(std::abs((white.left() + white.right()) / 2 - width / 2), 2);
    // The 20-pixel cell starts at 5: the capitals' ink lies within 5..25.
    EXPECT_GE(white.top(), 5);
    EXPECT_LE(white.bottom(), 25);
    EXPECT_LE(white.top(), 12);
}

} // namespace
