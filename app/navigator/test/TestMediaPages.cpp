// The navigator's drive and folder pages: what a drive's type and volume
// make of its page, the per-drive and per-folder settings, the index and
// visibility switches, refreshing a drive and removing a page.

#include "NavigationWindowSupport.h"

#include "QVEnvironment.h"
#include "TElPageControl.h"
#include "TIniFile.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "NavigatorCalls.h"
#include "NavigatorPageCalls.h"
#include "TPopupMenu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <filesystem>
#include <map>

using navtest::NavigationWindowTest;

namespace {

// One row of the fake drive table. The type is reported whether or not a volume is mounted, so a
// drive can exist and still have nothing to read.
struct FakeDrive
{
    uint32_t type;
    TQVString label;
    TQVString fileSystem;
    // When false, the volume query fails before it writes a label or file system, so the page
    // shows both as empty.
    bool mounted;
};

class MediaPagesTest : public NavigationWindowTest
{
protected:
    // The hooks capture this and look into drives at each call, so a test may change an entry
    // after its page is made and the next query sees it. The map is already filled here, because
    // members are constructed before the constructor body runs.
    MediaPagesTest()
    {
        window->Drives.DriveType = [this](const std::string& name) {
            const auto it = drives.find(name);
            // A name missing from the map counts as a device that does not exist. This is how
            // "sr7" in the first test ends up without a page.
            return it == drives.end() ? DRIVE_NO_ROOT_DIR : it->second.type;
        };
        window->Drives.VolumeInformation = [this](const std::string& name, std::string& label, std::string& fs) {
            const auto it = drives.find(name);
            if (it == drives.end() || !it->second.mounted)
                return false;
            label = it->second.label;
            fs = it->second.fileSystem;
            return true;
        };
        window->Drives.MountPoint = [](const std::string&) { return std::string(); };
    }

    static TOpticalDriveData* Record(TElTabSheet* page) { return TNavigationForm::PageRecord(page); }
    // Each call opens the settings file through its own TIniFile. The switches store only 0 or 1,
    // so the fallback of -1 tells a key that was never written from one that was written as 0.
    int Setting(const TQVString& key, int fallback = -1) const
    {
        return TIniFile(GetConfigDir() + "zuvor.ini").ReadInteger("ViewerSettings", key, fallback);
    }
    // Call this before the page is added: the settings are read while a page is being made. The
    // temporary TIniFile is destroyed at the end of the statement, so no open object is left
    // beside the window's own access.
    void Store(const TQVString& key, int value)
    {
        TIniFile(GetConfigDir() + "zuvor.ini").WriteInteger("ViewerSettings", key, value);
    }
    // A menu entry carrying the record, as the page menu makes it.
    std::unique_ptr<TMenuItem> Entry(TOpticalDriveData* record, bool checked = false)
    {
        auto entry = std::make_unique<TMenuItem>("x");
        // The pointer travels as an integer and the entry owns nothing, so the record must outlive
        // every handler call made with this entry.
        entry->Tag = reinterpret_cast<intptr_t>(record);
        entry->Checked = checked;
        return entry;
    }

    // One drive for each type the pages tell apart, plus sr1, a CD drive with no disc mounted.
    // Tests may edit the entries to imitate a change of disc.
    std::map<std::string, FakeDrive> drives{
        {"sr0", {DRIVE_CDROM, "STUDY", "iso9660", true}},
        {"sdb1", {DRIVE_REMOVABLE, "STICK", "vfat", true}},
        {"vda1", {DRIVE_FIXED, "", "ext4", true}},
        {"sr1", {DRIVE_CDROM, "", "", false}},
    };
};

TEST_F(MediaPagesTest, DriveTypeAndVolumeMakeThePage)
{
    const struct {
        const char* drive;
        const char* caption;
        // The heading has two spaces after the colon where the caption has one, so the two strings
        // can't share one expected value.
        const char* heading;
        const char* kind;
        // The image follows from the drive type alone: sr0 and sr1 both expect 1, although only
        // sr0 has a volume.
        int image;
        const char* fileSystem;
    } cases[] = {
        {"sr0", "sr0: (STUDY)", "sr0:  (STUDY)", "CD", 1, "iso9660"},
        {"sdb1", "sdb1: (STICK)", "sdb1:  (STICK)", "USB", 4, "vfat"},
        {"vda1", "vda1: ()", "vda1:  ()", "UNKNOWN", 3, "ext4"},
        // A drive with nothing mounted: empty label and file system.
        {"sr1", "sr1: ()", "sr1:  ()", "CD", 1, ""},
    };
    // Kept for the check at the end of the test: adding four pages must leave the user on the page
    // that was active before.
    TElTabSheet* active = window->ElPageControl1->ActivePage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        // New pages go to the end, so the old count is also the index of the new page. With 4
        // pages before the call, the new one is Pages(4) and the count becomes 5.
        const int32_t before = window->ElPageControl1->PageCount();
        window->AddDriveTab(c.drive);
        ASSERT_EQ(window->ElPageControl1->PageCount(), before + 1);
        TElTabSheet* page = window->ElPageControl1->Pages(before);
        EXPECT_EQ(window->FindDriveTab(c.drive), page);
        EXPECT_EQ(page->Caption(), c.caption);
        EXPECT_EQ(page->ImageIndex(), c.image);
        EXPECT_TRUE(page->TabVisible());
        TOpticalDriveData* record = Record(page);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Name, c.drive);
        EXPECT_EQ(record->Heading, c.heading);
        EXPECT_EQ(record->Kind, c.kind);
        EXPECT_EQ(record->FileSystem, c.fileSystem);
        // No key is stored in this test, so the three index switches start at 1 and add up to 3.
        // One of them starting at 0 would give 2.
        EXPECT_EQ(record->UseDicomDir + record->UseCatalogue + record->UseContentInv, 3);
        EXPECT_EQ(record->Busy + record->StopRequested, 0);
        ASSERT_NE(record->Tree, nullptr);
        ASSERT_NE(record->StatusPanel, nullptr);
        EXPECT_NE(record->ScanList, nullptr);
        // The tree must be a child widget of its own page, so that it is shown and hidden together
        // with it.
        EXPECT_EQ(record->Tree->parentWidget(), page);
        // The status panel's heading and the four labels the scan writes into.
        const auto texts = record->StatusPanel->findChildren<QLabel*>();
        // Nine labels are the heading, four captions and four values. The assertion also guards
        // the access to texts[0]; Qt lists children in the order they were added, so the heading
        // has to be created first.
        ASSERT_EQ(texts.size(), 9);
        EXPECT_EQ(texts[0]->text().toStdString(), c.heading);
        EXPECT_EQ(texts[0]->pos(), QPoint(24, 32));
        // The value labels are found by object name, so renaming one in the page code breaks the
        // lookup without a compile error.
        for (const char* name : {"CURRENT_STATUS", "INDEX_USED_VALUE", "FILES_FOUND_VALUE", "FILES_NAME_VALUE"})
            EXPECT_NE(record->StatusPanel->findChild<QLabel*>(name), nullptr) << name;
        // The values stand at their design place or, where the captions
        // reach past it, after them (StatusValuesStandAfterTheirCaptions...).
        const QPoint fileName = record->StatusPanel->findChild<QLabel*>("FILES_NAME_VALUE")->pos();
        // The height on the panel is fixed, but the x position is only a lower bound, because a
        // wide caption pushes the value to the right.
        EXPECT_EQ(fileName.y(), 204);
        EXPECT_GE(fileName.x(), 180);
    }
    // A device that does not exist gets no page; nothing was activated.
    const int32_t count = window->ElPageControl1->PageCount();
    window->AddDriveTab("sr7");
    EXPECT_EQ(window->ElPageControl1->PageCount(), count);
    EXPECT_EQ(window->FindDriveTab("sr7"), nullptr);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), active);
}

// Stores three zeros for sr0 and one for sr1, then makes the page for sr0. Three settings must
// come out as 0 and the fourth must keep its default.
TEST_F(MediaPagesTest, PerDriveSettingsAreReadWhenThePageIsMade)
{
    Store("VisibleDrive_sr0", 0);
    Store("DICOMDIRDrive_sr0", 0);
    Store("CatalogueDrive_sr0", 0);
    // Another drive's keys do not count.
    Store("ContentDrive_sr1", 0);
    window->AddDriveTab("sr0");
    TElTabSheet* page = window->FindDriveTab("sr0");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->TabVisible());
    EXPECT_EQ(Record(page)->UseDicomDir, 0);
    EXPECT_EQ(Record(page)->UseCatalogue, 0);
    // Still 1, because the only ContentDrive_ key in the file ends in sr1. The drive name is part
    // of the key.
    EXPECT_EQ(Record(page)->UseContentInv, 1);
}

TEST_F(MediaPagesTest, FolderPageUsesThePathAsCaptionAndKeySuffix)
{
    const TQVString folder = TQVString(temp.path()) + "/Studies";
    std::filesystem::create_directories(std::string(folder));
    // For a folder the key suffix is the whole path, slashes included, where a drive uses its
    // short name.
    Store("VisibleDrive_" + folder, 0);
    Store("ContentDrive_" + folder, 0);
    TElTabSheet* active = window->ElPageControl1->ActivePage();
    // An empty caption makes the page fall back to the path. Adding the page must not activate it,
    // as with drives.
    window->AddDirectoryTab(folder, "");
    TElTabSheet* page = window->FindDriveTab(folder);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), active);
    EXPECT_EQ(page->Caption(), folder);
    EXPECT_EQ(page->ImageIndex(), 3);
    EXPECT_FALSE(page->TabVisible());
    TOpticalDriveData* record = Record(page);
    // A folder page has a fixed text as its heading and keeps the path in Label, whereas the
    // heading of a drive page is built from its name and volume label.
    EXPECT_EQ(record->Heading, GetUiText(654));
    EXPECT_EQ(record->Label, folder);
    EXPECT_EQ(record->Kind, "DIR");
    EXPECT_EQ(record->FileSystem, "");
    EXPECT_EQ(record->UseContentInv, 0);
    EXPECT_EQ(record->UseDicomDir, 1);

    // A caption given is the tab's; the same folder again gets a second page.
    window->AddDirectoryTab(folder, "Studien");
    EXPECT_EQ(window->ElPageControl1->Pages(window->ElPageControl1->PageCount() - 1)->Caption(), "Studien");
    // With two pages for one folder the lookup returns the earlier one. Code that needs the second
    // page can't reach it through its path.
    EXPECT_EQ(window->FindDriveTab(folder), page);

    // The switches write under the path.
    auto entry = Entry(record);
    window->ToggleUseCatalogue(entry.get());
    // The switch started at its default of 1, so one toggle stores 0 under the same path suffix
    // that is read when a page is made.
    EXPECT_EQ(Setting("CatalogueDrive_" + folder), 0);
}

TEST_F(MediaPagesTest, PathsThatCannotBeKeysKeepTheDefaults)
{
    // Each path would be misread in an INI file: "=" ends the key early, and a leading ";" or "["
    // has a meaning of its own there. The page code must neither read nor write settings for such
    // paths.
    for (const TQVString& folder : {TQVString("/data/a=b"), TQVString(";studies"), TQVString("[studies]")}) {
        SCOPED_TRACE(folder);
        // What an INI line "VisibleDrive_/data/a=b=0" would read back as.
        Store("VisibleDrive_" + folder.substr(0, folder.find('=')), 0);
        // For "/data/a=b" the zero was stored under "/data/a", the part before the "=". For the
        // other two paths there is no "=", so the zero was stored under the full string.
        window->AddDirectoryTab(folder, "x");
        TElTabSheet* page = window->FindDriveTab(folder);
        ASSERT_NE(page, nullptr);
        // A zero was stored just before, so a visible tab shows that the page kept its default and
        // did not take over a setting that belongs to a different key.
        EXPECT_TRUE(page->TabVisible());
        auto entry = Entry(Record(page));
        window->ToggleUseDicomDir(entry.get());
        // The switch works for this run; nothing is written that would
        // break the settings file.
        EXPECT_EQ(Record(page)->UseDicomDir, 0);
    }
    EXPECT_EQ(Setting("DICOMDIRDrive_/data/a=b", -1), -1);
    EXPECT_EQ(Setting("DICOMDIRDrive_/data/a", -1), -1);
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    // The zero stored in the first pass is still readable after all three switches were used, so
    // the rest of the settings file survived them.
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "VisibleDrive_/data/a", -1), 0);
}

// Uses one entry for several toggles. The handlers find the record through the entry's Tag, flip
// the flag there and write the new value straight away, so the file follows each step: 1 to 0,
// then back to 1.
TEST_F(MediaPagesTest, IndexSwitchesFlipAndStoreEachTime)
{
    window->AddDriveTab("sr0");
    TOpticalDriveData* record = Record(window->FindDriveTab("sr0"));
    auto entry = Entry(record);
    window->ToggleUseDicomDir(entry.get());
    EXPECT_EQ(record->UseDicomDir, 0);
    EXPECT_EQ(Setting("DICOMDIRDrive_sr0"), 0);
    window->ToggleUseDicomDir(entry.get());
    EXPECT_EQ(record->UseDicomDir, 1);
    EXPECT_EQ(Setting("DICOMDIRDrive_sr0"), 1);
    window->ToggleUseContentInv(entry.get());
    EXPECT_EQ(record->UseContentInv, 0);
    EXPECT_EQ(Setting("ContentDrive_sr0"), 0);
    // Each handler changes its own flag only. Catalogue was not toggled, so it keeps the default.
    EXPECT_EQ(record->UseCatalogue, 1);

    // Anything but a menu entry as sender does nothing.
    window->ToggleUseCatalogue(window->ElTree1);
    window->ToggleUseCatalogue(nullptr);
    EXPECT_EQ(record->UseCatalogue, 1);
    // The fallback comes back, so the two ignored calls wrote no key at all, not even the
    // unchanged value 1.
    EXPECT_EQ(Setting("CatalogueDrive_sr0"), -1);
}

TEST_F(MediaPagesTest, VisibilityEntryHidesAndShowsTheTab)
{
    window->AddDriveTab("sr0");
    TElTabSheet* page = window->FindDriveTab("sr0");
    // The entry starts checked because the tab is visible. The handler keeps the check mark and
    // the tab in step, and the assertions below compare both after each call.
    auto entry = Entry(Record(page), true);
    // The page has to be active first, otherwise hiding it would not show that the window falls
    // back to _Page1.
    window->ElPageControl1->SetActivePage(page);
    window->ToggleMediaTabVisible(entry.get());
    EXPECT_FALSE(page->TabVisible());
    EXPECT_FALSE(entry->Checked);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page1);
    EXPECT_EQ(Setting("VisibleDrive_sr0"), 0);

    // The same entry now carries the cleared check mark, so this call shows the tab again. Showing
    // also activates the page.
    window->ToggleMediaTabVisible(entry.get());
    EXPECT_TRUE(page->TabVisible());
    EXPECT_TRUE(entry->Checked);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), page);
    EXPECT_EQ(Setting("VisibleDrive_sr0"), 1);

    // Hiding from the menu stops a read and writes nothing.
    window->HideMediaTabClick(entry.get());
    EXPECT_FALSE(page->TabVisible());
    EXPECT_EQ(Record(page)->StopRequested, 1);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page1);
    // Still the 1 written by the second toggle. This way of hiding leaves the setting alone, so a
    // page made later from it would be visible.
    EXPECT_EQ(Setting("VisibleDrive_sr0"), 1);
}

TEST_F(MediaPagesTest, RefreshReadsTheVolumeAgainButKeepsTheHeading)
{
    window->AddDriveTab("sr0");
    // Changing the map alone does nothing to the page. Only the refresh below asks the volume hook
    // again.
    drives["sr0"].label = "OTHER";
    drives["sr0"].fileSystem = "udf";
    window->RefreshDriveTab("sr0");
    TElTabSheet* page = window->FindDriveTab("sr0");
    EXPECT_EQ(page->Caption(), "sr0: (OTHER)");
    EXPECT_EQ(Record(page)->Label, "OTHER");
    EXPECT_EQ(Record(page)->FileSystem, "udf");
    // The heading is made together with the page and still names the first disc, while caption,
    // label and file system follow the new one.
    EXPECT_EQ(Record(page)->Heading, "sr0:  (STUDY)");
    // A drive without a page: nothing happens.
    window->RefreshDriveTab("sdb1");
    EXPECT_EQ(window->FindDriveTab("sdb1"), nullptr);
}

TEST_F(MediaPagesTest, RemovingAPageFreesItsTreeAndRecordButWaitsForARead)
{
    const TQVString folder = TQVString(temp.path());
    window->AddDirectoryTab(folder, "A");
    // This path starts with the first folder's path, so a lookup that compared only the beginning
    // would mix up the two pages. The subfolder is not created on disk; the page is made without
    // it.
    window->AddDirectoryTab(folder + "/b", "B");
    TElTabSheet* page = window->FindDriveTab(folder);
    TOpticalDriveData* record = Record(page);
    // Three nested levels, so that freeing the tree has to go below its root items.
    TElTreeItem* patient = Add(nullptr, 'P', record->Tree);
    Add(Add(patient, 'S', record->Tree), 's', record->Tree);
    const int32_t count = window->ElPageControl1->PageCount();

    // Set by hand to imitate a running read. Removal must then refuse, because the read still uses
    // the record and its tree; it only asks the read to stop.
    record->Busy = 1;
    // Activated so that the later removal also has to choose another page, which must be _Page1.
    window->ElPageControl1->SetActivePage(page);
    EXPECT_FALSE(window->RemoveMediaPage(page));
    EXPECT_EQ(record->StopRequested, 1);
    EXPECT_EQ(window->ElPageControl1->PageCount(), count);

    record->Busy = 0;
    // After this call page and record are gone, so the checks below use only the window and the
    // paths.
    EXPECT_TRUE(window->RemoveMediaPage(page));
    EXPECT_EQ(window->ElPageControl1->PageCount(), count - 1);
    EXPECT_EQ(window->FindDriveTab(folder), nullptr);
    EXPECT_NE(window->FindDriveTab(folder + "/b"), nullptr);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page1);
    // The fixed pages are never removed.
    for (TElTabSheet* fixed : {window->_Page1, window->_Page2, window->_Page3})
        EXPECT_FALSE(window->RemoveMediaPage(fixed));
    // The other page goes with the window (ASan sees its tree and record).
}

// The study-tree fixture makes the application and the dictionaries, and
// leaves the window's drive provider the live one.
class SystemDrivePages : public navtest::StudyTreeTest
{
};

TEST_F(SystemDrivePages, LiveProviderGivesNoPageForAMissingDevice)
{
    navtest::Keep<bool> database(UseDatabase, true);
    TNavigationForm window(nullptr);
    const int32_t count = window.ElPageControl1->PageCount();
    // This goes to the real provider, so the result depends on the machine having no device of
    // this name.
    window.AddDriveTab("no-such-device");
    EXPECT_EQ(window.ElPageControl1->PageCount(), count);
}

} // namespace

namespace {

// Counts the paint events of a tree's viewport.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Returning false lets the event continue to the viewport, so the counter watches the repaint
    // without suppressing it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // One repaint may be counted more than once here. The test only asks whether the count is
        // above zero, so that does no harm.
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(MediaPagesTest, RepaintActivePageRepaintsThatPagesTree)
{
    window->AddDriveTab("sr0");
    window->AddDirectoryTab(TQVString(temp.path()), "");
    TElTabSheet* drive = window->FindDriveTab("sr0");
    TElTabSheet* folder = window->FindDriveTab(TQVString(temp.path()));
    // Qt sends paint events only to visible widgets, so the window must really be shown, at a size
    // that leaves room for the trees.
    window->resize(800, 600);
    window->show();
    // The order matters: the repainted numbers in the cases below are indexes into this array, so
    // 3 is the drive page's tree and 4 the folder page's.
    TElTree* trees[] = {window->ElTree1, window->ElTree2, window->ElTree4, Record(drive)->Tree, Record(folder)->Tree};
    const struct {
        TElTabSheet* page;
        int repainted; // index in trees, -1 for none
    } cases[] = {{window->_Page1, 0}, {window->_Page2, -1}, {window->_Page3, 2}, {drive, 3}, {folder, 4},
                 {nullptr, -1}};
    for (const auto& c : cases) {
        window->ElPageControl1->SetActivePage(c.page);
        // Showing a page lays it out and paints it over a few rounds.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        // Created after the page has settled, so paints caused by switching to it are not counted.
        // Each case gets new counters that start at 0.
        PaintCounter counters[5];
        for (int i = 0; i < 5; ++i)
            trees[i]->viewport()->installEventFilter(&counters[i]);
        ::RepaintActivePage();
        // Qt delivers a scheduled repaint from the event loop, so one round must run before the
        // counters are read.
        QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i) {
            trees[i]->viewport()->removeEventFilter(&counters[i]);
            // Checks both directions. For the drive page, tree 3 must have been painted and the
            // other four must not; with -1 no index matches, so no tree may be painted.
            EXPECT_EQ(counters[i].paints > 0, i == c.repainted)
                << "page " << (c.page ? c.page->Caption() : "none") << " tree " << i;
        }
    }
    window->hide();
}

TEST_F(MediaPagesTest, DownloadsPageIsShownAndActivated)
{
    // The page is hidden and another one is active, so the call has to do both steps: show the tab
    // and switch to it.
    window->_Page3->SetTabVisible(false);
    window->ElPageControl1->SetActivePage(window->_Page1);
    ShowNavigatorDownloadsPage();
    EXPECT_TRUE(window->_Page3->TabVisible());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page3);
}

} // namespace

namespace {

// A page made at run time gives its tree and status panel the page's size
// at once, so their skin backgrounds cover them (a drive page and a folder
// page, before and after the window was first shown).
TEST_F(MediaPagesTest, NewPagesCutTheirSkinBackgroundsToThePageSize)
{
    const TQVString folder = TQVString(temp.path()) + "/Studies";
    std::filesystem::create_directories(std::string(folder));
    // A failed ASSERT inside the lambda leaves only the lambda, so the rest of the test still runs
    // after a failed check.
    const auto check = [this](TElTabSheet* page) {
        ASSERT_NE(page, nullptr);
        TOpticalDriveData* record = Record(page);
        ASSERT_NE(record, nullptr);
        // The first page serves as the measure, since its size is whatever the window currently
        // gives its pages.
        EXPECT_EQ(page->size(), window->_Page1->size());
        EXPECT_EQ(record->Tree->size(), page->size());
        EXPECT_EQ(record->Tree->BackgroundPicture.size(), page->size());
        EXPECT_EQ(record->StatusPanel->size(), page->size());
        const auto* panelBack = record->StatusPanel->findChild<QWidget*>("VistaOptikOnPanel");
        ASSERT_NE(panelBack, nullptr);
        EXPECT_EQ(panelBack->size(), page->size());
    };
    window->AddDriveTab("sr0");
    check(window->FindDriveTab("sr0"));
    window->Show();
    // Lets the layout settle, so that _Page1 has its shown size before the next page is made and
    // compared with it.
    QCoreApplication::processEvents();
    window->AddDirectoryTab(folder, "");
    check(window->FindDriveTab(folder));
    window->Hide();
}

} // namespace

namespace {

// Each status value stands after its caption, at the normal and a large text
// size, whether the page was made at that size or the size changed before
// the page was shown again (switching to the page themes it anew).
TEST_F(MediaPagesTest, StatusValuesStandAfterTheirCaptionsAtEveryTextSize)
{
    const struct {
        int32_t madeAt;
        int32_t shownAt;
    } cases[] = {{14, 14}, {22, 22}, {14, 22}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("made at " + std::to_string(c.madeAt) + ", shown at " + std::to_string(c.shownAt));
        // Set before the page is made, because the labels are laid out for the text size in force
        // at that moment.
        DefaultFontSize = c.madeAt;
        // Each case needs its own path. With the same folder three times the lookup would keep
        // returning the page from the first case.
        const TQVString folder = TQVString(temp.path()) + "/Studies" + std::to_string(++n);
        window->AddDirectoryTab(folder, "");
        TElTabSheet* page = window->FindDriveTab(folder);
        ASSERT_NE(page, nullptr);
        // In the third case the size goes from 14 to 22 between making and showing the page, so
        // the positions from its creation are too narrow and must be worked out again.
        DefaultFontSize = c.shownAt;
        window->ElPageControl1->SetActivePage(page);
        window->ElPageControl1Change(window->ElPageControl1);
        const TPanel* panel = Record(page)->StatusPanel;
        ASSERT_NE(panel, nullptr);
        // Pairs the text number of each caption with the object name of its value. The captions
        // have to be found by their text.
        for (const auto& [text, name] : {std::pair{650, "CURRENT_STATUS"}, std::pair{651, "INDEX_USED_VALUE"},
                                         std::pair{652, "FILES_FOUND_VALUE"}, std::pair{653, "FILES_NAME_VALUE"}}) {
            const QLabel* value = panel->findChild<QLabel*>(name);
            ASSERT_NE(value, nullptr) << name;
            const QLabel* caption = nullptr;
            for (const QLabel* label : panel->findChildren<QLabel*>())
                if (label->text().toStdString() == GetUiText(text))
                    caption = label;
            ASSERT_NE(caption, nullptr) << GetUiText(text);
            EXPECT_EQ(caption->font().pointSize(), c.shownAt) << GetUiText(text);
            EXPECT_EQ(caption->y(), value->y()) << name;
            // Measures the text itself, since the label widget can be wider or narrower than what
            // it draws. The check on the two rectangles below covers the widgets.
            const int32_t captionEnd = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
            EXPECT_LT(captionEnd, value->x()) << GetUiText(text);
            EXPECT_FALSE(caption->geometry().intersects(value->geometry()))
                << GetUiText(text) << " " << caption->geometry().right() << " / " << name << " " << value->x();
            // The value label must grow with the text as well, or a large font would be cut off at
            // the bottom.
            EXPECT_GE(value->height(), caption->fontMetrics().height()) << name;
        }
    }
}

} // namespace
