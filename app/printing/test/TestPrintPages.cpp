// The print window's pages: the grid parser, grid and template geometry,
// the logo strip, the print viewports' settings, page captions and deleting.

#include "PrintWindowTestSupport.h"

#include "../../ui/test/SkinFontSupport.h"

#include "LayoutMetrics.h"
#include "TImage.h"

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>

using printtest::PrintWindowFixture;

namespace {

// The tests choose a list entry and an orientation button, call addSymPage or addTemplatePage, and
// then read the result by page index through paper() and viewports(). A new page goes to the end
// and becomes the active one, so a test that adds pages can count their indexes itself. Settings
// such as PrintLogo have to be set before the page is added, because they shape it while it is
// built.
class PrintPages : public PrintWindowFixture
{
};

// This reads the viewport's own Bounds fields, not the widget's geometry(). The test that resizes
// the window compares geometry() instead.
QRect viewportBounds(const TFORM_MAIN* viewport)
{
    return {viewport->BoundsLeft, viewport->BoundsTop, viewport->BoundsWidth, viewport->BoundsHeight};
}

} // namespace

TEST_F(PrintPages, TheGridListHoldsTheTwentyOneLayoutsAndTheParserReadsColumnsThenRows)
{
    ASSERT_EQ(printer->zcComboBox3->count(), 21);
    EXPECT_EQ(printer->zcComboBox3->itemText(0).toStdString(), "Orientierung  1 x 1");
    EXPECT_EQ(printer->zcComboBox3->itemText(20).toStdString(), "Orientierung  8 x 6");
    for (int32_t i = 0; i < 21; ++i) {
        printer->zcComboBox3->SetItemIndex(i);
        const std::string text = printer->zcComboBox3->Text();
        int32_t rows = 0;
        int32_t columns = 0;
        // The call takes rows first, while the text names columns first: "Orientierung  6 x 8"
        // gives 6 columns and 8 rows. The digits stand at positions 14 and 18, after the twelve
        // letters and two spaces, so this check holds for single digits only.
        printer->getSymVPOrientation(rows, columns);
        EXPECT_EQ(columns, text[14] - '0') << text;
        EXPECT_EQ(rows, text[18] - '0') << text;
    }
    struct Case {
        const char* text;
        int32_t rows, columns;
    } cases[] = {{"", 7, 9}, {"Raster  3 x 4", 7, 9}, {"Orientierung  9 x 9", 7, 9}, {"Orientierung", 7, 9}};
    // 7 and 9 are marks put in before the call. A text the parser does not accept must leave both
    // as they were, even the well-formed "9 x 9", which is not in the list. A caller therefore has
    // to set its own defaults first.
    for (const Case& c : cases) {
        // setEditText works only on an editable box, and these texts are not entries of the list.
        printer->zcComboBox3->setEditable(true);
        printer->zcComboBox3->setEditText(QString::fromUtf8(c.text));
        int32_t rows = 7;
        int32_t columns = 9;
        printer->getSymVPOrientation(rows, columns);
        EXPECT_EQ(rows, c.rows) << c.text;
        EXPECT_EQ(columns, c.columns) << c.text;
        printer->zcComboBox3->setEditable(false);
    }
    // An empty list gives one viewport.
    printer->zcComboBox3->SetItemIndex(-1);
    printer->addSymPage();
    EXPECT_EQ(viewports(0).size(), 1u);
}

TEST_F(PrintPages, GridPagesHaveTheirCellsNumbersCaptionsAndSettings)
{
    viewertest::ScopedGlobal<bool> scout(PrintScoutOnSeries, true);
    printer->rbVorPor->setChecked(true);
    printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  3 x 4"));
    printer->addSymPage();
    ASSERT_EQ(printer->PageCount(), 1);
    EXPECT_EQ(paper(0)->geometry(), QRect(96, 3, 498, 694));
    const auto vps = viewports(0);
    ASSERT_EQ(vps.size(), 12u);
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            // The viewports come row by row: with 3 columns, row 2 and column 1 is entry 2 * 3 + 1
            // = 7.
            const TFORM_MAIN* vp = vps[static_cast<size_t>(i * 3 + j)];
            // The room of 494 x 690 is divided in whole pixels: 494 / 3 gives 164 and 690 / 4
            // gives 172. The remainder, 2 pixels each way, stays unused at the right and bottom.
            EXPECT_EQ(viewportBounds(vp), QRect(164 * j + 2, 172 * i + 2, 164, 172));
            EXPECT_EQ(vp->ViewerNumber, 10001 + i * j);
            EXPECT_EQ(vp->Caption(), "Viewport " + std::to_string(j));
            // A new viewport's slot reads 999 until InsertLoadedSeries puts a series number there.
            EXPECT_EQ(vp->SeriesSlot, 999);
            EXPECT_EQ(vp->MonitorIndex, 0);
            EXPECT_FALSE(vp->KeyPreview);
            EXPECT_TRUE(vp->OrientationLabelsOn && vp->OverlayTextOn && vp->ScaleOn && vp->ScoutInsetShown);
            EXPECT_FALSE(vp->PaletteBarOn || vp->SwitchButtonsOn);
            EXPECT_TRUE(vp->ThumbnailFonts && vp->PrintPageLayout);
        }
    }

    printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  6 x 8"));
    printer->addSymPage();
    auto big = viewports(1);
    ASSERT_EQ(big.size(), 48u);
    // With 6 columns and 8 rows the cells are 494 / 6 = 82 wide and 690 / 8 = 86 high. Entry 5
    // ends the first row and entry 6 starts the second, so swapped columns and rows would show
    // here although both grids have 48 cells.
    EXPECT_EQ(viewportBounds(big[5]).left(), 82 * 5 + 2);
    EXPECT_EQ(viewportBounds(big[6]).top(), 86 + 2);
    printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  8 x 6"));
    printer->addSymPage();
    big = viewports(2);
    ASSERT_EQ(big.size(), 48u);
    // Now 8 columns and 6 rows: 494 / 8 = 61 and 690 / 6 = 115, and the second row starts at entry
    // 8.
    EXPECT_EQ(viewportBounds(big[7]).left(), 61 * 7 + 2);
    EXPECT_EQ(viewportBounds(big[8]).top(), 115 + 2);
}

TEST_F(PrintPages, TheLogoStripTakesItsEdgeAndTheViewportsShareTheRest)
{
    viewertest::ScopedGlobal<bool> logoOn(PrintLogo, true);
    // On the short side the strip lies at the bottom in portrait and at the right in landscape; on
    // the long side it is the other way round. It takes 10 pixels from the viewport in that one
    // direction: portrait's 494 x 690 becomes 494 x 680 or 484 x 690.
    struct Case {
        bool portrait, shortSide;
        QRect strip;
        int32_t width, height; // what the 1 x 1 viewport gets
    } cases[] = {
        {true, true, QRect(3, 683, 491, 10), 494, 680},
        {false, true, QRect(683, 3, 10, 491), 680, 494},
        {true, false, QRect(487, 3, 10, 687), 484, 690},
        {false, false, QRect(3, 487, 687, 10), 690, 484},
    };
    int32_t page = 0;
    for (const Case& c : cases) {
        // The setting lasts for one turn of the loop, so the page has to be built and measured
        // within it.
        viewertest::ScopedGlobal<bool> side(PrintLogoShortSide, c.shortSide);
        (c.portrait ? printer->rbVorPor : printer->rbVorLan)->setChecked(true);
        printer->zcComboBox3->SetItemIndex(0);
        printer->addSymPage();
        auto* strip = paper(page)->findChild<TPanel*>("Logo", Qt::FindDirectChildrenOnly);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->geometry(), c.strip) << page;
        const auto vps = viewports(page);
        ASSERT_EQ(vps.size(), 1u);
        EXPECT_EQ(viewportBounds(vps[0]), QRect(2, 2, c.width, c.height)) << page;
        auto* image = strip->findChild<TImage*>("Image", Qt::FindDirectChildrenOnly);
        ASSERT_NE(image, nullptr);
        // The picture is made at the strip's exact size, so it needs no scaling on the paper.
        EXPECT_EQ(image->Picture().size(), c.strip.size());
        EXPECT_EQ(image->Picture().depth(), 32);
        ++page;
    }
    // A page made without the setting reserves no strip.
    viewertest::ScopedGlobal<bool> logoOff(PrintLogo, false);
    printer->rbVorPor->setChecked(true);
    // The loop leaves page at 4, which is the index of the page added here.
    printer->addSymPage();
    EXPECT_EQ(paper(page)->findChild<TPanel*>("Logo"), nullptr);
    EXPECT_EQ(viewportBounds(viewports(page)[0]), QRect(2, 2, 494, 690));
}

TEST_F(PrintPages, TemplatePagesPlaceTheirRectanglesAndCopyTheirSettings)
{
    // The four fractions are left, top, right and bottom of the paper. The first rectangle is the
    // upper right quarter, and its expected bounds agree with 496 x 692 of room starting at 2:
    // left 0.5 * 496 + 2 = 250, width 248, height 346.
    LayoutTemplate& layout = addTemplate(0, "Zwei", 1, {{0.5F, 0.0F, 1.0F, 0.5F}, {0.0F, 0.5F, 0.5F, 1.0F}});
    // The template counts its viewports from 1 and the page's list from 0, so the settings of
    // Viewports[1] are checked on vps[0] and those of Viewports[2] on vps[1].
    layout.Viewports[1].ShowScout = 1;
    layout.Viewports[1].ShowText = 1;
    layout.Viewports[2].ShowScale = 1;
    layout.Viewports[2].ShowOrientation = 1;
    layout.Viewports[2].ShowPalette = 1;
    layout.Viewports[2].Orientation = 5;
    addTemplate(1, "Leer", 2, {});
    printer->rbVorPor->setChecked(true);

    printer->zcComboBox2->SetItemIndex(0);
    printer->addTemplatePage();
    EXPECT_EQ(paper(0)->geometry(), QRect(96, 3, 498, 694));
    const auto vps = viewports(0);
    ASSERT_EQ(vps.size(), 2u);
    EXPECT_EQ(viewportBounds(vps[0]), QRect(250, 2, 248, 346));
    // Template viewers are numbered from 1001, apart from the grid viewers, which start at 10001.
    EXPECT_EQ(vps[0]->ViewerNumber, 1001);
    EXPECT_EQ(vps[1]->Caption(), "Viewport 2");
    EXPECT_TRUE(vps[0]->ScoutInsetShown && vps[0]->OverlayTextOn);
    EXPECT_FALSE(vps[0]->ScaleOn || vps[0]->OrientationLabelsOn || vps[0]->PaletteBarOn);
    EXPECT_TRUE(vps[1]->ScaleOn && vps[1]->OrientationLabelsOn && vps[1]->PaletteBarOn);
    EXPECT_FALSE(vps[1]->ScoutInsetShown || vps[1]->OverlayTextOn);
    // The template's Orientation arrives as the viewport's tile layout code; code 5 divides the
    // viewport into four tiles.
    EXPECT_EQ(vps[1]->TileLayoutCode, 5);
    EXPECT_EQ(vps[1]->TileRows() * vps[1]->TileCols(), 4);
    for (const TFORM_MAIN* vp : vps) {
        EXPECT_FALSE(vp->SwitchButtonsOn || vp->KeyPreview);
        EXPECT_TRUE(vp->ThumbnailFonts && vp->PrintPageLayout);
        EXPECT_EQ(vp->SeriesSlot, 999);
    }
    // The flag must be down again once addTemplatePage returns.
    EXPECT_FALSE(printer->BuildingTemplate);

    // Alignment 2 is landscape whatever the button says; no rectangle gives
    // the paper alone.
    printer->zcComboBox2->SetItemIndex(1);
    printer->addTemplatePage();
    EXPECT_EQ(paper(1)->geometry(), QRect(3, 96, 694, 498));
    EXPECT_TRUE(viewports(1).empty());
    // No template chosen: a blank page.
    printer->zcComboBox2->SetItemIndex(-1);
    printer->addTemplatePage();
    EXPECT_TRUE(viewports(2).empty());
}

// The skin gives the window the program's font, larger than the design's 8
// points: the labels and the orientation buttons still show their whole
// texts ("Symmetrisches Layout", not "Symmetrisches L"), in both directions.
TEST_F(PrintPages, TheLabelsAndOrientationButtonsShowTheirWholeTextsInTheProgramsFont)
{
    const std::unique_ptr<TImagePrinter> window = uitest::MakeAtFontSize<TImagePrinter>(14);
    ASSERT_TRUE(uitest::IsProgramFont(window->font(), 14));
    const std::vector<std::pair<QWidget*, std::string>> controls = {
        {window->Label1, "Symmetrisches Layout"}, {window->Label2, "Vorlage"},  {window->Label26, "Anzahl Kopien"},
        {window->rbVorPor, "Hoch"},              {window->rbVorLan, "Quer"}};
    for (const auto& [control, text] : controls) {
        SCOPED_TRACE(text);
        // Each control is either a label or a radio button, so exactly one of the two casts
        // succeeds. The size hint follows the font, so a control at least that large shows its
        // whole text.
        const auto* label = qobject_cast<QLabel*>(control);
        const auto* radio = qobject_cast<QRadioButton*>(control);
        EXPECT_EQ((label != nullptr ? label->text() : radio->text()).toStdString(), text);
        EXPECT_GE(control->width(), control->sizeHint().width());
        EXPECT_GE(control->height(), control->sizeHint().height());
    }
    // Wider than designed, the buttons still keep their places and clear each other.
    EXPECT_EQ(window->rbVorPor->pos(), QPoint(70, 118));
    EXPECT_EQ(window->rbVorLan->pos(), QPoint(184, 118));
    // With the buttons fixed at x 70 and 184, this limits the portrait button to a width of 115.
    EXPECT_LE(window->rbVorPor->geometry().right(), window->rbVorLan->x());
}

// The skin's caption is 32 pixels high at the program's 14 points: the grid
// group's white frame keeps its top edge below it, and its sides still meet
// its bottom edge.
TEST_F(PrintPages, TheGridGroupsFrameShowsItsTopEdgeBelowTheCaption)
{
    // The caption height has to be set before the window is made, because its frames are placed by
    // it.
    viewertest::ScopedGlobal<int32_t> titleSize(SkinTitleSize, 32);
    const std::unique_ptr<TImagePrinter> window = uitest::MakeAtFontSize<TImagePrinter>(14);
    const auto* caption = window->findChild<QWidget*>(QStringLiteral("VistaOptikCaption"));
    ASSERT_NE(caption, nullptr);
    auto frame = [&](int32_t number) {
        const auto* panel = window->findChild<QWidget*>(QString::fromStdString("Panel" + std::to_string(number)));
        return panel != nullptr ? panel->geometry() : QRect();
    };
    // Panel 1 is the top line, 2 and 3 are the sides and 4 is the bottom line.
    const QRect top = frame(1);
    EXPECT_GT(top.top(), caption->geometry().bottom());
    EXPECT_EQ(top.height(), 2);
    EXPECT_LT(top.bottom(), window->Label1->y());
    for (const int32_t side : {2, 3}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(frame(side).top(), top.top());
        EXPECT_EQ(frame(side).bottom(), frame(4).bottom());
    }
}

// The print window maximised: the paper grows with the room its page gets,
// every viewport and the logo strip keep their share of it and the logo's
// picture its strip's size; a page chosen again keeps that size, and the
// window made small again gives back the design's bounds, none drifted.
TEST_F(PrintPages, ThePaperGrowsAndShrinksWithTheWindow)
{
    viewertest::ScopedGlobal<bool> logoOn(PrintLogo, true);
    // Shown first: showing builds the pages of the saved settings.
    printer->show();
    printer->rbVorLan->setChecked(true);
    chooseGrid("2 x 2");
    printer->addSymPage();
    // Showing the window has already made page 0, so the 2 x 2 page under test is page 1.
    ASSERT_EQ(printer->PageCount(), 2);
    const QSize designWindow = printer->size();
    // The new sizes arrive through the event loop, so the condition itself processes events each
    // time it is asked.
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return paper(1)->geometry() == QRect(3, 96, 694, 498);
    })) << "the paper at the design size is not the design's";
    std::vector<QRect> design;
    for (const TFORM_MAIN* vp : viewports(1))
        design.push_back(vp->geometry());
    // The strip is looked up once and measured again after both resizes. This relies on the page
    // moving its widgets rather than making new ones.
    auto* strip = paper(1)->findChild<TPanel*>("Logo", Qt::FindDirectChildrenOnly);
    ASSERT_NE(strip, nullptr);
    const QRect designStrip = strip->geometry();

    printer->resize(designWindow + QSize(700, 300));
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return paper(1)->width() > 694;
    })) << "the paper keeps its size in the grown window: " << paper(1)->width() << "x" << paper(1)->height();
    const QWidget* back = paper(1)->parentWidget();
    // The scale is taken from the paper's width and everything else is measured against it. A
    // paper 1041 wide gives 1.5: its height must be near 747 and the shorter side of its back
    // between 1049 and 1058.
    const double scale = static_cast<double>(paper(1)->width()) / 694;
    EXPECT_NEAR(paper(1)->height(), 498 * scale, 2);
    EXPECT_GE(std::min(back->width(), back->height()), 700 * scale - 1) << "the paper is larger than its back allows";
    EXPECT_LE(std::min(back->width(), back->height()), 700 * scale + 8) << "the paper leaves room unused";
    EXPECT_TRUE(back->rect().contains(paper(1)->geometry()));
    const auto grown = viewports(1);
    ASSERT_EQ(grown.size(), design.size());
    for (size_t i = 0; i < grown.size(); ++i) {
        SCOPED_TRACE(i);
        // The tolerances allow for rounding to whole pixels; a width may be off by more than a
        // position because both of its edges are rounded.
        EXPECT_NEAR(grown[i]->x(), design[i].x() * scale, 1);
        EXPECT_NEAR(grown[i]->width(), design[i].width() * scale, 2);
        EXPECT_NEAR(grown[i]->height(), design[i].height() * scale, 2);
    }
    EXPECT_NEAR(strip->height(), designStrip.height() * scale, 2);
    auto* image = strip->findChild<TImage*>("Image", Qt::FindDirectChildrenOnly);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Picture().size(), strip->size());

    // Another page and back: the viewers take their grown bounds again.
    const QRect grownViewer = grown[3]->geometry();
    printer->SetActivePageIndex(0);
    printer->SetActivePageIndex(1);
    EXPECT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return viewports(1)[3]->geometry() == grownViewer;
    })) << "the viewer chosen again did not take its grown bounds";
    EXPECT_EQ(viewports(1)[3]->geometry(), grownViewer);

    printer->resize(designWindow);
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return paper(1)->geometry() == QRect(3, 96, 694, 498);
    })) << "the paper does not shrink back: " << paper(1)->width() << "x" << paper(1)->height();
    // Here no tolerance is allowed. Bounds worked out from the already rounded grown sizes could
    // miss the design by a pixel, and the error would add up with each resize.
    for (size_t i = 0; i < design.size(); ++i)
        EXPECT_EQ(viewports(1)[i]->geometry(), design[i]) << i;
    EXPECT_EQ(strip->geometry(), designStrip);
    printer->hide();
}

TEST_F(PrintPages, CaptionsAreNumberedAgainAfterADeletion)
{
    for (int32_t i = 0; i < 3; ++i)
        printer->addSymPage();
    EXPECT_EQ(captions(), (std::vector<TQVString>{"  Seite 1  ", "  Seite 2  ", "  Seite 3  "}));
    EXPECT_EQ(printer->ActivePageIndex(), 2);
    printer->SetActivePageIndex(0);
    // The pointer shows that the second page moves up as it is: after the deletion the same
    // viewport object must be found on page 0, with only the caption numbered anew.
    TFORM_MAIN* kept = viewports(1)[0];
    printer->deletePage(true);
    EXPECT_EQ(captions(), (std::vector<TQVString>{"  Seite 1  ", "  Seite 2  "}));
    EXPECT_EQ(viewports(0)[0], kept);

    printer->SetActivePageIndex(1);
    printer->deletePage(true);
    // After the last page in the row is deleted, the one before it becomes active, so the next
    // deletPage call has a page to work on.
    EXPECT_EQ(printer->ActivePageIndex(), 0);
    printer->deletePage(true);
    EXPECT_EQ(printer->PageCount(), 0);
    // No page: every page operation returns without effect.
    printer->deletePage(true);
    printer->deleteVPs(true);
    printer->SetPaperOrientation(1);
    printer->CreateSymVPs(0);
    printer->CreateTemplate(0);
    EXPECT_EQ(printer->PageCount(), 0);
    EXPECT_FALSE(printer->PagePrintViewports(0).has_value());
}

TEST_F(PrintPages, APageWithoutItsPaperHasNoPrintViewportsAndIsLeftAlone)
{
    printer->addSymPage();
    // Deleting the widget also takes it out of its parent's children, so later searches by name
    // find nothing. The page itself stays in the page control.
    delete printer->ElPageControl1->Pages(0)->findChild<TPanel*>("PAPER_BACK");
    EXPECT_FALSE(printer->PagePrintViewports(0).has_value());
    printer->CreateSymVPs(0);
    printer->SetPaperOrientation(2);
    printer->deleteVPs(true);
    EXPECT_FALSE(printer->checkIfImagesAreLoaded());
    printer->InsertLoadedSeries(4);
    // The series went to a new grid page; the broken page stays.
    ASSERT_EQ(printer->PageCount(), 2);
    // Nothing was loaded into slot 4 by this test; it checks only that the viewport took the slot
    // number.
    EXPECT_EQ(viewports(1)[0]->SeriesSlot, 4);
}

TEST(PrintGridSplit, TheTileOfTheNthImageInAGridOfColumns)
{
    // Qt needs its application object before the form, a widget, can be made; this test has no
    // fixture to see to that.
    viewertest::application();
    TNEWDATAFORM form;
    struct Case {
        int32_t columns, index, row, column;
    } cases[] = {{3, 1, 1, 1}, {3, 3, 1, 3}, {3, 4, 2, 1}, {3, 0, 1, 3}, {3, 7, 3, 1}, {1, 5, 5, 1}, {0, 2, 2, 1}};
    for (const Case& c : cases) {
        // The -1 marks show that both values are written, also for index 0 and for 0 columns.
        int32_t row = -1;
        int32_t column = -1;
        // The column comes before the row in this call, unlike in the table above.
        form.SplitGridForCount(c.columns, c.index, column, row);
        EXPECT_EQ(row, c.row) << c.columns << " " << c.index;
        EXPECT_EQ(column, c.column) << c.columns << " " << c.index;
    }
}
