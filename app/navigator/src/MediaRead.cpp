// Reading a drive or folder page: its index files first (content.inv in its
// sub-folders, a DICOMDIR, a catalogue), else every file; stopping a read;
// and the drive reports that make, show, read and hide the pages.

#include "TNavigationForm.h"

#include "FolderEntryNames.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TListView.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TPopupMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <filesystem>

namespace {

// The busy pointer while a read runs; the pointer shown before comes back
// when the guard goes, also when a step throws.
class MediaReadCursor
{
public:
    // Qt keeps override cursors on a stack, so guards may nest as long as each push here is
    // matched by the one pop in the destructor.
    MediaReadCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~MediaReadCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor stack a second time for a single push.
    MediaReadCursor(const MediaReadCursor&) = delete;
    MediaReadCursor& operator=(const MediaReadCursor&) = delete;
};

// The pages' menu entries carry the address of their record in Tag. A null sender, a sender of
// another class or a Tag of 0 gives null, and the callers then do nothing.
TOpticalDriveData* ReadEntryRecord(QObject* sender)
{
    auto* entry = dynamic_cast<TMenuItem*>(sender);
    return entry != nullptr ? reinterpret_cast<TOpticalDriveData*>(entry->Tag) : nullptr;
}

// Runs one step of the scan form; what it raises ends only that step.
template <class Call>
void ScanStep(const char* step, Call&& call)
{
    // Catching here lets the caller go on to its clean-up, such as EndUpdate and the reset of
    // Busy, after a step has failed.
    try {
        call();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "Reading a medium: " << step << " failed: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_WARN, "Reading a medium: " << step << " failed");
    }
}

// Lets the window repaint (the busy cursor, the page) before a long step.
void ProcessMediaMessages(const TNavigationForm& form)
{
    // A click handled in here can run CancelScanClick, so StopRequested may have changed when this
    // returns.
    if (form.ProcessMessagesCall)
        form.ProcessMessagesCall();
    else
        QCoreApplication::processEvents();
}

// An unreadable path answers false instead of throwing. So does a directory, which means a folder
// path followed by an empty name does not count as a file.
bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A window's scan call that reaches the program's one of the same name as
// it stands when called; nothing while that is not set.
template <typename... Args>
std::function<void(Args...)> ProgramScanCall(std::function<void(Args...)> MediaScanCalls::*call)
{
    // The lambda holds the member pointer and not the function, so a program call set or replaced
    // later is still the one that runs.
    return [call](Args... args) {
        if (const auto& programCall = NavigationCalls.Scan.*call)
            programCall(args...);
    };
}

} // namespace

// Fills every member with a forwarder, so none of the returned functions is empty.
TNavigationForm::MediaScanCalls TNavigationForm::DefaultScanCalls()
{
    MediaScanCalls calls;
    calls.SetStatusText = ProgramScanCall(&MediaScanCalls::SetStatusText);
    calls.ReadContentInv = ProgramScanCall(&MediaScanCalls::ReadContentInv);
    calls.ReadDicomDir = ProgramScanCall(&MediaScanCalls::ReadDicomDir);
    calls.ReadCatalogueXml = ProgramScanCall(&MediaScanCalls::ReadCatalogueXml);
    calls.ScanFolder = ProgramScanCall(&MediaScanCalls::ScanFolder);
    calls.InsertScanResults = ProgramScanCall(&MediaScanCalls::InsertScanResults);
    calls.LoadMedia = ProgramScanCall(&MediaScanCalls::LoadMedia);
    calls.EjectMedia = ProgramScanCall(&MediaScanCalls::EjectMedia);
    calls.RefreshSendDialog = ProgramScanCall(&MediaScanCalls::RefreshSendDialog);
    return calls;
}

TQVString TNavigationForm::MediaRoot(const TOpticalDriveData* record) const
{
    if (record == nullptr)
        return {};
    // Neither a folder nor the downloads: a drive, read at its mount point.
    if (record->Kind != "DIR" && record->Name != "DL")
        return Drives.MountPoint ? TQVString(Drives.MountPoint(record->Name)) : TQVString();
    // A folder page's name is its path. DL comes back as it is, which is why OpenInExplorerClick
    // takes BaseDir for that page instead of asking here.
    return record->Name;
}

// Reads the record's medium in stages: index files, the full scan when none was found, then the
// finished tree. Each outside step runs in a ScanStep, so a failure leaves the later stages and
// the final reset of Busy in place.
void TNavigationForm::ScanMediaTab(QObject* sender)
{
    TOpticalDriveData* record = ReadEntryRecord(sender);
    if (record == nullptr)
        return;
    // The page comes to the front before the Busy test, so asking again during a read still shows
    // the page.
    for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i)
        if (PageRecord(ElPageControl1->Pages(i)) == record) {
            ElPageControl1->SetActivePage(ElPageControl1->Pages(i));
            break;
        }
    if (record->Busy)
        return;
    MediaReadCursor cursor;
    ProcessMediaMessages(*this);
    // A failed load does not end the read. MediaRoot is asked only afterwards, so it sees a mount
    // that came with the load.
    if (record->Kind == "CD" && ScanCalls.LoadMedia)
        ScanStep("load", [&] { ScanCalls.LoadMedia(record); });

    if (record->Tree != nullptr)
        record->Tree->Items().Clear();
    if (record->ScanList)
        record->ScanList->Items().Clear();
    // From here a further request for this record returns at the Busy test, and foundDrive asks
    // for a stop instead of clearing the tree.
    record->Busy = 1;
    record->StopRequested = 0;
    const auto status = [&](const char* label, const TQVString& text) {
        if (ScanCalls.SetStatusText)
            ScanStep("status", [&] { ScanCalls.SetStatusText(record, label, text); });
    };
    status("CURRENT_STATUS", GetUiText(656));
    status("INDEX_USED_VALUE", "...");
    status("FILES_FOUND_VALUE", "0");
    status("FILES_NAME_VALUE", "");
    if (record->StatusPanel != nullptr)
        record->StatusPanel->raise();
    ProcessMediaMessages(*this);

    // With nothing mounted there is nothing to read (an empty root would be
    // the working folder).
    const TQVString root = MediaRoot(record);
    // Set when an index file exists, before it is read. An index that fails to read therefore
    // still keeps the later index kinds and the full scan from running.
    bool found = false;
    if (!root.empty()) {
        if (record->UseContentInv) {
            // The list of sub-folders is complete before the first index is read, so no reading
            // step runs inside the open directory iteration.
            std::vector<std::string> folders;
            std::error_code error;
            // A root that cannot be opened gives the end iterator, and a failing increment sets
            // the error; either way the folders gathered so far are still used.
            for (std::filesystem::directory_iterator it(std::string(root), error), end; !error && it != end;
                 it.increment(error)) {
                // A separate error code, so that one entry of unknown kind is skipped without
                // ending the loop.
                std::error_code kindError;
                if (it->is_directory(kindError))
                    folders.push_back(it->path().string());
            }
            for (const std::string& folder : folders) {
                // A stop takes effect between two folders; a reading step already under way is not
                // interrupted from here.
                if (record->StopRequested)
                    break;
                const TQVString index = FindNameNoCase(folder, "content.inv");
                // Found does not end this loop: with content.inv in three sub-folders, all three
                // are read into the same record.
                if (IsFile(folder + "/" + index)) {
                    found = true;
                    ScanStep("content.inv", [&] { ScanCalls.ReadContentInv(record, folder); });
                }
            }
        }
        // The DICOMDIR counts only when no content.inv was found, and the catalogue only when
        // neither was. Both are looked for in the root itself, not in its sub-folders.
        if (!found && record->UseDicomDir && IsFile(root + "/" + FindNameNoCase(root, "DICOMDIR"))) {
            found = true;
            ScanStep("DICOMDIR", [&] { ScanCalls.ReadDicomDir(record, root); });
        }
        if (!found && record->UseCatalogue && IsFile(root + "/" + FindNameNoCase(root, "catalogue.xml"))) {
            found = true;
            ScanStep("catalogue", [&] { ScanCalls.ReadCatalogueXml(record, root); });
        }
    }
    if (record->Tree != nullptr) {
        // ScanStep lets no exception out, so EndUpdate is reached even when the insertion fails.
        record->Tree->Items().BeginUpdate();
        if (found)
            ScanStep("insert", [&] { ScanCalls.InsertScanResults(record); });
        record->Tree->Items().EndUpdate();
    }
    // A stop during the index stage must not be followed by a scan of the whole medium.
    if (!found && !root.empty() && !record->StopRequested) {
        ScanStep("scan", [&] { ScanCalls.ScanFolder(record, root); });
        if (record->Tree != nullptr) {
            record->Tree->Items().BeginUpdate();
            ScanStep("insert", [&] { ScanCalls.InsertScanResults(record); });
            record->Tree->Items().EndUpdate();
        }
    }

    if (TElTree* tree = record->Tree) {
        tree->Sort(true);
        // One root with one child opens both levels; one root with three children opens only the
        // root, so the choice between them stays in view.
        if (tree->Items().RootCount() == 1) {
            TElTreeItem* only = tree->Items().RootItem(0);
            only->Expand(false);
            if (only->Count() == 1)
                only->Child(0)->Expand(false);
        }
        // A stopped read leaves no partial result: whatever was inserted is removed, and the empty
        // tree covers the status panel. A completed read that found nothing leaves the status
        // panel in front.
        if (record->StopRequested) {
            tree->Items().Clear();
            tree->raise();
        } else if (tree->Items().Count() > 0) {
            tree->raise();
            ProcessMediaMessages(*this);
        }
    }
    // Both flags are reset before the removal below, so the page is no longer marked as being read
    // when it goes.
    record->Busy = 0;
    record->StopRequested = 0;

    // The send dialog shows a copy of this tree: it copies the new one.
    if (record->Tree != nullptr && NavigationCalls.SendDialogCopies &&
        NavigationCalls.SendDialogCopies(record->Tree) && ScanCalls.RefreshSendDialog)
        ScanStep("send dialog", [&] { ScanCalls.RefreshSendDialog(); });

    // A removal asked for during the read happens now that nothing walks
    // the page any more.
    const auto pending = std::find(m_removeAfterRead.begin(), m_removeAfterRead.end(), record);
    if (pending != m_removeAfterRead.end()) {
        // The request is taken off the list first, so it is carried out once.
        m_removeAfterRead.erase(pending);
        for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i)
            if (PageRecord(ElPageControl1->Pages(i)) == record) {
                // Leave the loop at once: the page list has changed, and the record must not be
                // used after this call.
                RemoveMediaPage(ElPageControl1->Pages(i));
                break;
            }
    }
}

void TNavigationForm::CancelScanClick(QObject* sender)
{
    // Only sets the flag. The running ScanMediaTab notices it between its steps, empties the tree
    // and sets the flag back to 0.
    if (TOpticalDriveData* record = ReadEntryRecord(sender))
        record->StopRequested = 1;
}

namespace {

// The tray commands of an optical drive's page menu.
void RunTrayCommand(TNavigationForm& form, QObject* sender, const char* step,
                    const std::function<void(TOpticalDriveData*)>& command)
{
    // Folder and other non-CD pages are turned away here, before the cursor changes.
    TOpticalDriveData* record = ReadEntryRecord(sender);
    if (record == nullptr || record->Kind != "CD" || !command)
        return;
    MediaReadCursor cursor;
    ProcessMediaMessages(form);
    ScanStep(step, [&] { command(record); });
}

} // namespace

void TNavigationForm::EjectMediaClick(QObject* sender)
{
    RunTrayCommand(*this, sender, "eject", ScanCalls.EjectMedia);
}

void TNavigationForm::LoadMediaClick(QObject* sender)
{
    RunTrayCommand(*this, sender, "load", ScanCalls.LoadMedia);
}

void TNavigationForm::OpenInExplorerClick(QObject* sender)
{
    TOpticalDriveData* record = ReadEntryRecord(sender);
    if (record == nullptr)
        return;
    for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i)
        if (PageRecord(ElPageControl1->Pages(i)) == record) {
            ElPageControl1->SetActivePage(ElPageControl1->Pages(i));
            break;
        }
    const TQVString folder = record->Name == "DL" ? BaseDir : MediaRoot(record);
    // An unmounted drive has no folder; the empty path would be the working
    // folder.
    if (folder.empty()) {
        QV_LOG(QV_LOG_WARN, "No folder to open for page \"" << record->Name << "\"");
        return;
    }
    // The program and the folder are separate items, so a folder name with spaces needs no
    // quoting.
    if (StartDetachedCall)
        StartDetachedCall({"xdg-open", folder});
}

// Takes a drive's arrival or departure to its page. An arrival shows the page and may start a
// read; a departure empties the page and may hide it.
void TNavigationForm::foundDrive(const TQVString& drive, bool arrived, bool hideWhenGone)
{
    QV_LOG(QV_LOG_TRACE, "foundDrive (letter:" << drive << ")");
    // A drive first reported as absent gets its page and nothing more; an arriving one goes on
    // below.
    if (FindDriveTab(drive) == nullptr) {
        AddDriveTab(drive);
        if (!arrived)
            return;
    }
    // Looked up again, because the page may have just been added, or may still be missing.
    TElTabSheet* page = FindDriveTab(drive);
    if (page == nullptr)
        return;
    RefreshDriveTab(drive);
    TOpticalDriveData* record = PageRecord(page);
    if (record == nullptr)
        return;
    if (arrived) {
        // Stands in for a menu click: ScanMediaTab finds the record through the sender's Tag. It
        // returns only when the read is over, so a local entry lives long enough.
        TMenuItem entry(GetUiText(634));
        entry.Tag = reinterpret_cast<intptr_t>(record);
        if (!page->TabVisible())
            page->SetTabVisible(true);
        // Only the front instance switches pages and reads, so several running instances do not
        // all start on the same disc.
        const bool front = NavigationCalls.IsFrontInstance && NavigationCalls.IsFrontInstance();
        if (front)
            ElPageControl1->SetActivePage(page);
        if (AutoScanDiscs && front) {
            if (!isVisible())
                show();
            ScanMediaTab(&entry);
        }
        return;
    }
    // During a read the tree is left alone; ScanMediaTab empties it once it sees the stop.
    if (record->Busy) {
        record->StopRequested = 1;
    } else if (record->Tree != nullptr) {
        record->Tree->Items().Clear();
        record->Tree->raise();
    }
    if (hideWhenGone && page->TabVisible()) {
        page->SetTabVisible(false);
        ElPageControl1->SetActivePage(_Page1);
    }
}
