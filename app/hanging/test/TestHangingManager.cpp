// The hanging manager form: its controls and texts, the lists' search, the
// layout pages with their buttons, the monitor grids drawn from a record,
// the re-layout and the stored size after a size change, and the pages'
// ownership of their records.

#include "HangingTestSupport.h"

#include "TAnchors.h"
#include "TElPageControl.h"
#include "TIniFile.h"
#include "TPanel.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "WinWindows.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using hangingtest::LayoutRecord;
using hangingtest::ManagerForm;

// Entry m - 1 holds the prefix followed by m, so the rule of viewport 1 is "A1" for prefix "A".
// ExpectCells relies on this numbering when it compares captions.
std::vector<std::string> Rules(const std::string& prefix)
{
    std::vector<std::string> rules;
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        rules.push_back(prefix + std::to_string(m));
    return rules;
}

// The controls of a kind among the owner's own (the control classes have no
// meta-object of their own: Qt's search alone would take any widget).
template <class Control>
std::vector<Control*> Controls(const QWidget* owner)
{
    std::vector<Control*> controls;
    // Only direct children are searched. On a page this yields the monitor panels but not the VP_
    // cells nested inside them, so the panel counts in the tests stay separate for each level.
    for (QWidget* widget : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* control = dynamic_cast<Control*>(widget))
            controls.push_back(control);
    return controls;
}

std::vector<TPanel*> Panels(const QWidget* owner)
{
    return Controls<TPanel>(owner);
}

TPanel* Panel(const QWidget* owner, const std::string& name)
{
    // The first direct child panel with the object name wins, and a missing one gives null.
    // Callers that go on to use the result should assert on it first.
    for (TPanel* panel : Panels(owner))
        if (panel->objectName().toStdString() == name)
            return panel;
    return nullptr;
}

TzColorBtn* Button(const QWidget* page, const std::string& caption)
{
    for (TzColorBtn* button : Controls<TzColorBtn>(page))
        if (button->Caption() == caption)
            return button;
    return nullptr;
}

// Shows the form and sizes it so that the page (made the active one) gets
// the size.
void SizePage(THangings& form, TElTabSheet* page, int32_t width, int32_t height)
{
    form.Show();
    form.ElPageControl1->SetActivePage(page);
    // The form grows by the difference between the wanted and the actual page size, so the space
    // taken by strip, tabs and borders need not be known. A page 897 wide that should be 900
    // widens the form by 3. The loop ends as soon as the size fits, after three attempts at most.
    for (int attempt = 0; attempt < 3 && page->size() != QSize(width, height); ++attempt) {
        form.resize(form.width() + width - page->width(), form.height() + height - page->height());
        hangingtest::settle();
    }
    // A fatal assertion leaves only this helper. The calling test carries on after a mismatch, and
    // its later geometry checks then fail as well.
    ASSERT_EQ(page->size(), QSize(width, height));
}

// The cells of a monitor panel: k, place and caption of a grid.
void ExpectCells(const TPanel* monitor, int32_t rows, int32_t columns, const std::string& rulePrefix)
{
    // Whole-number division drops the remainder: a panel of 390 x 290 in 2 rows and 4 columns has
    // cells of 97 x 145, with 2 pixels left free at the right edge.
    const int32_t cellWidth = monitor->width() / columns;
    const int32_t cellHeight = monitor->height() / rows;
    // Counting the panels catches surplus cells, for example those of an earlier, larger grid,
    // which the search by name below would not notice.
    EXPECT_EQ(Panels(monitor).size(), static_cast<size_t>(rows * columns));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            // Cells are numbered row by row from 0, while rules count from 1. In a grid of four
            // columns, row 1 and column 2 give VP_6, which shows rule 7.
            const int32_t k = r * columns + c;
            const TPanel* cell = Panel(monitor, "VP_" + std::to_string(k));
            ASSERT_NE(cell, nullptr) << "VP_" << k;
            EXPECT_EQ(cell->geometry(), QRect(c * cellWidth, r * cellHeight, cellWidth, cellHeight)) << "VP_" << k;
            // An empty prefix stands for a record without rules, where the caption has to be blank
            // instead of a bare number.
            EXPECT_EQ(cell->Caption(), rulePrefix.empty() ? "" : rulePrefix + std::to_string(k + 1)) << "VP_" << k;
            EXPECT_EQ(cell->BevelOuter(), bvLowered);
            EXPECT_EQ(cell->BevelInner(), bvSpace);
            EXPECT_EQ(cell->Color(), QColor(Qt::black));
        }
}

TEST(HangingManager, BuiltWithOneBlankPageEmptyListsAndTheDesignedControls)
{
    ManagerForm m;
    THangings& form = *m.form;
    EXPECT_EQ(form.Caption(), "Hängungen verwalten");
    EXPECT_TRUE(form.BorderNone());
    EXPECT_FALSE(form.isVisible());
    // The form has not been shown yet, so the window handle has to exist without a call to Show.
    ASSERT_NE(form.Handle(), nullptr);
    EXPECT_EQ(GetWindowClassName(form.Handle()), "THangings");

    // A new form already has one page. Tests that count or number layout pages therefore call
    // ClearLayoutPages first.
    ASSERT_EQ(form.ElPageControl1->PageCount(), 1);
    TElTabSheet* blank = form.ElPageControl1->Pages(0);
    EXPECT_EQ(blank->Caption(), "");
    EXPECT_TRUE(blank->TabVisible());
    // Tag 0 marks a page without a layout record; pages made by AddLayoutPage have a Tag other
    // than 0.
    EXPECT_EQ(blank->Tag, 0);

    struct Place
    {
        TzComboBox* list;
        QRect place;
    };
    for (const Place& p : {Place{form.zcMod, QRect(15, 47, 178, 27)}, Place{form.zcStudy, QRect(272, 48, 256, 27)},
                           Place{form.zcDev, QRect(590, 48, 250, 27)}}) {
        SCOPED_TRACE(p.list->objectName().toStdString());
        EXPECT_EQ(p.list->parentWidget(), form.Panel1);
        EXPECT_EQ(p.list->geometry(), p.place);
        EXPECT_EQ(p.list->count(), 0);
        EXPECT_EQ(p.list->DropDownCount(), 20);
    }
    EXPECT_EQ(form.Panel1->size(), QSize(897, 97));
    EXPECT_EQ(form.Panel2->size(), QSize(897, 542));
    // The page control starts where the top strip ends and reaches the bottom of Panel2: 97 + 445
    // = 542.
    EXPECT_EQ(form.ElPageControl1->geometry(), QRect(0, 97, 897, 445));
    EXPECT_EQ(form.Label1->text(), "Modalität:");
    EXPECT_EQ(form.Label2->text(), "Untersuchung");
    EXPECT_EQ(form.Label3->text(), "Gerät:");
    EXPECT_EQ(form.Label1->pos(), QPoint(15, 22));
    EXPECT_EQ(form.Label2->pos(), QPoint(272, 22));
    EXPECT_EQ(form.Label3->pos(), QPoint(590, 22));
    EXPECT_EQ(Anchors(form.Label3), akTop | akRight);
    EXPECT_EQ(Anchors(form.zcStudy), akLeft | akTop | akRight | akBottom);
    EXPECT_EQ(Anchors(form.zcDev), akTop | akRight);
    EXPECT_EQ(Anchors(form.zcMod), akLeft | akTop);
    for (TzColorBtn* model : {form.btnAnwenden, form.btnDel}) {
        // Visibility is asked relative to the form because the form itself is hidden. A plain
        // isVisible would be false here even for a button that appears with the form.
        EXPECT_FALSE(model->isVisibleTo(&form));
        EXPECT_EQ(Anchors(model), akRight | akBottom);
        EXPECT_EQ(model->size(), QSize(145, 36));
    }
    EXPECT_FALSE(form.btnDel->isEnabled());
}

TEST(HangingManager, TheListsFindTextsWithoutRegardToCaseAndChangeOnlyForTheUser)
{
    ManagerForm m;
    TzComboBox* list = m.form->zcMod;
    list->AddItem("CT");
    list->AddItem("Schädel");
    EXPECT_EQ(list->IndexOf("ct"), 0);
    // The search has to fold the umlaut too, so a comparison that ignores case for ASCII letters
    // only would fail here.
    EXPECT_EQ(list->IndexOf("SCHÄDEL"), 1);
    // Only a whole text matches: neither the beginning of an entry nor an entry with a trailing
    // blank is found, and both give -1.
    EXPECT_EQ(list->IndexOf("C"), -1);
    EXPECT_EQ(list->IndexOf("Schädel "), -1);
    int changes = 0;
    list->OnChange = [&] { ++changes; };
    // Selecting from code changes the shown text but must not call OnChange, so the counter stays
    // at 0.
    list->SetItemIndex(list->IndexOf("SCHÄDEL"));
    EXPECT_EQ(list->Text(), "Schädel");
    EXPECT_EQ(changes, 0);
}

TEST(HangingManager, LayoutPagesAreNumberedAndTheirButtonsKeepToTheBottomRight)
{
    ManagerForm m;
    THangings& form = *m.form;
    // Removing the blank page first lets the numbering start at "Layout 1" and leaves exactly the
    // two pages added below.
    form.ClearLayoutPages();
    TElTabSheet* first = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    TElTabSheet* second = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    ASSERT_EQ(form.ElPageControl1->PageCount(), 2);
    EXPECT_EQ(first->Caption(), "Layout 1");
    EXPECT_EQ(second->Caption(), "Layout 2");
    EXPECT_NE(first->Tag, 0);

    struct Size
    {
        int32_t width, height;
        // Expected top left corners of the two buttons within the page.
        QPoint apply, remove;
    };
    // The apply button ends 45 pixels from the right and 15 from the bottom: 900 - 145 - 45 = 710
    // and 400 - 36 - 15 = 349. The delete button stands 10 pixels to its left: 710 - 145 - 10 =
    // 555.
    for (const Size& s : {Size{900, 400, {710, 349}, {555, 349}}, Size{1000, 500, {810, 449}, {655, 449}}}) {
        SizePage(form, first, s.width, s.height);
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        TzColorBtn* apply = Button(first, "Anwenden");
        TzColorBtn* remove = Button(first, "Löschen");
        ASSERT_NE(apply, nullptr);
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(apply->geometry(), QRect(s.apply, QSize(145, 36)));
        EXPECT_EQ(remove->geometry(), QRect(s.remove, QSize(145, 36)));
        EXPECT_TRUE(apply->isVisible());
        EXPECT_EQ(Anchors(apply), akRight | akBottom);
    }
    // The page behind follows when it is shown.
    form.ElPageControl1->SetActivePage(second);
    hangingtest::settle();
    ASSERT_NE(Button(second, "Anwenden"), nullptr);
    // This page was in the background while the form grew, yet its button has to be where a page
    // of 1000 x 500 puts it.
    EXPECT_EQ(Button(second, "Anwenden")->pos(), QPoint(810, 449));
}

TEST(HangingManager, ShowLayoutDrawsTwoMonitorPanelsOfTheRecord)
{
    ManagerForm m;
    THangings& form = *m.form;
    form.ClearLayoutPages();
    TElTabSheet* page = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    // The page is sized directly, without showing the form, so the expected geometry follows from
    // 900 x 400 alone.
    page->resize(900, 400);
    form.ShowLayout(page, LayoutRecord(3, Rules("A"), 9, Rules("B")));
    const TPanel* mon1 = Panel(page, "Mon1");
    const TPanel* mon2 = Panel(page, "Mon2");
    ASSERT_NE(mon1, nullptr);
    ASSERT_NE(mon2, nullptr);
    // Margins are 45 at the left, right and top and 65 at the bottom, with a gap of 30 between the
    // panels. This gives (900 - 90 - 30) / 2 = 390 wide and 400 - 110 = 290 high, and the second
    // panel starts at 45 + 390 + 30 = 465.
    EXPECT_EQ(mon1->geometry(), QRect(45, 45, 390, 290));
    EXPECT_EQ(mon2->geometry(), QRect(465, 45, 390, 290));
    // Each monitor panel carries the layout code it was drawn from in its Tag.
    EXPECT_EQ(mon1->Tag, 3);
    EXPECT_EQ(mon2->Tag, 9);
    EXPECT_EQ(mon1->Caption(), "");
    EXPECT_EQ(mon1->BevelOuter(), bvLowered);
    EXPECT_EQ(mon1->BevelInner(), bvSpace);
    EXPECT_EQ(mon1->Color(), QColor(Qt::black));
    ExpectCells(mon1, 2, 2, "A");
    ExpectCells(mon2, 2, 4, "B");
}

TEST(HangingManager, EachLayoutCodeDrawsItsGridOfRules)
{
    struct Case
    {
        int32_t code, rows, columns;
    };
    // Code 10 is one row of four, as the monitor shows it; codes without a
    // grid one cell.
    const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 2, 1}, {3, 2, 2},  {6, 2, 3},  {7, 3, 2}, {8, 3, 3},
                          {9, 2, 4}, {10, 1, 4}, {4, 1, 1}, {5, 1, 1}, {-1, 1, 1}, {12, 1, 1}};
    ManagerForm m;
    THangings& form = *m.form;
    form.ClearLayoutPages();
    TElTabSheet* page = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    page->resize(900, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        // The same page is redrawn for every code, so each case also replaces the grid before it.
        // Different prefixes for the two monitors reveal rules drawn on the wrong panel.
        form.ShowLayout(page, LayoutRecord(c.code, Rules("R"), c.code, Rules("S")));
        ASSERT_EQ(Panels(page).size(), 2u);
        ExpectCells(Panel(page, "Mon1"), c.rows, c.columns, "R");
        ExpectCells(Panel(page, "Mon2"), c.rows, c.columns, "S");
    }
}

TEST(HangingManager, CellsFillThePanelFromTheTopLeftAndARecordWithoutValuesDrawsOneEmptyCell)
{
    ManagerForm m;
    TPanel wide;
    wide.resize(500, 300);
    auto six = LayoutRecord(6, Rules("R"), 0, {});
    // The monitor index counts from 0, so 0 draws the record's first monitor. The panel needs no
    // page, and the record stays with the test.
    m.form->DrawMonitorLayout(0, &wide, *six);
    const TPanel* last = Panel(&wide, "VP_5");
    ASSERT_NE(last, nullptr);
    // Code 6 is 2 rows of 3. Each cell is 500 / 3 = 166 wide, so the last one starts at 2 * 166 =
    // 332 and ends at 498, leaving 2 pixels uncovered.
    EXPECT_EQ(last->geometry(), QRect(332, 150, 166, 150));
    EXPECT_EQ(wide.width() - (last->x() + last->width()), 2);

    TPanel empty;
    empty.resize(390, 290);
    QVDicomDataset nothing;
    // A record without a layout value is treated as code 0, one cell over the whole panel, and its
    // missing rule gives an empty caption.
    m.form->DrawMonitorLayout(1, &empty, nothing);
    EXPECT_EQ(empty.Tag, 0);
    ExpectCells(&empty, 1, 1, "");
}

TEST(HangingManager, MonitorsThreeAndFourOfARecordAreNotDrawn)
{
    ManagerForm m;
    THangings& form = *m.form;
    form.ClearLayoutPages();
    TElTabSheet* page = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    page->resize(900, 400);
    auto record = LayoutRecord(0, {"Eins"}, 0, {"Zwei"});
    // Code 8 would draw nine cells, so values of monitors 3 and 4 leaking into the drawn panels
    // would show in the cell count as well as in the captions.
    hangingtest::put(*record, MonitorLayoutTag(3), 8);
    hangingtest::put(*record, MonitorLayoutTag(4), 8);
    for (int32_t v = 1; v <= HangingViewportCount; ++v) {
        hangingtest::put(*record, SeriesRuleTag(3, v), "Drei");
        hangingtest::put(*record, SeriesRuleTag(4, v), "Vier");
    }
    // The page takes over the record here, so the test must not use it afterwards.
    form.ShowLayout(page, std::move(record));
    ASSERT_EQ(Panels(page).size(), 2u);
    ASSERT_NE(Panel(page, "Mon1"), nullptr);
    ASSERT_NE(Panel(page, "Mon2"), nullptr);
    EXPECT_EQ(Panel(Panel(page, "Mon1"), "VP_0")->Caption(), "Eins");
    EXPECT_EQ(Panel(Panel(page, "Mon2"), "VP_0")->Caption(), "Zwei");
    EXPECT_EQ(Panels(Panel(page, "Mon1")).size(), 1u);
}

TEST(HangingManager, AResizeRelaysEveryPageAndStoresTheSize)
{
    ManagerForm m;
    THangings& form = *m.form;
    form.ClearLayoutPages();
    TElTabSheet* first = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    TElTabSheet* second = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    SizePage(form, first, 900, 400);
    form.ShowLayout(first, LayoutRecord(8, Rules("R"), 1, Rules("S")));
    form.ShowLayout(second, LayoutRecord(9, Rules("T"), 10, Rules("U")));
    // Both layouts were drawn before this change of size. The checks below hold only if the resize
    // lays out the background page as well as the active one.
    SizePage(form, first, 1000, 500);

    // Panels of 440 x 390 at 45 and 515, on both pages.
    for (TElTabSheet* page : {first, second}) {
        SCOPED_TRACE(page->Caption());
        ASSERT_EQ(page->size(), QSize(1000, 500));
        ASSERT_NE(Panel(page, "Mon1"), nullptr);
        ASSERT_NE(Panel(page, "Mon2"), nullptr);
        EXPECT_EQ(Panel(page, "Mon1")->geometry(), QRect(45, 45, 440, 390));
        EXPECT_EQ(Panel(page, "Mon2")->geometry(), QRect(515, 45, 440, 390));
    }
    // The grids and captions have to survive the re-layout at the new size: nine cells of 440 / 3
    // = 146 by 390 / 3 = 130 on this panel.
    ExpectCells(Panel(first, "Mon1"), 3, 3, "R");
    ExpectCells(Panel(first, "Mon2"), 1, 2, "S");
    ExpectCells(Panel(second, "Mon1"), 2, 4, "T");
    ExpectCells(Panel(second, "Mon2"), 1, 4, "U");

    TIniFile ini(m.zuvorIni());
    // The stored values are the size of the form, not of the page. With 0 as the default, a key
    // that was never written fails the comparison.
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmHangingWidth", 0), form.width());
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmHangingHeight", 0), form.height());
}

// The start gives the hidden form its stored size, and opening a study draws
// its layouts before the user shows it: shown, the top strip's skin picture
// covers the whole strip and the monitor panels take the page's width.
TEST(HangingManager, AFormSizedAndFilledWhileHiddenShowsItsStripAndPanelsAtTheShownSize)
{
    ManagerForm m;
    THangings& form = *m.form;
    form.resize(1089, 657);
    form.ClearLayoutPages();
    TElTabSheet* page = form.AddLayoutPage(LayoutRecord(0, {}, 0, {}));
    form.ShowLayout(page, LayoutRecord(3, Rules("R"), 3, Rules("S")));
    form.Show();
    form.ElPageControl1->SetActivePage(page);
    hangingtest::settle();

    // The strip must really have outgrown its designed width of 897. Otherwise a skin picture left
    // at the designed size would pass the next check.
    ASSERT_GT(form.Panel1->width(), 897);
    const auto* strip = form.Panel1->findChild<QWidget*>("VistaOptikOnPanel", Qt::FindDirectChildrenOnly);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(QPoint(0, 0), form.Panel1->size()));

    // The page size follows from the form here, so the expected panel size is worked out from the
    // actual page with the usual margins of 45, gap of 30 and bottom space of 65.
    const int32_t w = (page->width() - 2 * 45 - 30) / 2;
    const int32_t h = page->height() - 45 - 65;
    ASSERT_NE(Panel(page, "Mon1"), nullptr);
    ASSERT_NE(Panel(page, "Mon2"), nullptr);
    EXPECT_EQ(Panel(page, "Mon1")->geometry(), QRect(45, 45, w, h));
    EXPECT_EQ(Panel(page, "Mon2")->geometry(), QRect(45 + w + 30, 45, w, h));
    ExpectCells(Panel(page, "Mon1"), 2, 2, "R");
}

TEST(HangingManager, AFailingReThemeIsSwallowedAndTheSizeStillStored)
{
    ManagerForm m;
    THangings& form = *m.form;
    form.Show();
    hangingtest::settle();
    int themes = 0;
    // The handler counts before it throws, so the count proves that the failing path was taken.
    // The exception must neither reach the test nor keep the size from being stored.
    form.ThemeAfterResize = [&] {
        ++themes;
        throw std::runtime_error("no skin");
    };
    const QSize size(form.width() + 37, form.height() + 23);
    form.resize(size);
    hangingtest::settle();
    ASSERT_EQ(form.size(), size);
    // One change of size may call the handler more than once, so only a lower bound is checked.
    EXPECT_GE(themes, 1);
    TIniFile ini(m.zuvorIni());
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmHangingWidth", 0), size.width());
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmHangingHeight", 0), size.height());
}

TEST(HangingManager, PagesDeleteTheirRecordsOnceWhenClearedReplacedOrClosed)
{
    // The counter lives outside the inner block because the last record is deleted only when the
    // form is destroyed at the end of that block.
    int deleted = 0;
    {
        ManagerForm m;
        THangings& form = *m.form;
        for (int i = 0; i < 3; ++i)
            form.AddLayoutPage(std::make_unique<hangingtest::CountingRecord>(deleted));
        // The blank page of the new form is still there beside the three added ones. It holds no
        // record, which is why clearing four pages deletes only three.
        ASSERT_EQ(form.ElPageControl1->PageCount(), 4);
        form.ClearLayoutPages();
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(form.ElPageControl1->PageCount(), 0);

        TElTabSheet* page = form.AddLayoutPage(std::make_unique<hangingtest::CountingRecord>(deleted));
        page->resize(900, 400);
        form.ShowLayout(page, std::make_unique<hangingtest::CountingRecord>(deleted));
        // Replacing the page's record deletes the old one at once: the fourth goes here and the
        // fifth at the next call, while the sixth stays until the form is destroyed.
        EXPECT_EQ(deleted, 4);
        form.ShowLayout(page, std::make_unique<hangingtest::CountingRecord>(deleted));
        EXPECT_EQ(deleted, 5);
        // The panels of the record replaced go with it.
        EXPECT_EQ(Panels(page).size(), 2u);
    }
    // The form closed with the last record still on its page.
    EXPECT_EQ(deleted, 6);
}

} // namespace
