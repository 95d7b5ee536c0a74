// The theme operations: where each control's piece of the background comes
// from, the colours and fonts they set, and what a second call changes.

#include "SkinTestSupport.h"

#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TForm.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"

#include <QHeaderView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace skintest;

namespace {

// The first background picture replaced by one whose pixel (x, y) is
// (x, y, 0), for the life of the fixture.
class SkinThemeTest : public ::testing::Test
{
protected:
    // The form is given its size and the skin is built before the shared background picture is
    // swapped. The old picture goes into saved first, because the swap overwrites it in place.
    SkinThemeTest()
    {
        application();
        form.resize(600, 500);
        skin = new TVistaOptik(&form, 390, false, false, false, false, false, 0, 0);
        saved = *SkinBackgroundPicture();
        *SkinBackgroundPicture() = CoordinatePicture(256, 256);
    }
    // Runs before the members are destroyed, also when an ASSERT has ended the test early, so the
    // next test finds the shared picture as it was.
    ~SkinThemeTest() override { *SkinBackgroundPicture() = saved; }

    // The position counts from the parent's corner, so nested calls build the container chains
    // whose offsets the tests add up. The default size of 200 by 200 still fits the 256 pixel
    // picture near its corner.
    static TPanel* panelAt(QWidget* parent, int x, int y, int w = 200, int h = 200)
    {
        auto* panel = new TPanel(parent);
        panel->setGeometry(x, y, w, h);
        return panel;
    }

    // Reads one pixel of the picture that theming laid on the control, or gives an invalid colour
    // when there is no such image. Asking for Picture() also makes a picture that is still waiting
    // get drawn, so the moment of this call matters in the tests of late drawing.
    static QColor backgroundPixel(QWidget* control, int x = 0, int y = 0)
    {
        // Direct children only: a themed control nested inside this one has an image of the same
        // name, which must not be taken for this one's.
        auto* image = control->findChild<TImage*>(SkinPanelImageName, Qt::FindDirectChildrenOnly);
        if (image == nullptr)
            return QColor();
        return image->Picture().pixelColor(x, y);
    }

    TForm form;
    // Made with the form as its first argument; the fixture does not delete it.
    TVistaOptik* skin = nullptr;
    QImage saved;
};

TEST_F(SkinThemeTest, APanelTakesItsCutOutFromTwoContainers)
{
    // The cut-out starts at the panel's own place plus that of both containers: x is 10 + 30 + 50
    // = 90 and y is 20 + 40 + 60 = 120. At 100 by 100 it ends at (190, 220), inside the picture.
    TPanel* outer = panelAt(&form, 50, 60, 400, 400);
    TPanel* middle = panelAt(outer, 30, 40, 300, 300);
    TPanel* panel = panelAt(middle, 10, 20, 100, 100);
    skin->ThemePanel(panel, true);
    // Written out in numbers once, to pin the blend itself: about 0.467 of the picture's pixel
    // (90, 120, 0), that is 42, 56 and 0, is added to the base colour (28, 55, 55).
    EXPECT_TRUE(Near(backgroundPixel(panel), 28 + 42, 55 + 56, 55)) << "from (90, 120)";
    const QColor expected = BlendOnBase(90, 120, 0);
    EXPECT_TRUE(Near(backgroundPixel(panel), expected.red(), expected.green(), expected.blue()));
    // A second pixel shows that the picture is copied one to one: 5 right and 3 down in the panel
    // is 5 right and 3 down in the background.
    const QColor next = BlendOnBase(95, 123, 0);
    EXPECT_TRUE(Near(backgroundPixel(panel, 5, 3), next.red(), next.green(), next.blue()));
    EXPECT_EQ(panel->Color(), ThemeColor);
    EXPECT_EQ(panel->font().pointSize(), DefaultFontSize);
}

// ThemePanel adds the places of at most two containers, ThemeSheet those of three. Both are put at
// the same spot in the same chain, so the different start points come from the two methods alone.
TEST_F(SkinThemeTest, AFourthLevelIsNotCountedByThemePanelButByThemeSheet)
{
    TPanel* c3 = panelAt(&form, 70, 80, 480, 400);
    TPanel* c2 = panelAt(c3, 50, 60, 400, 300);
    TPanel* c1 = panelAt(c2, 30, 40, 300, 250);
    TPanel* panel = panelAt(c1, 10, 20, 100, 100);
    skin->ThemePanel(panel, false);
    // 10 + 30 + 50 = 90 and 20 + 40 + 60 = 120; the place of c3, (70, 80), is left out.
    const QColor panelExpected = BlendOnBase(90, 120, 0);
    EXPECT_TRUE(Near(backgroundPixel(panel), panelExpected.red(), panelExpected.green(), panelExpected.blue()));

    // Only 40 by 40, because the cut-out now starts at (160, 200) and must end within the 256
    // pixels; a larger one would show the bare base colour.
    TPanel* sheet = panelAt(c1, 10, 20, 40, 40);
    skin->ThemeSheet(sheet, false, 0, 0);
    // With c3 counted the start is 90 + 70 = 160 and 120 + 80 = 200.
    const QColor sheetExpected = BlendOnBase(160, 200, 0);
    EXPECT_TRUE(Near(backgroundPixel(sheet), sheetExpected.red(), sheetExpected.green(), sheetExpected.blue()));
    EXPECT_EQ(sheet->Color(), QColor(28, 55, 55));

    // The offsets move the cut-out, dy first.
    skin->ThemeSheet(sheet, false, 7, 3);
    // The third argument, 7, goes to y and the fourth, 3, to x: 160 + 3 = 163 and 200 + 7 = 207.
    // Different values are used so that a swap would show.
    const QColor shifted = BlendOnBase(163, 207, 0);
    EXPECT_TRUE(Near(backgroundPixel(sheet), shifted.red(), shifted.green(), shifted.blue()));
}

// A sheet themed before its layout sizes it (a page of a page control made
// with its form) draws its picture again for each new size, with the
// offsets of its latest theming.
TEST_F(SkinThemeTest, ASheetResizedAfterThemingIsCoveredByItsPicture)
{
    TPanel* c1 = panelAt(&form, 30, 40, 300, 250);
    TPanel* sheet = panelAt(c1, 10, 20, 40, 40);
    // Themed while still 40 by 40; the offsets given here have to be remembered for the drawing
    // after the resize.
    skin->ThemeSheet(sheet, false, 7, 3);
    // A hidden widget takes its new size only when shown.
    form.show();
    sheet->resize(120, 90);
    const QImage& picture = sheet->findChild<TImage*>(SkinPanelImageName)->Picture();
    // Asserted, since the pixel read below at (100, 80) exists only in a picture of the new size.
    ASSERT_EQ(picture.size(), QSize(120, 90));
    // The pixel lies outside the old 40 by 40 area, so only a picture drawn again can hold it. It
    // comes from (143, 147) in the background.
    const QColor expected = BlendOnBase(30 + 10 + 100 + 3, 40 + 20 + 80 + 7, 0);
    EXPECT_TRUE(Near(backgroundPixel(sheet, 100, 80), expected.red(), expected.green(), expected.blue()))
        << backgroundPixel(sheet, 100, 80).name().toStdString();
}

// A hidden sheet's picture is drawn when first looked at, from the skin and
// the place it had when it was themed: the same pixels a shown sheet got.
TEST_F(SkinThemeTest, AHiddenSheetIsDrawnLaterAsItWasThemed)
{
    // A second form with the same sizes and the same nesting. It is shown and the fixture's form
    // stays hidden, so visibility is the one difference between the two sheets.
    TForm shownForm;
    shownForm.resize(600, 500);
    auto* shownSkin = new TVistaOptik(&shownForm, 390, false, false, false, false, false, 0, 0);
    TPanel* shownSheet = panelAt(panelAt(&shownForm, 30, 40, 300, 250), 10, 20, 120, 90);
    shownForm.show();
    TPanel* hiddenSheet = panelAt(panelAt(&form, 30, 40, 300, 250), 10, 20, 120, 90);
    shownSkin->ThemeSheet(shownSheet, false, 7, 3);
    skin->ThemeSheet(hiddenSheet, false, 7, 3);

    // The skin picture and the container's place both change after the theming but before anyone
    // looks at the hidden sheet's picture. Either change would alter the pixels if the drawing
    // used the present state.
    QImage white(256, 256, QImage::Format_ARGB32);
    white.fill(Qt::white);
    *SkinBackgroundPicture() = white;
    // Drawn from here, the cut-out would start at x = 200 + 10 + 3 = 213 and, being 120 wide, run
    // past the picture's edge at 256.
    hiddenSheet->parentWidget()->move(200, 200);
    auto* hiddenImage = hiddenSheet->findChild<TImage*>(SkinPanelImageName);
    auto* shownImage = shownSheet->findChild<TImage*>(SkinPanelImageName);
    ASSERT_NE(hiddenImage, nullptr);
    ASSERT_NE(shownImage, nullptr);
    // This call is the first look at the hidden sheet's picture and so the moment it is drawn.
    const QImage later = hiddenImage->Picture();
    EXPECT_EQ(later.size(), QSize(120, 90));
    EXPECT_TRUE(later == shownImage->Picture());
    // The place at theming time, (43, 67), with the offsets 7 and 3 added to y and x.
    const QColor expected = BlendOnBase(30 + 10 + 3, 40 + 20 + 7, 0);
    EXPECT_TRUE(Near(later.pixelColor(0, 0), expected.red(), expected.green(), expected.blue()));
}

// Theming has to find and reuse the image it made before, whichever of the two methods made it. A
// new image for each call would pile up layers under the panel's children.
TEST_F(SkinThemeTest, ThemingTwiceKeepsOneBackgroundImage)
{
    TPanel* panel = panelAt(&form, 10, 10);
    skin->ThemePanel(panel, false);
    skin->ThemePanel(panel, false);
    skin->ThemeSheet(panel, false, 0, 0);
    EXPECT_EQ(panel->findChildren<TImage*>(SkinPanelImageName).size(), 1);
    // Behind the panel's other children.
    auto* label = new QPushButton(panel);
    skin->ThemePanel(panel, false);
    // Qt paints child widgets in the order of the children list, so the image at index 0 lies
    // below the button.
    EXPECT_EQ(panel->children().indexOf(panel->findChild<TImage*>(SkinPanelImageName)), 0);
    Q_UNUSED(label);
}

TEST_F(SkinThemeTest, ACutOutPastThePictureShowsTheBaseColour)
{
    // The cut-out would run from 200 to 300 in a picture 256 wide. Its first pixel would still be
    // inside, yet it shows the base colour too: a cut-out that does not fit whole is dropped
    // whole, not clipped.
    TPanel* panel = panelAt(&form, 200, 200, 100, 100);
    skin->ThemePanel(panel, false);
    EXPECT_EQ(backgroundPixel(panel), QColor(28, 55, 55));
    EXPECT_EQ(backgroundPixel(panel, 99, 99), QColor(28, 55, 55));
}

// Two trees at the same place and of the same size differ only in their columns. The column header
// takes the top of the control, so the cut-out for the rows has to start lower by the header's
// height to join up with the background around the tree.
TEST_F(SkinThemeTest, ATreeWithColumnsStartsOneHeaderLower)
{
    TPanel* host = panelAt(&form, 20, 30, 300, 300);
    auto* plain = new TElTree(host);
    plain->setGeometry(5, 6, 100, 100);
    plain->SetShowColumns(false);
    auto* columns = new TElTree(host);
    columns->setGeometry(5, 6, 100, 100);
    columns->SetShowColumns(true);
    // The header's height before the tree takes the skin's font.
    const int header = columns->header()->sizeHint().height();
    // The second argument agrees with each tree's own column setting.
    skin->ThemeTree(plain, false);
    skin->ThemeTree(columns, true);

    // Host and tree together: 20 + 5 = 25 and 30 + 6 = 36.
    const QColor top = BlendOnBase(25, 36, 0);
    EXPECT_TRUE(Near(plain->BackgroundPicture.pixelColor(0, 0), top.red(), top.green(), top.blue()));
    // With a header of height 0 both trees would have the same start, and the next check would
    // prove nothing.
    ASSERT_GT(header, 0);
    const QColor lower = BlendOnBase(25, 36 + header, 0);
    EXPECT_TRUE(Near(columns->BackgroundPicture.pixelColor(0, 0), lower.red(), lower.green(), lower.blue()));

    EXPECT_FALSE(plain->GradientBackground);
    EXPECT_EQ(plain->BkColor, ThemeColor);
    EXPECT_EQ(plain->TextColor, QColor(Qt::white));
    EXPECT_EQ(plain->FocusedSelectColor, ThemeColor);
    EXPECT_EQ(plain->DragDenyColor, QColor(Qt::red));
    // The tree without columns gets the big font step, the one with columns the small step, both
    // added to the default size.
    EXPECT_EQ(plain->font().pointSize(), DefaultFontSize + TreeBigFontSizeDiff);
    EXPECT_EQ(columns->font().pointSize(), DefaultFontSize + TreeSmallFontSizeDiff);
}

// Themed pictures are drawn when first shown; what they show is the skin of
// the moment they were themed, however the skin's picture changes meanwhile.
TEST_F(SkinThemeTest, APictureDrawnLaterShowsTheSkinOfItsTheming)
{
    // Panel, tree and memo are each themed once, and none is looked at before the skin picture
    // changes.
    TPanel* panel = panelAt(&form, 40, 50, 100, 100);
    auto* tree = new TElTree(&form);
    tree->setGeometry(60, 70, 100, 100);
    tree->SetShowColumns(false);
    auto* memo = new TElMemo(&form);
    memo->setGeometry(30, 50, 80, 60);
    skin->ThemePanel(panel, true);
    skin->ThemeTree(tree, false);
    skin->ThemeMemo(memo, 2);
    // Proves that the tree's picture has not been drawn yet; otherwise the change below would come
    // too late to test anything.
    ASSERT_TRUE(tree->BackgroundPicture.Pending());

    QImage white(256, 256, QImage::Format_ARGB32);
    white.fill(Qt::white);
    *SkinBackgroundPicture() = white;

    // Drawn from the coordinates the red is about 28 + 0.467 * 40 = 47. Drawn from the white
    // picture it would be about 147, so the two cases cannot be mixed up.
    const QColor panelExpected = BlendOnBase(40, 50, 0);
    EXPECT_TRUE(Near(backgroundPixel(panel), panelExpected.red(), panelExpected.green(), panelExpected.blue()));
    const QColor treeExpected = BlendOnBase(60, 70, 0);
    EXPECT_TRUE(Near(tree->BackgroundPicture.pixelColor(0, 0), treeExpected.red(), treeExpected.green(),
                     treeExpected.blue()));
    // From (Left, Top - caption height).
    const QColor memoExpected = BlendOnBase(30, 50 - 32, 0);
    EXPECT_TRUE(Near(memo->Background().pixelColor(0, 0), memoExpected.red(), memoExpected.green(),
                     memoExpected.blue()));
    // Reading a pixel above has drawn the picture, so nothing is left waiting.
    EXPECT_FALSE(tree->BackgroundPicture.Pending());
}

TEST_F(SkinThemeTest, MemoKindsChooseTheFontSize)
{
    // The step is set to 2 so that the expected sizes are fixed numbers. The checks in the loop
    // are EXPECTs, which do not leave the test, so the old value is put back at the end.
    const int32_t savedBig = TreeBigFontSizeDiff;
    TreeBigFontSizeDiff = 2;
    const struct
    {
        int32_t kind;
        // Kind 0 stands for a value outside 1 to 3 and gets the same size as kind 2.
        int expected;
    } cases[] = {{1, 12}, {2, 14}, {3, 16}, {0, 14}};
    for (const auto& c : cases) {
        auto* memo = new TElMemo(&form);
        memo->setGeometry(40, 50, 120, 80);
        skin->ThemeMemo(memo, c.kind);
        EXPECT_EQ(memo->font().pointSize(), c.expected) << c.kind;
        // Half as wide again; from (Left, Top - caption height).
        EXPECT_EQ(memo->Background().size(), QSize(180, 80));
        // The start is (40, 18). With a width of 120 * 3 / 2 = 180 the cut-out ends at x = 220,
        // still inside the picture.
        const QColor expected = BlendOnBase(40, 50 - 32, 0);
        EXPECT_TRUE(Near(memo->Background().pixelColor(0, 0), expected.red(), expected.green(), expected.blue()));
        EXPECT_TRUE(memo->UseBackground());
        EXPECT_EQ(memo->Color(), ThemeColor);
    }
    TreeBigFontSizeDiff = savedBig;
}

// Theming a page control does two separate things: it lays a background on the pages that exist at
// that moment, and it installs a tab painter that serves later pages as well.
TEST_F(SkinThemeTest, PageControlThemesExistingPagesAndPaintsEveryTab)
{
    auto* pages = new TElPageControl(&form);
    pages->setGeometry(10, 40, 400, 300);
    TElTabSheet* first = pages->AddPage("Eins");
    TElTabSheet* second = pages->AddPage("Zwei");
    skin->ThemePageControl(pages);
    // Added after the theming, so this page gets no background image, but its tab is still counted
    // among the painter's runs.
    TElTabSheet* later = pages->AddPage("Drei");
    EXPECT_NE(first->findChild<TImage*>(SkinPanelImageName), nullptr);
    EXPECT_NE(second->findChild<TImage*>(SkinPanelImageName), nullptr);
    EXPECT_EQ(later->findChild<TImage*>(SkinPanelImageName), nullptr);
    EXPECT_EQ(pages->Color, ThemeColor);

    // The skin's tab painter runs for every tab; its cut-out starts at
    // (Left, Top - caption height).
    int runs = 0;
    // Copied before the handler is replaced, because the counting wrapper calls it; calling
    // through OnDrawTab would make the wrapper call itself.
    const auto painter = pages->OnDrawTab;
    ASSERT_TRUE(painter);
    pages->OnDrawTab = [&](TElPageControl* sender, QPainter& canvas, TElTabSheet* page, const QRect& rect,
                           int32_t step, bool& defaultDraw) {
        ++runs;
        painter(sender, canvas, page, rect, step, defaultDraw);
        // The skin's painter leaves defaultDraw set, which the wrapper passes back to the control
        // unchanged.
        EXPECT_TRUE(defaultDraw);
    };
    // grab() paints before it returns, so the count is complete on the next line.
    const QImage shot = pages->grab().toImage();
    EXPECT_EQ(runs, 3);
    const QRect tab = pages->TabRect(first);
    const QColor expected = BlendOnBase(10, 40 - 32, 0);
    // Read 3 pixels inside the tab to keep clear of its border. That moves the colour by about 3 *
    // 0.467 = 1.4 a channel, which Near has to absorb.
    EXPECT_TRUE(Near(shot.pixelColor(tab.left() + 3, tab.top() + 3), expected.red(), expected.green(), expected.blue()));
}

TEST_F(SkinThemeTest, APageControlAboveTheCaptionShowsTheBaseColourInItsTabs)
{
    auto* pages = new TElPageControl(&form);
    // Top less the caption height is 5 - 32 = -27. A cut-out starting above the picture is dropped
    // like one that runs past its end, so the tab is exactly the base colour.
    pages->setGeometry(10, 5, 400, 300);
    pages->AddPage("Eins");
    skin->ThemePageControl(pages);
    const QImage shot = pages->grab().toImage();
    const QRect tab = pages->TabRect(pages->Pages(0));
    EXPECT_EQ(shot.pixelColor(tab.left() + 3, tab.top() + 3), QColor(28, 55, 55));
}

TEST_F(SkinThemeTest, ButtonsAndBoxesTakeTheSkinColours)
{
    // On the stack with the form as parent: both buttons are destroyed before the form, which
    // takes them off its list of children.
    TzColorBtn button(&form);
    skin->ThemeColorButton(&button);
    EXPECT_EQ(button.Color(), ThemeColor);
    EXPECT_EQ(button.HighlightColor(), ThemeHighlightColor);
    EXPECT_EQ(button.ShadowColor(), ThemeHighlightColor);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);

    QPushButton push(&form);
    // A plain push button takes the colours through its palette, where a TzColorBtn has colour
    // properties of its own.
    skin->ThemeColorButton(&push);
    EXPECT_EQ(push.palette().color(QPalette::Button), ThemeColor);
    EXPECT_EQ(push.palette().color(QPalette::ButtonText), QColor(Qt::white));
}

} // namespace
