// The print window's layout lists, orientation buttons, remembered series,
// saved print settings, repeated overlay texts and the logo strip's picture.

#include "PrintWindowTestSupport.h"
#include "ViewportDrops.h"

#include "ImageStoreRecords.h"
#include "LayoutPrintCalls.h"
#include "OverlayLayout.h"
#include "PrintPagesKeepSeries.h"
#include "TIniFile.h"
#include "TImage.h"

#include <cstring>

using printtest::PrintWindowFixture;

namespace {

// Drives a print window through page layouts and checks the outcome in four places: page count,
// each viewport's SeriesSlot, paper geometry, and which series the store still holds. A test picks
// a grid or template, puts slots into viewports, triggers one change and reads the pages back. The
// window, the store and the question recorder come from the fixture, so replies to questions have
// to be set before the call that asks them. Grid pages and template pages behave differently, and
// many of the checks pin down that difference.
class PrintLayouts : public PrintWindowFixture
{
protected:
    // A grid of the layout with the series filled in, first page first.
    void gridWithSeries(const std::string& layout, const std::vector<int32_t>& slots)
    {
        // The grid comes first because InsertLoadedSeries fills the pages it creates. When a page
        // is full the next series opens another: "1 x 1" with slots 4 and 6 ends up with two
        // pages.
        chooseGrid(layout);
        for (int32_t slot : slots) {
            store.loadSeries(slot, 2);
            printer->InsertLoadedSeries(slot);
        }
    }
    // Reads slots page by page in viewport order. Empty viewports are not skipped but appear as
    // 999, so a "1 x 2" page holding just slot 6 gives {6, 999}.
    std::vector<int32_t> shownSlots()
    {
        std::vector<int32_t> slots;
        for (int32_t page = 0; page < printer->PageCount(); ++page)
            for (const TFORM_MAIN* vp : viewports(page))
                slots.push_back(vp->SeriesSlot);
        return slots;
    }
};

void setOverlayEntry(OverlayLayout& layout, int32_t i, int32_t group, int32_t element, const char* text)
{
    layout.Entries[i].Group = group;
    layout.Entries[i].Element = element;
    // Copies at most size - 1 characters and leaves the last byte alone, so a text that long is
    // terminated only if the entry was zeroed before. Callers therefore pass value-initialised
    // layouts.
    std::strncpy(layout.Entries[i].ValueText, text, sizeof layout.Entries[i].ValueText - 1);
}

} // namespace

TEST_F(PrintLayouts, AnotherGridReflowsTheSeriesOverAsManyPagesAsNeeded)
{
    gridWithSeries("2 x 2", {4, 6, 8, 10});
    ASSERT_EQ(printer->PageCount(), 1);
    EXPECT_FALSE(printer->IsTemplateLayout());
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{4, 6, 8, 10}));

    // One viewport per page now, so the four series need four pages, in unchanged order.
    chooseGrid("1 x 1");
    EXPECT_EQ(printer->PageCount(), 4);
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{4, 6, 8, 10}));
    // Going from grid to grid loses no series, so the user is not asked.
    EXPECT_TRUE(questions.empty());
    // The series stayed in the store.
    for (int32_t slot : {4, 6, 8, 10})
        EXPECT_TRUE(form->IsSeriesLoaded(slot));
    EXPECT_EQ(captions().back(), "  Seite 4  ");
}

TEST_F(PrintLayouts, GridToTemplateAsksAndNoKeepsEverything)
{
    addTemplate(0, "Eins", 1, {{0.0F, 0.0F, 1.0F, 1.0F}});
    addTemplate(1, "Zwei", 2, {{0.0F, 0.0F, 0.5F, 1.0F}, {0.5F, 0.0F, 1.0F, 1.0F}});
    gridWithSeries("2 x 2", {4, 6});
    // Slots 4 and 6 fit on one page; the extra empty page makes the count 2, so a rebuild down to
    // one page would be noticed.
    printer->addSymPage();
    // Slots 5 and 7 are the companions (slot + 1) of the shown 4 and 6. They are in no viewport,
    // yet have to be released together with them.
    store.loadSeries(5, 1);
    store.loadSeries(7, 1);

    answer = IDNO;
    chooseTemplate(0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], GetUiText(767));
    EXPECT_EQ(questionCaption, "Devodir");
    EXPECT_EQ(questionFlags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(printer->PageCount(), 2);
    EXPECT_FALSE(printer->IsTemplateLayout());
    // After No, the template box drops back to no selection (-1) while the grid box keeps its
    // choice, so the boxes agree with the pages still shown.
    EXPECT_EQ(printer->zcComboBox2->ItemIndex(), -1);
    EXPECT_NE(printer->zcComboBox3->ItemIndex(), -1);
    EXPECT_TRUE(form->IsSeriesLoaded(4) && form->IsSeriesLoaded(5) && form->IsSeriesLoaded(6));

    answer = IDYES;
    chooseTemplate(0);
    EXPECT_TRUE(printer->IsTemplateLayout());
    ASSERT_EQ(printer->PageCount(), 1);
    // Template "Eins" has a single rectangle covering the whole area, hence one viewport.
    EXPECT_EQ(viewports(0).size(), 1u);
    EXPECT_EQ(printer->zcComboBox3->ItemIndex(), -1);
    // Each series and its companion slot are gone; others stay.
    for (int32_t slot : {4, 5, 6, 7})
        EXPECT_FALSE(form->IsSeriesLoaded(slot)) << slot;

    // The orientation buttons do nothing on templates.
    printer->rbVorLan->setChecked(true);
    // In Qt, setChecked does not emit clicked, so the handler is called directly.
    printer->rbVorLanClick();
    // Still upright, 498 wide by 694 high; a landscape rebuild would have given QRect(3, 96, 694,
    // 498).
    EXPECT_EQ(paper(0)->geometry(), QRect(96, 3, 498, 694));
    EXPECT_EQ(printer->PageCount(), 1);
}

TEST_F(PrintLayouts, AnotherTemplateRebuildsOnlyTheCurrentPage)
{
    addTemplate(0, "Eins", 1, {{0.0F, 0.0F, 1.0F, 1.0F}});
    addTemplate(1, "Zwei", 2, {{0.0F, 0.0F, 0.5F, 1.0F}, {0.5F, 0.0F, 1.0F, 1.0F}});
    // With no grid chosen, choosing a template builds the current page: none.
    chooseTemplate(0);
    EXPECT_EQ(printer->PageCount(), 0);
    for (int32_t page = 0; page < 3; ++page)
        printer->addTemplatePage();
    ASSERT_EQ(printer->PageCount(), 3);
    for (int32_t page = 0; page < 3; ++page) {
        // Gives pages 0, 1 and 2 the slots 10, 12 and 14. The step of two leaves each companion
        // slot free, so releasing one page's series cannot touch a neighbour's.
        store.loadSeries(10 + 2 * page, 1);
        viewports(page)[0]->SeriesSlot = 10 + 2 * page;
    }
    // The middle page is made current so that an unwanted rebuild on either side would show up.
    printer->SetActivePageIndex(1);
    chooseTemplate(1);
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(printer->PageCount(), 3);
    EXPECT_EQ(viewports(0).size(), 1u);
    EXPECT_EQ(viewports(1).size(), 2u);
    EXPECT_EQ(viewports(2).size(), 1u);
    EXPECT_EQ(paper(1)->geometry(), QRect(3, 96, 694, 498));
    EXPECT_TRUE(form->IsSeriesLoaded(10));
    // Slot 12 was on the rebuilt page and went with it, without a question; 10 and 14 belong to
    // untouched pages.
    EXPECT_FALSE(form->IsSeriesLoaded(12));
    EXPECT_TRUE(form->IsSeriesLoaded(14));
}

TEST_F(PrintLayouts, TheOrientationButtonsRebuildGridPagesKeepingTheSeries)
{
    // Portrait is set before the pages are built, so the later switch to landscape is a real
    // change.
    printer->rbVorPor->setChecked(true);
    gridWithSeries("1 x 1", {4, 6});
    ASSERT_EQ(printer->PageCount(), 2);
    printer->rbVorLan->setChecked(true);
    printer->rbVorLanClick();
    ASSERT_EQ(printer->PageCount(), 2);
    EXPECT_EQ(paper(0)->geometry(), QRect(3, 96, 694, 498));
    EXPECT_EQ(paper(1)->geometry(), QRect(3, 96, 694, 498));
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{4, 6}));
}

TEST_F(PrintLayouts, AFullSeriesListStoresNothingMore)
{
    gridWithSeries("1 x 2", {4, 6});
    TImagePrinter::SeriesList list;
    // -1 marks a free entry, so the list starts out empty.
    list.fill(-1);
    // Two series are shown but the size passed is 1: slot 4 is stored, and entry 1 must keep its
    // -1 because it lies beyond the limit.
    printer->SaveLoadedSeries(list.data(), 1);
    EXPECT_EQ(list[0], 4);
    EXPECT_EQ(list[1], -1);
    // With 7 everywhere there is no free entry left, and the last one must survive the call.
    list.fill(7);
    printer->SaveLoadedSeries(list.data(), TImagePrinter::LoadedSeriesSize);
    EXPECT_EQ(list.back(), 7);
    // Restoring stops at the first -1.
    printer->deleteVPs(false);
    printer->addSymPage();
    TImagePrinter::SeriesList back;
    back.fill(-1);
    back[0] = 6;
    printer->RestoreLoadedSeries(back.data(), TImagePrinter::LoadedSeriesSize);
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{6, 999}));
}

TEST_F(PrintLayouts, TheSettingsAreSavedAndRestoredAndAFirstStartShowsTheLandscapeGrid)
{
    addTemplate(0, "Eins", 1, {{0.0F, 0.0F, 1.0F, 1.0F}});
    printer->PrinterList->AddItem("Erster");
    printer->PrinterList->AddItem("Zweiter");
    printer->PrinterList->SetItemIndex(1);
    store.loadSeries(4, 1);
    printer->addSymPage();
    viewports(0)[0]->SeriesSlot = 4;

    // Nothing has been saved yet, so the defaults apply: a landscape "3 x 4" grid with 12
    // viewports, and the printer selection left as it was.
    printer->RestoreDefault();
    EXPECT_FALSE(printer->IsTemplateLayout());
    EXPECT_EQ(printer->zcComboBox3->Text(), "Orientierung  3 x 4");
    EXPECT_TRUE(printer->rbVorLan->isChecked());
    EXPECT_EQ(printer->PrinterList->ItemIndex(), 1);
    ASSERT_EQ(printer->PageCount(), 1);
    EXPECT_EQ(viewports(0).size(), 12u);
    EXPECT_EQ(paper(0)->geometry(), QRect(3, 96, 694, 498));
    // The old pages' series were released.
    EXPECT_FALSE(form->IsSeriesLoaded(4));

    // A grid in portrait with the first printer.
    chooseGrid("2 x 3");
    printer->rbVorPor->setChecked(true);
    printer->rbVorPorClick();
    printer->PrinterList->SetItemIndex(0);
    printer->SaveDefault();
    // Opened after SaveDefault so that it reads the written values. The empty fallback makes a
    // missing key fail the comparison.
    const TIniFile ini(config.path() + "/zuvor.ini");
    EXPECT_EQ(ini.ReadString("PrintSettings", "Template", ""), "0");
    EXPECT_EQ(ini.ReadString("PrintSettings", "LayoutName", ""), "Orientierung  2 x 3");
    EXPECT_EQ(ini.ReadString("PrintSettings", "PrinterName", ""), "Erster");
    EXPECT_EQ(ini.ReadString("PrintSettings", "PaperOrientation", ""), "1");
    // Grid, orientation and printer are all moved away from the saved values; otherwise the reset
    // could pass without restoring anything.
    chooseGrid("1 x 1");
    printer->rbVorLan->setChecked(true);
    printer->PrinterList->SetItemIndex(1);
    printer->btnResetClick(nullptr);
    EXPECT_EQ(printer->zcComboBox3->Text(), "Orientierung  2 x 3");
    EXPECT_TRUE(printer->rbVorPor->isChecked());
    EXPECT_EQ(printer->PrinterList->ItemIndex(), 0);
    ASSERT_EQ(printer->PageCount(), 1);
    EXPECT_EQ(viewports(0).size(), 6u);

    // A template.
    chooseTemplate(0);
    printer->SaveDefault();
    chooseGrid("1 x 1");
    // Set beforehand so that a question on leaving the grid cannot stop the restore from reaching
    // the template.
    answer = IDYES;
    printer->RestoreDefault();
    EXPECT_TRUE(printer->IsTemplateLayout());
    EXPECT_EQ(printer->zcComboBox2->Text(), "Eins");
    EXPECT_EQ(printer->zcComboBox3->ItemIndex(), -1);
    ASSERT_EQ(printer->PageCount(), 1);
    EXPECT_EQ(viewports(0).size(), 1u);
}

TEST_F(PrintLayouts, RepeatedTextsAreBlankedAgainstTheLastLoadedViewportBefore)
{
    chooseGrid("3 x 2");
    const auto vps = viewports(0);
    ASSERT_EQ(vps.size(), 6u);
    store.loadSeries(4, 1);
    vps[0]->SeriesSlot = 4;
    vps[1]->SeriesSlot = 6; // not loaded: no reference
    DataChange* first = store.store.GetDataChange(4, 1);
    first->PrintOverlay = std::make_unique<OverlayLayout>();
    setOverlayEntry(*first->PrintOverlay, 0, 0x10, 0x10, "Muster^Anna");
    setOverlayEntry(*first->PrintOverlay, 1, 0x8, 0x103E, "Thorax");
    // The image-loaded check reads the display record.
    ASSERT_TRUE(form->IsImageLoaded(4, 1));

    OverlayLayout copy{};
    setOverlayEntry(copy, 0, 0x10, 0x10, "Muster^Anna");
    setOverlayEntry(copy, 1, 0x8, 0x103E, "Abdomen");
    // Same tag and text as entry 1 of the reference, but at index 2 here: a repeat is recognised
    // by group, element and text, not by position.
    setOverlayEntry(copy, 2, 0x8, 0x103E, "Thorax");
    // Copied before the first call, because RemoveSameOverlayTags blanks texts in place.
    OverlayLayout firstCopy = copy;
    // The search back from viewport 2 passes viewport 1, whose slot 6 is not loaded, and uses
    // viewport 0. "Abdomen" stays because the reference has "Thorax" under that tag.
    printer->RemoveSameOverlayTags(*vps[2], copy);
    EXPECT_STREQ(copy.Entries[0].ValueText, "");
    EXPECT_STREQ(copy.Entries[1].ValueText, "Abdomen");
    EXPECT_STREQ(copy.Entries[2].ValueText, "");
    // The first loaded viewport keeps everything.
    printer->RemoveSameOverlayTags(*vps[0], firstCopy);
    EXPECT_STREQ(firstCopy.Entries[0].ValueText, "Muster^Anna");
}

TEST_F(PrintLayouts, TheScreenStripShowsTheNoticeInSixPixelCharactersRunningUp)
{
    viewertest::ScopedGlobal<bool> number(PrintSideNumber, true);
    viewertest::ScopedGlobal<TQVString> text(PrintLogoText, TQVString());
    // A new QImage has undefined pixels, so the counts below depend on the paint call filling the
    // whole strip.
    QImage vertical(10, 491, QImage::Format_ARGB32);
    printer->paintTextToLogohDC(vertical, false, false);
    // White text on black, at the top of the strip (right aligned at y 2),
    // across at most the characters' height.
    int32_t white = 0;
    // Starting top at the height and bottom at 0 makes their difference negative if no white pixel
    // is found, so the length check fails.
    int32_t top = vertical.height();
    int32_t bottom = 0;
    for (int32_t y = 0; y < vertical.height(); ++y)
        for (int32_t x = 0; x < vertical.width(); ++x)
            if (qGray(vertical.pixel(x, y)) > 128) {
                ++white;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                // The strip is 10 pixels wide, so the text may use columns 3 to 9, seven at most.
                EXPECT_GE(x, 3);
            }
    EXPECT_GT(white, 50);
    EXPECT_LE(top, 6);
    EXPECT_GT(bottom - top, 100); // a long line running along the strip

    QImage across(491, 10, QImage::Format_ARGB32);
    printer->paintTextToLogohDC(across, false, false);
    int32_t right = 0;
    int32_t left = across.width();
    for (int32_t y = 0; y < across.height(); ++y)
        for (int32_t x = 0; x < across.width(); ++x)
            if (qGray(across.pixel(x, y)) > 128) {
                right = std::max(right, x);
                left = std::min(left, x);
            }
    // The last column is 490, so the text has to end 2 to 10 pixels from the right edge.
    EXPECT_GE(right, 480);
    EXPECT_LE(right, 488);
    EXPECT_GT(right - left, 100);
}

TEST_F(PrintLayouts, ReleasingUnprintedSeriesKeepsASlotShownOnAPage)
{
    store.loadSeries(4, 1);
    // Showing builds the saved layout's first page.
    printer->show();
    ASSERT_EQ(printer->PageCount(), 1);
    viewports(0)[0]->SeriesSlot = 4;
    EXPECT_TRUE(PrintPagesKeepSeries(4));
    EXPECT_TRUE(PrintPagesKeepSeries(5)); // its companion slot
    EXPECT_FALSE(PrintPagesKeepSeries(6));
    printer->hide();
    EXPECT_FALSE(PrintPagesKeepSeries(4)); // the window is hidden
}

TEST_F(PrintLayouts, InitializeRunsOnceAndMakesTheSpoolFolder)
{
    devodirtest::TempFolder temp("devodir-spool");
    // Set before Initialize, which derives SpoolPath from the temporary folder.
    devodirtest::ScopedEnv tmp("TMPDIR", temp.path());
    printer->Initialize();
    EXPECT_EQ(SpoolPath, temp.path() + "/spool/");
    const std::filesystem::path spool(SpoolPath.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(spool));
    // Removing the folder makes a second run visible: had Initialize done its work again, the
    // folder would be back.
    std::filesystem::remove(spool);
    printer->Initialize();
    EXPECT_FALSE(std::filesystem::exists(spool));
}

TEST_F(PrintLayouts, TheDropSearchFindsTheFirstEmptyPrintViewportAndAddsAPageWhenAllAreTaken)
{
    printer->show();
    chooseGrid("1 x 2");
    printer->addSymPage();
    ASSERT_EQ(printer->PageCount(), 2);
    viewports(0)[0]->SeriesSlot = 4;
    EXPECT_EQ(form->Drops->FindEmptyPrintViewport(), viewports(0)[1]);
    viewports(0)[1]->SeriesSlot = 6;
    // The first empty one of any page becomes the current page's.
    printer->SetActivePageIndex(0);
    EXPECT_EQ(form->Drops->FindEmptyPrintViewport(), viewports(1)[0]);
    EXPECT_EQ(printer->ActivePageIndex(), 1);
    for (TFORM_MAIN* vp : viewports(1))
        vp->SeriesSlot = 8;
    // The result is kept first because this call adds the third page; viewports(2) can be read
    // only afterwards.
    TFORM_MAIN* found = form->Drops->FindEmptyPrintViewport();
    ASSERT_EQ(printer->PageCount(), 3);
    EXPECT_EQ(found, viewports(2)[0]);
    // The walks of the viewer windows see the pages' print viewports.
    EXPECT_EQ(PrintFormPageViewers(false).size(), 6u);
    EXPECT_EQ(PrintFormPageViewers(true), viewports(2));
    printer->hide();
    EXPECT_TRUE(PrintFormPageViewers(true).empty());
}
