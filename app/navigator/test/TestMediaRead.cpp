// Reading a drive or folder page through a recording scan form: which index
// files are read, the full scan when there is none, the status texts, a
// refused second read, a stop during the read; and the drive reports.

#include "NavigationWindowSupport.h"

#include "FrontInstance.h"
#include "ProgramContext.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TNewSeriesMove.h"
#include "TOpticalDriveData.h"
#include "TPopupMenu.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using navtest::Keep;
using navtest::NavigationWindowTest;

namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and replaces an existing file. The content is no valid index or
// image; that is enough because the hooks stand in for the readers and only the file's name and
// place count.
void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x\n";
}

// The hooks replace the readers, the tray commands and the process start. Each one appends a line
// to calls, so a test compares the whole sequence of steps and notices an extra or missing one.
class MediaReadTest : public NavigationWindowTest
{
protected:
    MediaReadTest()
    {
        auto& c = window->ScanCalls;
        c.SetStatusText = [this](TOpticalDriveData*, const TQVString& label, const TQVString& text) {
            status.push_back(label + "=" + text);
        };
        c.ReadContentInv = [this](TOpticalDriveData* d, const TQVString& folder) {
            // Only the last folder name is recorded, which keeps the expected strings free of the
            // temporary path.
            calls.push_back("content " + fs::path(std::string(folder)).filename().string());
            if (duringRead)
                duringRead(d);
        };
        c.ReadDicomDir = [this](TOpticalDriveData*, const TQVString& folder) {
            // The root folder is written as a fixed word for the same reason; any other folder
            // would show up with its full path and fail the comparison.
            calls.push_back(folder == root ? "dicomdir root" : "dicomdir " + folder);
        };
        c.ReadCatalogueXml = [this](TOpticalDriveData*, const TQVString&) { calls.push_back("catalogue"); };
        c.ScanFolder = [this](TOpticalDriveData* d, const TQVString& folder) {
            calls.push_back(folder == root ? "scan root" : "scan " + folder);
            if (duringRead)
                duringRead(d);
        };
        // Adds as many root items as patients says, each with one child. The tree is not cleared
        // here, so items left from an earlier read would show in the root count.
        c.InsertScanResults = [this](TOpticalDriveData* d) {
            calls.push_back("insert");
            // Closed items, as the insertion leaves them.
            for (int i = 0; i < patients; ++i)
                d->Tree->Items().AddItem(d->Tree->Items().AddItem(nullptr));
        };
        c.LoadMedia = [this](TOpticalDriveData*) { calls.push_back("load"); };
        c.EjectMedia = [this](TOpticalDriveData*) { calls.push_back("eject"); };
        window->StartDetachedCall = [this](const std::vector<std::string>& argv) {
            std::string line;
            // Joins program and arguments with single spaces, so a start is recorded as "xdg-open
            // /srv/downloads".
            for (const std::string& a : argv)
                line += (line.empty() ? "" : " ") + a;
            calls.push_back(line);
            return int64_t(1);
        };
        // No events are processed during a read, so duringRead is the one place where a test acts
        // in the middle of it.
        window->ProcessMessagesCall = [] {};
        window->Drives.DriveType = [](const std::string& name) {
            return name == "sr0" ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
        };
        // The parameter fs hides the namespace alias of the same name inside this lambda.
        window->Drives.VolumeInformation = [](const std::string&, std::string& label, std::string& fs) {
            label = "STUDY";
            fs = "iso9660";
            return true;
        };
        // Read at each call, so a test can mount and unmount the disc by changing the member.
        window->Drives.MountPoint = [this](const std::string&) { return mountPoint; };
        fs::create_directories(std::string(root));
    }

    // Call it once per test. A second call would add another page for the same folder, and the
    // lookup would still return the first.
    TOpticalDriveData* FolderRecord()
    {
        window->AddDirectoryTab(root, "");
        return TNavigationForm::PageRecord(window->FindDriveTab(root));
    }
    // The read runs to its end before this returns, so the recorded calls can be checked on the
    // next line. The entry therefore only has to live as long as this function.
    void Read(TOpticalDriveData* record)
    {
        TMenuItem entry("Lesen");
        entry.Tag = reinterpret_cast<intptr_t>(record);
        window->ScanMediaTab(&entry);
    }

    TQVString root = TQVString(temp.path()) + "/medium";
    // Empty means that nothing is mounted in the drive.
    std::string mountPoint;
    int patients = 1;
    // Called from the content.inv and folder scan hooks only. A test that reads a DICOMDIR or a
    // catalogue never gets here.
    std::function<void(TOpticalDriveData*)> duringRead;
    std::vector<std::string> calls;
    std::vector<std::string> status;
};

TEST_F(MediaReadTest, EveryContentInvSubFolderIsReadBeforeAnyOtherIndex)
{
    Touch(fs::path(std::string(root)) / "STUDY1" / "content.inv");
    // Written in capitals, unlike the first one: the name must be found in either spelling.
    Touch(fs::path(std::string(root)) / "STUDY2" / "CONTENT.INV");
    Touch(fs::path(std::string(root)) / "EMPTY" / "other.txt");
    Touch(fs::path(std::string(root)) / "DICOMDIR");
    TOpticalDriveData* record = FolderRecord();
    Read(record);
    // The last call is the insertion, so it is left out and checked on its own. The rest is sorted
    // because a directory listing has no fixed order.
    std::vector<std::string> contents(calls.begin(), calls.end() - 1);
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"content STUDY1", "content STUDY2"}));
    EXPECT_EQ(calls.back(), "insert");
    EXPECT_EQ(status, (std::vector<std::string>{"CURRENT_STATUS=" + GetUiText(656), "INDEX_USED_VALUE=...",
                                                "FILES_FOUND_VALUE=0", "FILES_NAME_VALUE="}));
    EXPECT_EQ(record->Busy + record->StopRequested, 0);

    // Without content.inv the DICOMDIR is read; without both, the catalogue
    // (spelled as the medium spells it).
    calls.clear();
    // Changes the flag on the record directly, so the next read uses it without going through the
    // settings file.
    record->UseContentInv = 0;
    Read(record);
    EXPECT_EQ(calls, (std::vector<std::string>{"dicomdir root", "insert"}));
    calls.clear();
    // The DICOMDIR is still in the folder. It is passed over because its switch is off, not
    // because it is missing.
    record->UseDicomDir = 0;
    Touch(fs::path(std::string(root)) / "Catalogue.xml");
    Read(record);
    EXPECT_EQ(calls, (std::vector<std::string>{"catalogue", "insert"}));
}

TEST_F(MediaReadTest, WithoutIndexTheFolderIsScannedAndInsertedOnce)
{
    Touch(fs::path(std::string(root)) / "a" / "image.dcm");
    TOpticalDriveData* record = FolderRecord();
    patients = 1;
    Read(record);
    // The image lies in a subfolder, yet there is one scan call for the root. Going down into
    // subfolders is left to the scan itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"scan root", "insert"}));
    // One patient with one study: both open, the tree in front.
    ASSERT_EQ(record->Tree->Items().RootCount(), 1);
    EXPECT_TRUE(record->Tree->Items().RootItem(0)->Expanded());
    EXPECT_TRUE(record->Tree->Items().RootItem(0)->Child(0)->Expanded());

    // A new read starts from an empty tree; two patients stay closed.
    patients = 2;
    calls.clear();
    Read(record);
    // The first read left one patient and this one inserts two, so a tree that was not emptied in
    // between would hold three.
    ASSERT_EQ(record->Tree->Items().RootCount(), 2);
    EXPECT_FALSE(record->Tree->Items().RootItem(0)->Expanded());
}

TEST_F(MediaReadTest, BusyPageRefusesASecondReadAndStopEmptiesTheTree)
{
    Touch(fs::path(std::string(root)) / "a" / "image.dcm");
    TOpticalDriveData* record = FolderRecord();
    int nested = 0;
    // This nested read must return at once. If it were accepted, the scan hook would run again and
    // call this function again, and nested would end above 1.
    duringRead = [&](TOpticalDriveData* d) {
        // The user chooses read again, then stop, while the scan runs.
        Read(d);
        ++nested;
        TMenuItem stop("Stopp");
        stop.Tag = reinterpret_cast<intptr_t>(d);
        // Only asks for a stop. The read underneath is still on the stack and has to finish by
        // itself.
        window->CancelScanClick(&stop);
    };
    Read(record);
    EXPECT_EQ(nested, 1);
    // The insertion still takes place after the stop. The tree is empty afterwards because the
    // read clears it at its end.
    EXPECT_EQ(calls, (std::vector<std::string>{"scan root", "insert"}));
    EXPECT_EQ(record->Tree->Items().Count(), 0);
    // Both flags must be back at 0, otherwise the page would refuse its next read or stop it
    // straight away.
    EXPECT_EQ(record->Busy + record->StopRequested, 0);
}

TEST_F(MediaReadTest, PageRemovedDuringItsReadGoesWhenTheReadEnds)
{
    Touch(fs::path(std::string(root)) / "a" / "image.dcm");
    TOpticalDriveData* record = FolderRecord();
    TElTabSheet* page = window->FindDriveTab(root);
    const int32_t count = window->ElPageControl1->PageCount();
    // Starts as true so that the test also fails if the hook never runs.
    bool removedAtOnce = true;
    duringRead = [&](TOpticalDriveData*) {
        // The settings dialog removes the folder pages while the read runs.
        removedAtOnce = window->RemoveMediaPage(page);
        EXPECT_EQ(window->ElPageControl1->PageCount(), count);
    };
    Read(record);
    EXPECT_FALSE(removedAtOnce);
    // The refused removal is made up for when the read ends. From here on page and record no
    // longer exist, so only the window and the recorded calls are checked.
    EXPECT_EQ(window->ElPageControl1->PageCount(), count - 1);
    EXPECT_EQ(window->FindDriveTab(root), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"scan root", "insert"}));
}

TEST_F(MediaReadTest, DriveReadsItsMountPointAndNothingWhenUnmounted)
{
    window->AddDriveTab("sr0");
    TOpticalDriveData* record = TNavigationForm::PageRecord(window->FindDriveTab("sr0"));
    Touch(fs::path(std::string(root)) / "DICOMDIR");
    mountPoint = "";
    Read(record);
    // The tray is closed first in any case. Without a mount point the read ends there, with no
    // index, no scan and no insertion.
    EXPECT_EQ(calls, (std::vector<std::string>{"load"}));
    mountPoint = root;
    calls.clear();
    Read(record);
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "dicomdir root", "insert"}));
    EXPECT_EQ(window->MediaRoot(record), root);
    // The page was not active after it was added, so it was the read that brought it to the front.
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->FindDriveTab("sr0"));
}

TEST_F(MediaReadTest, TrayCommandsOnlyForCdsAndTheFileManagerFolder)
{
    Keep<TQVString> downloads(BaseDir, TQVString("/srv/downloads"));
    window->AddDriveTab("sr0");
    TOpticalDriveData* drive = TNavigationForm::PageRecord(window->FindDriveTab("sr0"));
    TOpticalDriveData* folder = FolderRecord();
    TOpticalDriveData* dl = TNavigationForm::PageRecord(window->_Page3);
    const auto entry = [](TOpticalDriveData* record) {
        auto e = std::make_unique<TMenuItem>("x");
        e->Tag = reinterpret_cast<intptr_t>(record);
        return e;
    };
    // The temporary entry lives until the end of the full statement, so the raw pointer stays
    // valid for the whole call.
    window->EjectMediaClick(entry(drive).get());
    window->LoadMediaClick(entry(drive).get());
    window->EjectMediaClick(entry(folder).get());
    window->LoadMediaClick(entry(dl).get());
    window->EjectMediaClick(window->ElTree1);
    // Five calls leave two entries: the folder page, the downloads page and the sender that is no
    // menu entry are ignored.
    EXPECT_EQ(calls, (std::vector<std::string>{"eject", "load"}));

    calls.clear();
    window->OpenInExplorerClick(entry(dl).get());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page3);
    window->OpenInExplorerClick(entry(folder).get());
    mountPoint = "/media/user/STUDY";
    window->OpenInExplorerClick(entry(drive).get());
    mountPoint = "";
    window->OpenInExplorerClick(entry(drive).get());
    // The fourth request came from the unmounted drive and started nothing, so three commands
    // remain. The record of _Page3 opens the folder held in BaseDir.
    EXPECT_EQ(calls, (std::vector<std::string>{"xdg-open /srv/downloads", "xdg-open " + std::string(root),
                                               "xdg-open /media/user/STUDY"}));
}

TEST_F(MediaReadTest, DriveReports)
{
    Keep<bool> front(FrontInstance, false);
    // With this on, the arrival of a disc at the front instance leads to a read. The checks before
    // that show that it is not enough by itself.
    Keep<bool> autoScan(AutoScanDiscs, true);
    mountPoint = root;
    Touch(fs::path(std::string(root)) / "DICOMDIR");
    TElTabSheet* active = window->ElPageControl1->ActivePage();

    // Start-up: a page, nothing read or activated.
    window->foundDrive("sr0", false, false);
    TElTabSheet* page = window->FindDriveTab("sr0");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), active);

    // Another instance: the tab shows, nothing else.
    page->SetTabVisible(false);
    window->foundDrive("sr0", true, false);
    EXPECT_TRUE(page->TabVisible());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), active);

    // The front instance activates and reads.
    FrontInstance = true;
    window->foundDrive("sr0", true, false);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), page);
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "dicomdir root", "insert"}));
    TOpticalDriveData* record = TNavigationForm::PageRecord(page);
    // Makes sure there is something in the tree, since the checks below would otherwise pass on a
    // tree that was empty from the start.
    EXPECT_GT(record->Tree->Items().Count(), 0);

    // Removed while busy: the read is asked to stop; otherwise the tree empties.
    record->Busy = 1;
    window->foundDrive("sr0", false, false);
    EXPECT_EQ(record->StopRequested, 1);
    // The tree keeps its items while the page is busy, because the running read may still be using
    // them.
    EXPECT_GT(record->Tree->Items().Count(), 0);
    record->Busy = 0;
    // No real read is running that would reset the flags at its end, so the test does it.
    record->StopRequested = 0;
    window->foundDrive("sr0", false, true);
    EXPECT_EQ(record->Tree->Items().Count(), 0);
    EXPECT_FALSE(page->TabVisible());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page1);

    // An arrival in a drive without a device makes no page.
    window->foundDrive("sr5", true, false);
    // The type hook knows only sr0 and reports any other name as a missing device.
    EXPECT_EQ(window->FindDriveTab("sr5"), nullptr);
}

} // namespace

namespace {

// The series send dialog shows a copy of a tree: a read of that tree's page
// lets it copy again, once the read is over; any other tree or a hidden
// dialog leaves it alone.
TEST_F(MediaReadTest, TheSendDialogCopyingFromThePageCopiesAgain)
{
    Touch(fs::path(std::string(root)) / "a" / "image.dcm");
    TOpticalDriveData* record = FolderRecord();
    ViewerTable viewers{};
    ProgramContext context(viewers);
    TNewSeriesMove dialog(nullptr, context);
    // The tree is a child of the dialog and both live on the stack. Declared second, it is
    // destroyed first and leaves its parent, so the dialog does not delete it again.
    TElTree copy(&dialog);
    dialog.ElTree1 = &copy;
    Keep<TNewSeriesMove*> current(NewSeriesMove, &dialog);
    std::vector<int> refreshed;
    // Records the busy flag at the moment of the call, which shows whether the read had already
    // ended.
    window->ScanCalls.RefreshSendDialog = [&] { refreshed.push_back(record->Busy); };

    // Only a visible dialog whose source is this page's tree is refreshed. Each other row breaks
    // one condition: hidden, copied from another tree, or without a source.
    const struct {
        bool shown;
        TElTree* source;
        size_t refreshes;
    } cases[] = {{true, record->Tree, 1}, {false, record->Tree, 0}, {true, window->ElTree1, 0}, {true, nullptr, 0}};
    for (const auto& c : cases) {
        refreshed.clear();
        dialog.setVisible(c.shown);
        // The copy remembers its source tree as an integer in Tag, and this is what the read
        // compares with its own tree.
        copy.Tag = reinterpret_cast<intptr_t>(c.source);
        Read(record);
        EXPECT_EQ(refreshed.size(), c.refreshes);
        if (!refreshed.empty()) {
            // Zero means the page was no longer busy, so the dialog copies the finished tree and
            // not one that is still being filled.
            EXPECT_EQ(refreshed.front(), 0);
        }
    }
    dialog.hide();
}

} // namespace
