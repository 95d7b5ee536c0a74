// The page menu of the tab row, one table per page kind, its opening by a
// right click, the switches of the optional pages, and the skin of the page
// that becomes active.

#include "NavigationWindowSupport.h"

#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "StudyTreeGlobals.h"
#include "TElPageControl.h"
#include "TIniFile.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TPopupMenu.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QCoreApplication>

#include <filesystem>
#include <string>
#include <vector>

using navtest::Keep;
using navtest::NavigationWindowTest;

namespace {

// "caption|enabled|ticked" per entry, submenu entries indented by ">".
std::vector<std::string> Describe(const TMenuItem& menu, const std::string& indent = "")
{
    // Walks the menu depth first into one flat list: a submenu's lines come directly after the
    // entry that owns it, with one more ">" per level. An empty menu gives an empty list.
    std::vector<std::string> lines;
    for (int32_t i = 0; i < menu.Count(); ++i) {
        const TMenuItem* entry = menu.Items(i);
        lines.push_back(indent + entry->Caption() + "|" + (entry->Enabled ? "e" : "-") + "|" +
                        (entry->Checked ? "x" : "-"));
        const std::vector<std::string> sub = Describe(*entry, indent + ">");
        lines.insert(lines.end(), sub.begin(), sub.end());
    }
    return lines;
}

// Builds an expected line in the format of Describe from a text number, so the tables hold in
// whatever language is loaded. L(634, false) is text 634 followed by "|-|-".
std::string L(int text, bool enabled = true, bool ticked = false)
{
    return GetUiText(text) + "|" + (enabled ? "e" : "-") + "|" + (ticked ? "x" : "-");
}

// Adds three further pages to the fixture's window: a CD drive, a removable drive and a folder.
// The tests build a page's menu with MenuFor and then press its entries through Entry.
class PageMenuTest : public NavigationWindowTest
{
protected:
    PageMenuTest()
    {
        // The drive callbacks are replaced before the tabs are added, so the results do not depend
        // on the machine's real drives. Names other than the two used here count as having no root
        // directory.
        window->Drives.DriveType = [](const std::string& name) {
            return name == "sr0" ? DRIVE_CDROM : name == "sdb1" ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
        };
        window->Drives.VolumeInformation = [](const std::string& name, std::string& label, std::string& fs) {
            label = name == "sr0" ? "STUDY" : "STICK";
            fs = "vfat";
            return true;
        };
        window->AddDriveTab("sr0");
        window->AddDriveTab("sdb1");
        // The folder is created before its tab is added. Its full path, not the caption "Studien",
        // is what FindDriveTab looks for below.
        std::filesystem::create_directories(folder.path() + "/Studies");
        window->AddDirectoryTab(folder.path() + "/Studies", "Studien");
        cd = window->FindDriveTab("sr0");
        stick = window->FindDriveTab("sdb1");
        studies = window->FindDriveTab(folder.path() + "/Studies");
    }

    // Calls the popup handler directly, so the entries are built without a menu opening on the
    // screen. The component set beforehand decides which entries the handler makes.
    std::vector<std::string> MenuFor(QObject* component)
    {
        TPopupMenu& menu = *window->PopupMenu2;
        menu.PopupComponent = component;
        window->PopupMenu2Popup(&menu);
        return Describe(menu.Items());
    }
    // The index refers to the menu built last, so MenuFor has to run before it, and again whenever
    // the page changes.
    TMenuItem* Entry(int32_t i) { return window->PopupMenu2->Items().Items(i); }
    // Opens the ini file anew on each call and so sees what was really written. The default of -1
    // tells a missing key from a stored 0.
    int Setting(const char* key) const
    {
        return TIniFile(GetConfigDir() + "zuvor.ini").ReadInteger("ViewerSettings", key, -1);
    }

    devodirtest::TempFolder folder{"devodir-pagemenu"};
    TElTabSheet* cd = nullptr;
    TElTabSheet* stick = nullptr;
    TElTabSheet* studies = nullptr;
    // The patient page's menu shows this mode as a tick, so each test starts with it off.
    Keep<bool> addToTree{AddToTreeMode, false};
};

TEST_F(PageMenuTest, EachPageKindHasItsEntries)
{
    TOpticalDriveData* cdRecord = TNavigationForm::PageRecord(cd);
    // Clearing one of the three flags shows that each tick follows its own flag: the CD's
    // catalogue entry is expected unticked, while the other two pages have all three ticked.
    cdRecord->UseCatalogue = 0;
    const std::string content = GetUiText(638) + " Content.inv";
    const std::string catalogue = GetUiText(638) + " Catalogue.xml";
    const std::string dicomDir = GetUiText(638) + " DICOMDIR";
    const struct {
        const char* kind;
        // A null component stands for the tab row outside the tabs and gives the menu of optional
        // pages. An object that is no page, such as the tree in the last case, gives an empty
        // menu.
        QObject* component;
        std::vector<std::string> menu;
    } cases[] = {
        {"patient", window->_Page1, {L(634, false), L(635)}},
        {"worklist", window->_Page2, {L(634)}},
        {"downloads", window->_Page3, {L(980), L(981), ">" + L(982), ">" + L(983), L(984)}},
        {"drive",
         cd,
         {L(634), L(27, false), L(636), L(984), "-|e|-", L(637), ">" + content + "|e|x", ">" + catalogue + "|e|-",
          ">" + dicomDir + "|e|x", "-|e|-", L(639), L(640)}},
        {"removable drive",
         stick,
         {L(634), L(27, false), L(636), L(984), "-|e|-", L(637), ">" + content + "|e|x", ">" + catalogue + "|e|x",
          ">" + dicomDir + "|e|x", "-|e|-", L(639, false), L(640, false)}},
        {"folder",
         studies,
         {L(634), L(27, false), L(636), L(984), "-|e|-", L(637), ">" + content + "|e|x", ">" + catalogue + "|e|x",
          ">" + dicomDir + "|e|x", "-|e|-", L(639, false), L(640, false)}},
        {"no tab",
         nullptr,
         {L(633), "-|e|-", L(632, true, true), L(2, true, true), "-|e|-", "sr0: (STUDY)|e|x", "sdb1: (STICK)|e|x",
          "-|e|-", folder.path() + "/Studies|e|x"}},
        {"not a page", window->ElTree1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(MenuFor(c.component), c.menu);
    }

    // A running read turns the read entry off and the stop entry on.
    cdRecord->Busy = 1;
    const std::vector<std::string> busy = MenuFor(cd);
    EXPECT_EQ(busy[0], L(634, false));
    EXPECT_EQ(busy[1], L(27));
    cdRecord->Busy = 0;
}

TEST_F(PageMenuTest, EntriesCarryTheRecordAndReachTheirHandlers)
{
    // Drive page: the stop entry asks the read to stop; the DICOMDIR switch
    // flips its flag.
    TOpticalDriveData* record = TNavigationForm::PageRecord(cd);
    MenuFor(cd);
    // The entry's Tag holds the address of the page's record, which links the click to the drive
    // it belongs to.
    EXPECT_EQ(Entry(1)->Tag, reinterpret_cast<intptr_t>(record));
    // The stop entry is built disabled while no read runs, so it is enabled by hand before the
    // click.
    Entry(1)->Enabled = true;
    Entry(1)->Click();
    EXPECT_EQ(record->StopRequested, 1);
    record->StopRequested = 0;
    // Entry 5 is the submenu with the three content sources, and its item 2 is DICOMDIR. The flag
    // was on, so one click turns it off.
    Entry(5)->Items(2)->Click();
    EXPECT_EQ(record->UseDicomDir, 0);

    // Patient page: the add-to-tree switch, not stored.
    MenuFor(window->_Page1);
    Entry(1)->Click();
    EXPECT_TRUE(AddToTreeMode);
    // The menu is built again to show the new tick, and the second click below goes to an entry of
    // this rebuilt menu.
    EXPECT_EQ(MenuFor(window->_Page1)[1], L(635, true, true));
    Entry(1)->Click();
    EXPECT_FALSE(AddToTreeMode);

    // No tab: a drive entry hides its tab and stores it.
    MenuFor(nullptr);
    Entry(5)->Click();
    EXPECT_FALSE(cd->TabVisible());
    EXPECT_EQ(TIniFile(GetConfigDir() + "zuvor.ini").ReadInteger("ViewerSettings", "VisibleDrive_sr0", -1), 0);
    // The hidden drive keeps its line and loses only the tick, so the entry at index 5 is still
    // the same drive.
    EXPECT_EQ(MenuFor(nullptr)[5], "sr0: (STUDY)|e|-");
}

TEST_F(PageMenuTest, OptionalPagesAreSwitchedAndStored)
{
    const struct {
        const char* key;
        TElTabSheet* page;
        bool* flag;
        void (TNavigationForm::*toggle)(QObject*);
    } cases[] = {
        {"ShowListTab", window->_Page2, &ShowListTab, &TNavigationForm::ToggleListTab},
        {"ShowDownloadsTab", window->_Page3, &ShowDownloadsTab, &TNavigationForm::ToggleDownloadsTab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(c.page->TabVisible());
        // The page is made active first, so that hiding it forces the control to choose another
        // one. The patient page is expected then, and showing the tab again must bring its page
        // back to the front.
        window->ElPageControl1->SetActivePage(c.page);
        ((*window).*(c.toggle))(nullptr);
        EXPECT_FALSE(c.page->TabVisible());
        EXPECT_FALSE(*c.flag);
        EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page1);
        EXPECT_EQ(Setting(c.key), 0);
        ((*window).*(c.toggle))(nullptr);
        EXPECT_TRUE(c.page->TabVisible());
        EXPECT_TRUE(*c.flag);
        EXPECT_EQ(window->ElPageControl1->ActivePage(), c.page);
        EXPECT_EQ(Setting(c.key), 1);
    }
}

TEST_F(PageMenuTest, ARightClickOpensTheMenuOnlyInTheTabRow)
{
    window->resize(900, 700);
    window->Show();
    QCoreApplication::processEvents();
    TElPageControl* control = window->ElPageControl1;
    int popups = 0;
    // Counts the openings and still passes each one to the window's own handler, without which the
    // menu would have no entries to check.
    window->PopupMenu2->OnPopup = [this, &popups](TPopupMenu* sender) {
        ++popups;
        window->PopupMenu2Popup(sender);
    };

    bool handled = false;
    // This point lies in the page area above the tab row. The event is reported as handled
    // although no menu opens.
    window->ElPageControl1ContextPopup(control, QPoint(20, 5), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(popups, 0);

    // Outside every tab in the tab row: the menu of the optional pages.
    const QPoint empty(control->width() - 3, window->ElTree1->height() + 2);
    ASSERT_EQ(control->TabAtPos(empty), nullptr);
    window->ElPageControl1ContextPopup(control, empty, handled);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(window->PopupMenu2->PopupComponent, nullptr);
    EXPECT_EQ(Entry(0)->Caption(), GetUiText(633));

    // On the drive's tab: that page's menu, built anew.
    const QPoint onTab = control->TabRect(cd).center();
    ASSERT_GE(onTab.y(), window->ElTree1->height());
    window->ElPageControl1ContextPopup(control, onTab, handled);
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(window->PopupMenu2->PopupComponent, cd);
    // Nine counts the top level only: seven entries and two separators. The three content sources
    // belong to the submenu.
    EXPECT_EQ(window->PopupMenu2->Items().Count(), 9);
    EXPECT_EQ(Entry(0)->Caption(), GetUiText(634));

    // Another sender: handled, nothing opens.
    window->ElPageControl1ContextPopup(window->ElTree1, onTab, handled);
    EXPECT_EQ(popups, 2);
    window->PopupMenu2->CloseMenu();
    window->Hide();
}

TEST_F(PageMenuTest, TheWorklistPageWearsTheSkinColours)
{
    window->resize(900, 700);
    window->Show();
    QCoreApplication::processEvents();
    window->ElPageControl1->SetActivePage(window->_Page2);
    // The change handler is called explicitly after the page is set, because it is what colours
    // the list box and sizes the gauge.
    window->ElPageControl1Change(window->ElPageControl1);
    const QPalette palette = window->zcWPList->palette();
    EXPECT_EQ(palette.color(QPalette::Button), QColor(75, 147, 167));
    EXPECT_EQ(palette.color(QPalette::Base), QColor(75, 147, 167));
    EXPECT_EQ(palette.color(QPalette::Light), QColor(75, 175, 197));
    EXPECT_EQ(palette.color(QPalette::Dark), QColor(75, 175, 197));
    // The gauge gets the panel's width less 160 and never a negative one: a panel of 500 gives
    // 340, one of 100 gives 0.
    EXPECT_EQ(window->GAU_COMPL->width(), std::max(0, window->LeftTop->width() - 160));

    // Other pages leave the list box as it is; a page without record is fine.
    window->ElPageControl1->SetActivePage(studies);
    window->ElPageControl1Change(window->ElPageControl1);
    window->ElPageControl1->SetActivePage(window->_Page1);
    window->ElPageControl1Change(window->ElPageControl1);
    EXPECT_EQ(window->zcWPList->palette().color(QPalette::Button), QColor(75, 147, 167));
    window->Hide();
}

} // namespace
