// The page menu of the navigator's tab row: what it offers for the patient,
// worklist and downloads pages, for drive and folder pages, and outside
// every tab; the switches of the optional pages; and the skin of the page
// that becomes active.

#include "TNavigationForm.h"

#include "MediaPageMenus.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TPopupMenu.h"
#include "TVistaOptik.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QPalette>

namespace {

// One entry of the page menu; the handler gets the entry as sender.
TMenuItem* AddPageMenuEntry(TMenuItem& parent, const TQVString& caption, bool enabled, bool checked,
                            TOpticalDriveData* record, std::function<void(TMenuItem*)> handler)
{
    TMenuItem* entry = parent.Add(caption);
    entry->Enabled = enabled;
    entry->Checked = checked;
    // The record travels as a plain pointer in Tag. The entry does not own it, so the record must
    // outlive the entry's use.
    entry->Tag = reinterpret_cast<intptr_t>(record);
    entry->OnClick = std::move(handler);
    return entry;
}

void StoreViewerSwitch(const char* key, bool on)
{
    TIniFile(GetConfigDir() + "zuvor.ini").WriteInteger("ViewerSettings", key, on ? 1 : 0);
}

} // namespace

void TNavigationForm::ElPageControl1ContextPopup(QWidget* sender, QPoint mousePos, bool& handled)
{
    // Set before the checks, so the request counts as handled even when no menu opens.
    handled = true;
    // Only positions at or below the height of ElTree1 open the menu: with a tree 600 high, y =
    // 599 is ignored and y = 600 is accepted.
    if (sender != ElPageControl1 || mousePos.y() < ElTree1->height())
        return;
    // PopupMenu2Popup chooses the entries by this value, so it is set before the menu opens; null
    // selects the menu for outside every tab.
    PopupMenu2->PopupComponent = ElPageControl1->TabAtPos(mousePos);
    const QPoint origin = ElPageControl1->mapToGlobal(QPoint(0, 0));
    // With the control at (100, 50) on the screen and the mouse at (20, 600) in it, the menu opens
    // at (123, 650).
    PopupMenu2->Popup(origin.x() + mousePos.x() + 3, origin.y() + mousePos.y());
}

// Builds the entries anew from the current state, so check marks and enabled states fit this
// opening and no entry with an older record pointer stays behind.
void TNavigationForm::PopupMenu2Popup(TPopupMenu* sender)
{
    if (sender == nullptr)
        return;
    TMenuItem& menu = sender->Items();
    menu.Clear();
    // Binds a member handler to this window and passes it the clicked entry as sender. The
    // closures hold a plain this, so the window must outlive the entries.
    const auto run = [this](void (TNavigationForm::*handler)(QObject*)) {
        return [this, handler](TMenuItem* entry) { (this->*handler)(entry); };
    };

    if (sender->PopupComponent == nullptr) {
        AddPageMenuEntry(menu, GetUiText(633), true, false, nullptr, nullptr);
        menu.Add("-");
        AddPageMenuEntry(menu, GetUiText(632), true, ShowListTab, nullptr, run(&TNavigationForm::ToggleListTab));
        AddPageMenuEntry(menu, GetUiText(2), true, ShowDownloadsTab, nullptr,
                         run(&TNavigationForm::ToggleDownloadsTab));
        menu.Add("-");
        // Drives and folders come in two groups. This loop leaves out the first three page
        // positions and the DIR records; the one below looks at every page and takes only DIR
        // records.
        for (int32_t i = 3; i < ElPageControl1->PageCount(); ++i) {
            TElTabSheet* page = ElPageControl1->Pages(i);
            TOpticalDriveData* record = PageRecord(page);
            if (record == nullptr || record->Kind == "DIR")
                continue;
            // A record with Name "D" and Label "DISK1" gives "D: (DISK1)". The check mark shows
            // whether its tab is visible now.
            AddPageMenuEntry(menu, record->Name + ": (" + record->Label + ")", true, page->TabVisible(), record,
                             run(&TNavigationForm::ToggleMediaTabVisible));
        }
        menu.Add("-");
        for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i) {
            TElTabSheet* page = ElPageControl1->Pages(i);
            TOpticalDriveData* record = PageRecord(page);
            if (record == nullptr || record->Kind != "DIR")
                continue;
            AddPageMenuEntry(menu, record->Name, true, page->TabVisible(), record,
                             run(&TNavigationForm::ToggleMediaTabVisible));
        }
        return;
    }

    TElTabSheet* page = nullptr;
    // Comparing pointers finds the typed page without a cast. A component that is none of the
    // pages leaves the menu empty.
    for (int32_t i = 0; i < ElPageControl1->PageCount() && page == nullptr; ++i)
        if (ElPageControl1->Pages(i) == sender->PopupComponent)
            page = ElPageControl1->Pages(i);
    if (page == nullptr)
        return;
    if (page == _Page1) {
        AddPageMenuEntry(menu, GetUiText(634), false, false, nullptr, nullptr);
        AddPageMenuEntry(menu, GetUiText(635), true, AddToTreeMode, nullptr, run(&TNavigationForm::ToggleAddToTree));
        return;
    }
    if (page == _Page2) {
        AddPageMenuEntry(menu, GetUiText(634), true, false, nullptr, nullptr);
        return;
    }
    TOpticalDriveData* record = PageRecord(page);
    // Handled before the null check below, so these entries may carry a null record; the drive and
    // folder entries further down need a real one.
    if (page == _Page3) {
        AddPageMenuEntry(menu, GetUiText(980), true, false, record, run(&TNavigationForm::ReloadFromMenuSource));
        // Has no handler of its own: it is the parent of the two delete entries.
        TMenuItem* remove = AddPageMenuEntry(menu, GetUiText(981), true, false, record, nullptr);
        AddPageMenuEntry(*remove, GetUiText(982), true, false, record, run(&TNavigationForm::DeleteAllDownloadsClick));
        AddPageMenuEntry(*remove, GetUiText(983), true, false, record,
                         run(&TNavigationForm::DeleteOldestDownloadClick));
        AddPageMenuEntry(menu, GetUiText(984), true, false, record, run(&TNavigationForm::OpenInExplorerClick));
        return;
    }
    if (record == nullptr)
        return;
    // Scanning and cancelling exclude each other: with Busy 0 the scan entry is enabled and the
    // cancel entry is not, with any other value it is the reverse.
    const bool busy = record->Busy != 0;
    // Eject and load are listed for every drive or folder page, but can be chosen only when Kind
    // is "CD".
    const bool optical = record->Kind == "CD";
    AddPageMenuEntry(menu, GetUiText(634), !busy, false, record, run(&TNavigationForm::ScanMediaTab));
    AddPageMenuEntry(menu, GetUiText(27), busy, false, record, run(&TNavigationForm::CancelScanClick));
    AddPageMenuEntry(menu, GetUiText(636), true, false, record, run(&TNavigationForm::HideMediaTabClick));
    AddPageMenuEntry(menu, GetUiText(984), true, false, record, run(&TNavigationForm::OpenInExplorerClick));
    menu.Add("-");
    TMenuItem* indexes = AddPageMenuEntry(menu, GetUiText(637), true, false, record, nullptr);
    // The index file switches belong to the single record, so each drive or folder page can have
    // its own choice; any value but 0 is shown as checked.
    AddPageMenuEntry(*indexes, GetUiText(638) + " Content.inv", true, record->UseContentInv != 0, record,
                     run(&TNavigationForm::ToggleUseContentInv));
    AddPageMenuEntry(*indexes, GetUiText(638) + " Catalogue.xml", true, record->UseCatalogue != 0, record,
                     run(&TNavigationForm::ToggleUseCatalogue));
    AddPageMenuEntry(*indexes, GetUiText(638) + " DICOMDIR", true, record->UseDicomDir != 0, record,
                     run(&TNavigationForm::ToggleUseDicomDir));
    menu.Add("-");
    AddPageMenuEntry(menu, GetUiText(639), optical, false, record, run(&TNavigationForm::EjectMediaClick));
    AddPageMenuEntry(menu, GetUiText(640), optical, false, record, run(&TNavigationForm::LoadMediaClick));
}

void TNavigationForm::ToggleListTab(QObject*)
{
    // Before hiding, the first page is activated so that the hidden tab is not the active one.
    // Showing goes the other way round: visible first, then active.
    if (_Page2->TabVisible()) {
        ElPageControl1->SetActivePage(_Page1);
        _Page2->SetTabVisible(false);
        ShowListTab = false;
    } else {
        _Page2->SetTabVisible(true);
        ShowListTab = true;
        ElPageControl1->SetActivePage(_Page2);
    }
    // Written after both branches, so the file gets the new value of the switch.
    StoreViewerSwitch("ShowListTab", ShowListTab);
}

void TNavigationForm::ToggleDownloadsTab(QObject*)
{
    // Asks the tab and not ShowDownloadsTab, because ShowNavigatorDownloadsPage can show the tab
    // without changing that switch.
    if (_Page3->TabVisible()) {
        ElPageControl1->SetActivePage(_Page1);
        _Page3->SetTabVisible(false);
        ShowDownloadsTab = false;
    } else {
        _Page3->SetTabVisible(true);
        ShowDownloadsTab = true;
        ElPageControl1->SetActivePage(_Page3);
    }
    StoreViewerSwitch("ShowDownloadsTab", ShowDownloadsTab);
}

void TNavigationForm::ToggleAddToTree(QObject*)
{
    // Changes only the value in memory; unlike the two tab switches, nothing is written to the ini
    // file here.
    AddToTreeMode = !AddToTreeMode;
}

// Runs when a page becomes active and again from MediaPageResize, so its steps must stand being
// repeated.
void TNavigationForm::ElPageControl1Change(QObject*)
{
    TElTabSheet* page = ElPageControl1->ActivePage();
    if (Skin != nullptr && page != nullptr) {
        if (page == _Page1) {
            Skin->ThemePanel(panBack);
            Skin->ThemeTree(ElTree1, false);
        } else if (page == _Page2) {
            Skin->ThemeTree(ElTree2, false);
            // Drive and folder pages are skinned through their record. A page without one is
            // passed over, and its tree and status panel may each be missing.
            Skin->ThemePanel(LeftClient);
        } else if (TOpticalDriveData* record = PageRecord(page)) {
            if (record->Tree != nullptr)
                Skin->ThemeTree(record->Tree, false);
            if (record->StatusPanel != nullptr)
                Skin->ThemePanel(record->StatusPanel);
        }
    }
    // Stands apart from the Skin check, so the list box colours and the gauge width are set even
    // without a skin.
    if (page == _Page2) {
        // The list box wears the two skin colours; the gauge follows the
        // panel's width.
        const QColor skin(SkinHighlightRed, SkinHighlightGreen, SkinHighlightBlue);
        // Starts from the present palette, so the colour roles not named below, such as the text,
        // keep their values.
        QPalette palette = zcWPList->palette();
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
            palette.setColor(role, skin);
        for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid})
            palette.setColor(role, ThemeHighlightColor);
        zcWPList->setPalette(palette);
        // Leaves 160 pixels of the panel to the rest: a width of 500 gives a gauge of 340, and a
        // width of 120 gives 0 instead of a negative size.
        GAU_COMPL->setFixedWidth(std::max(0, LeftTop->width() - 160));
    }
    // Not tied to one page: the panel is skinned whenever it is visible.
    if (Skin != nullptr && LeftTop->isVisible())
        Skin->ThemePanel(LeftTop);
}

void TNavigationForm::MediaPageResize(QObject* sender)
{
    // A resize repeats the page change work, which fits the gauge to the new panel width.
    ElPageControl1Change(sender);
}

void TNavigationForm::ElTree1Resize(QObject*)
{
}

void TNavigationForm::LeftClientResize(QObject*)
{
}
