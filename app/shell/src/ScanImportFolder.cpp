// The folder import of the command line, the disc start and the web
// portal's downloads: a folder's studies into the navigation window's
// downloads page, then into the side panels, then the series inserted last
// into the viewers.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "FileReadAhead.h"
#include "FolderImportReport.h"
#include "GuardedCall.h"
#include "ImageStoreRecords.h"
#include "ImportFolderEntries.h"
#include "ImportThumbnailBatch.h"
#include "IndexedFolder.h"
#include "MonitorLayouts.h"
#include "PacedCall.h"
#include "ProgramClock.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "ReleaseBeside.h"
#include "ScanIndexAhead.h"
#include "ScanListRows.h"
#include "SeriesDisplaySetUp.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TFORM_MAIN.h"
#include "TListView.h"
#include "TNEWPANELFORM.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"
#include "VclException.h"
#include "ViewerSeriesSlots.h"
#include "WinMountTable.h"

#include <QApplication>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Unwrap results that say the image key does not open the file.
bool IsImportPasswordResult(int32_t result)
{
    return result == -100 || result == -200 || result == -300;
}

// Workers reading a scanned folder's files ahead of the scan, the bytes they
// may hold read and not yet taken, and the largest file they read.
constexpr int32_t ScanReadAheadThreads = 2;
constexpr int64_t ScanReadAheadBytes = int64_t{64} << 20;
constexpr int64_t ScanReadAheadFile = int64_t{16} << 20;

// Image password attempts of one import.
constexpr int32_t ImportPasswordAttempts = 5;
// A drive import leaves out the folder of the viewer program on the disc.
constexpr const char* ViewerProgramFolder = "DICOM VIEWER";
// Image rows of a scan tried for the first image shown before one is given
// up: a folder of documents would otherwise have every file read twice.
constexpr int32_t FirstImageAttempts = 3;
// The index of a medium, read by the media pages, never by this import.
constexpr std::string_view MediaIndexName = "DICOMDIR";
// The folder's own index, which the import reads or writes.
constexpr std::string_view FolderIndexName = "CONTENT.INV";
// The folder the import writes its pictures into beside the images.
constexpr std::string_view PicturesFolderName = "THUMB";

bool NameIs(std::string_view name, std::string_view upper)
{
    return name.size() == upper.size() &&
           std::equal(name.begin(), name.end(), upper.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// How often the window is let in while a folder is listed beside it.
constexpr auto ListingWaitStep = std::chrono::milliseconds(10);

// ListImportEntries beside the GUI thread, which runs `meanwhile` every few
// milliseconds: a folder of a million files takes tens of seconds to look
// at and sort, and the window would not answer meanwhile. errno tells why a
// listing failed, as it does for ListImportEntries.
bool ListEntriesAnswering(const TQVString& folder, FolderImportEntry kind, bool withDotNames,
                          std::vector<TQVString>& names, const std::function<void()>& meanwhile,
                          MediumFiles* leftOut = nullptr)
{
    std::vector<TQVString> found;
    int error = 0;
    std::future<bool> listed = std::async(std::launch::async, [&] {
        const bool done = ListImportEntries(folder, kind, withDotNames, found, leftOut);
        error = errno;
        return done;
    });
    while (listed.wait_for(ListingWaitStep) != std::future_status::ready)
        meanwhile();
    const bool done = listed.get();
    names = std::move(found);
    errno = error;
    return done;
}

// What the import of a folder leaves out of it, for its message: the import
// reads the folder's own files, so the images of a medium's DICOMDIR and of
// the sub-folders stay unread (its own pictures' folder is no loss).
void NoteWhatIsNotRead(const TQVString& folder, FolderImportReport& report, const std::function<void()>& meanwhile)
{
    std::vector<TQVString> folders;
    if (ListEntriesAnswering(folder, FolderImportEntry::Folder, false, folders, meanwhile)) {
        std::erase_if(folders, [](const TQVString& name) { return NameIs(name, PicturesFolderName); });
        report.FoldersNotRead(std::move(folders));
    }
    std::vector<TQVString> files;
    if (ListEntriesAnswering(folder, FolderImportEntry::File, false, files, meanwhile) &&
        std::any_of(files.begin(), files.end(), [](const TQVString& name) { return NameIs(name, MediaIndexName); }))
        report.DicomDirLeftOut();
}

// The rows of a list the study trees leave out, by the server's settings or
// as objects without a picture, counted by kind and reason; `meanwhile`
// runs every few milliseconds.
std::vector<LeftOutRows> HiddenRows(TListView& list, const std::function<void()>& meanwhile)
{
    std::vector<LeftOutRows> kinds;
    PacedCall paced(meanwhile);
    for (int32_t i = 0; i < list.Items().Count(); ++i) {
        paced.Tick();
        const TListItem& row = *list.Items().Item(i);
        const TQVString modality = AnsiUpperCase(ScanValue(row, ScanColumn::Modality));
        LeftOutRows rows;
        if (const char* kind = studytree::HiddenRowKind(modality, TQVString())) {
            rows.Kind = kind;
        } else if (!IsListedAsImage(row)) {
            rows.Kind = modality;
            rows.Why = PictureOfRow(row) == RowPicture::Float ? LeftOutWhy::FloatImage : LeftOutWhy::NoImage;
        } else {
            continue;
        }
        const auto known = std::find_if(kinds.begin(), kinds.end(), [&rows](const LeftOutRows& k) {
            return k.Kind == rows.Kind && k.Why == rows.Why;
        });
        if (known != kinds.end())
            ++known->Count;
        else
            kinds.push_back({rows.Kind, rows.Why, 1});
    }
    return kinds;
}

// Removes the folder's index when the scan found no row at all: one of an
// earlier version (a single "0") or one whose files are all gone describes
// nothing, and would keep every later import from naming the files left out.
void DropIndexOfNothing(const TQVString& folder)
{
    const TQVString index = ResolveIndexPath(folder, "content.inv");
    if (!IndexFileExists(index))
        return;
    std::error_code error;
    if (std::filesystem::remove(std::string(index), error))
        QV_LOG(QV_LOG_INFO, "ScanImportFolder: " << index << " listed no image of the folder; removed");
    else if (error)
        QV_LOG(QV_LOG_DEBUG, "ScanImportFolder: " << index << " lists no image and stays: " << error.message());
}

} // namespace

namespace {

// The downloads page's record of the navigation window, null without one.
TOpticalDriveData* DownloadsRecord()
{
    if (NavigationForm == nullptr || NavigationForm->_Page3 == nullptr)
        return nullptr;
    return reinterpret_cast<TOpticalDriveData*>(NavigationForm->_Page3->Tag);
}

// The first image of a scanned folder, shown in the first viewer while the
// rest of the folder is scanned: the user sees an image long before the
// import opens its study, which then replaces it. Shown only where that open
// would fill the viewers (nothing shown, no open under way), and released on
// every way out of the import, so an import that opens nothing leaves the
// viewers as it found them and the open finds no series counted as shown.
class FirstScannedImage
{
public:
    explicit FirstScannedImage(TNEWDATAFORM& form) : m_form(form) {}
    ~FirstScannedImage()
    {
        // A destructor must not throw: the slot then stays until the next open.
        GuardedCall("ScanImportFolder: release of the first image", [this] { Release(); });
    }
    FirstScannedImage(const FirstScannedImage&) = delete;
    FirstScannedImage& operator=(const FirstScannedImage&) = delete;

    // Shows the image file just scanned when nothing is shown yet; true when
    // it is shown now.
    bool Offer(const TQVString& file);
    // Empties the viewer of the image shown early and frees its slot, unless
    // an open made meanwhile released it or gave the slot another series.
    void Release();

private:
    bool stillShown(int32_t slot) const;

    TNEWDATAFORM& m_form;
    int32_t m_slot = NO_SERIES_SLOT;
    TQVString m_file;
    int32_t m_attempts = 0;
};

bool FirstScannedImage::Offer(const TQVString& file)
{
    if (m_slot != NO_SERIES_SLOT || m_attempts >= FirstImageAttempts || DataMan == nullptr)
        return false;
    if (!DownloadFoldersLoaded || ItemOpening || !ViewerSeriesSlots(false).empty())
        return false;
    TFORM_MAIN* viewer = ViewportGrid[0][0];
    if (viewer == nullptr || !ViewerVisible(viewer))
        return false;
    ++m_attempts;
    const int32_t slot = m_form.GetFreeSeriesSlot();
    if (slot < 0 || slot >= NO_SERIES_SLOT || !m_form.Loader->GetStructMem(slot, 1))
        return false;
    // Opens asked for while the image is read wait, as during any open.
    struct Opening {
        bool Outer = ItemOpening;
        Opening() { ItemOpening = true; }
        ~Opening() { ItemOpening = Outer; }
    } opening;
    DataMan->HasSerieBilder(slot)->ImageCount = 1;
    GuardedCall("BildInSpeicher", [&] { m_form.Loader->BildInSpeicher(file, false, slot, 1, true); });
    const HGLOBAL object = DataMan->PeekHDO(slot, 1);
    const tagData* data = IsRealHdo(object) ? DataMan->GetDataStruct(slot, 1) : nullptr;
    if (data == nullptr || data->DisplayWidth <= 0 || data->DisplayHeight <= 0) {
        // A document or an unreadable image: never shown, so nothing to tell.
        QV_LOG(QV_LOG_DEBUG, "ScanImportFolder: " << file << " not shown as the first image");
        DataMan->UnloadSeries(slot);
        return false;
    }
    GuardedCall("AddScanlineInfoToStruct", [&] { m_form.Loader->AddScanlineInfoToStruct(slot, 1); });
    GuardedCall("AddOverlayInfoToStruct", [&] { m_form.AddOverlayInfoToStruct(slot, 1, false); });
    GuardedCall("AddOverlayInfoToStruct", [&] { m_form.AddOverlayInfoToStruct(slot, 1, true); });
    DataMan->GetDATA(slot, 1)->SetName(std::string_view(file));
    m_slot = slot;
    m_file = file;
    viewer->FreePaintDC();
    viewer->SeriesSlot = slot;
    viewer->UpdateScrollRange();
    viewer->AlignSeriesImages();
    if (DataChange* first = DataMan->HasDataChange(slot, 1))
        first->ActiveImage = true;
    QV_LOG(QV_LOG_INFO, "ScanImportFolder: " << file << " shown while the folder is scanned");
    SeriesDisplaySetUp(m_form, *viewer, slot);
    return true;
}

bool FirstScannedImage::stillShown(int32_t slot) const
{
    // The open of an item gives its series a tree item; the image shown
    // early has none and stays alone in its slot.
    const SerieBilder* record = DataMan != nullptr ? DataMan->HasSerieBilder(slot) : nullptr;
    return record != nullptr && record->TreeItem == nullptr && record->ItemData == nullptr && record->ImageCount == 1
           && DataMan->GetDATA(slot, 1)->Name() == std::string_view(m_file);
}

void FirstScannedImage::Release()
{
    const int32_t slot = std::exchange(m_slot, NO_SERIES_SLOT);
    if (slot == NO_SERIES_SLOT || !stillShown(slot))
        return;
    std::vector<TFORM_MAIN*> showing;
    for (const auto& monitor : ViewportGrid)
        for (TFORM_MAIN* viewer : monitor)
            if (viewer != nullptr && viewer->SeriesSlot == slot)
                showing.push_back(viewer);
    for (TFORM_MAIN* viewer : showing)
        viewer->FreePaintDC();
    m_form.ReleaseSeries(slot);
    for (TFORM_MAIN* viewer : showing) {
        viewer->SeriesSlot = NO_SERIES_SLOT;
        viewer->UpdateScrollRange();
        viewer->RepaintTiles(0, true);
    }
}

} // namespace

int32_t TNEWDATAFORM::ScanImportFolder()
{
    if (ImportFolder.empty())
        return 0;
    if (m_importRunning) {
        // An import processes messages between its files; an import asked
        // for meanwhile would mix its rows into the running one's lists.
        QV_LOG(QV_LOG_INFO, "ScanImportFolder: import of " << ImportFolder << " runs after the current one");
        m_queuedImports.push_back(ImportFolder);
        return 0;
    }
    m_importRunning = true;
    int32_t result = 0;
    try {
        result = runImport(ImportFolder);
        while (!m_queuedImports.empty()) {
            ImportFolder = m_queuedImports.front();
            m_queuedImports.erase(m_queuedImports.begin());
            runImport(ImportFolder);
        }
    } catch (...) {
        m_importRunning = false;
        m_queuedImports.clear();
        throw;
    }
    m_importRunning = false;
    return result;
}

int32_t TNEWDATAFORM::runImport(TQVString folder)
{
    if (folder.empty())
        return 0;
    const auto phase = [](const char* name) {
        QV_LOG(QV_LOG_DEBUG, "Start-up phase import " << name << ": " << MillisecondsSinceProgramStart()
                                                      << " ms after start");
    };
    phase("begins");
    const TQVString importedFolder = folder;
    const auto handed = std::find(HandedOverFolders.begin(), HandedOverFolders.end(), importedFolder);
    const bool handedOver = handed != HandedOverFolders.end();
    if (handedOver)
        HandedOverFolders.erase(handed);
    TOpticalDriveData* drive = DownloadsRecord();
    if (drive == nullptr || drive->ScanList == nullptr || frmScan == nullptr) {
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: no downloads page to import " << folder << " into");
        return -1;
    }
    TListView& scanList = *drive->ScanList;
    const auto processMessages = [this] {
        if (ProcessMessagesCall)
            ProcessMessagesCall();
        else if (Application != nullptr)
            Application->ProcessMessages();
    };

    // The first image of a scan, shown until the import opens its study.
    FirstScannedImage firstImage(*this);
    // The pictures of a scanned folder still drawn once its rows went ahead,
    // and the index written when they are made.
    std::unique_ptr<ImportThumbnailBatch> pictures;
    PendingScanIndex pendingIndex;
    // The files left out and the writes a full disk refused, told at the end.
    FolderImportReport report(folder);
    const auto notePictures = [&report](const ImportThumbnailBatch& batch) {
        for (const ImportThumbnailBatch::Failure& failure : batch.Failures())
            report.ThumbnailFailed(failure.FileName, failure.FirstError, failure.SecondError, failure.Dropped);
    };

    // 2.-3.
    lvBDTListTemp->Items().Clear();
    enum class Mode
    {
        Index,
        Scan,
        Drive
    };
    Mode mode = Mode::Drive;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        DebugMemo.push_back("Verzeichnis übergeben als Parameter / oder ARCHIVE existiert");
        if (IndexFileExists(ResolveIndexPath(folder, "content.inv"))) {
            mode = Mode::Index;
            DebugMemo.push_back("Verzeichnis mit content.inv");
        } else {
            mode = Mode::Scan;
            DebugMemo.push_back("Verzeichnis ohne content.inv");
        }
    } else {
        DebugMemo.push_back("Directory Scan");
    }

    if (mode != Mode::Drive)
        NoteWhatIsNotRead(folder, report, processMessages);

    // A broken index is that folder's failure, not the import's: false when
    // the index is damaged (no rows of it listed).
    const auto readIndex = [&](const TQVString& indexFolder, IndexRefresh* refresh) {
        try {
            return frmScan->ReadContentInv(drive, indexFolder, refresh) != ContentInvDamaged;
        } catch (const EConvertError& e) {
            QV_LOG(QV_LOG_ERROR, "ScanImportFolder: content.inv of " << indexFolder << " has no row count: "
                                                                     << e.Message);
            return false;
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "ScanImportFolder: content.inv of " << indexFolder << " not read: " << e.what());
        }
        return true;
    };
    // The folder's own damaged index hides none of its good images: they are
    // read one by one, and the user is told.
    // An index that no longer matches the folder gives the rows of the files
    // it still describes; the files changed or added since are read as a
    // scan reads them, and the index is written anew.
    IndexRefresh refresh;
    std::optional<std::vector<TQVString>> refreshFiles;
    if (mode == Mode::Index && !readIndex(folder, &refresh)) {
        report.IndexDamaged();
        mode = Mode::Scan;
        DebugMemo.push_back("content.inv beschädigt: Verzeichnis wird gelesen");
    } else if (mode == Mode::Index && refresh.Whole) {
        mode = Mode::Scan;
        DebugMemo.push_back("content.inv ohne Zeilen: Verzeichnis wird gelesen");
    } else if (mode == Mode::Index && refresh.Stale) {
        refreshFiles = std::move(refresh.Files);
        mode = Mode::Scan;
        DebugMemo.push_back("content.inv veraltet: geänderte und neue Dateien werden gelesen");
    }

    if (mode == Mode::Drive) {
        // 4. The drive of a folder that is not there: the file system that
        // would hold it. A relative text names no drive.
        const TQVString root = MountPointOf(folder, ReadMountTable(ImportMountTable));
        ContentDirBox.clear();
        if (root.empty()) {
            QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << folder << " is on no drive; nothing read");
        } else {
            ContentDirBox.push_back(root);
            std::vector<TQVString> folders;
            if (!ListEntriesAnswering(root, FolderImportEntry::Folder, true, folders, processMessages))
                QV_LOG(QV_LOG_WARN, "ScanImportFolder: drive root " << root << " cannot be listed");
            ContentDirBox.insert(ContentDirBox.end(), folders.begin(), folders.end());
            for (size_t i = 1; i < ContentDirBox.size(); ++i) {
                if (ContentDirBox[i] == ViewerProgramFolder)
                    continue;
                const TQVString path = FolderImportJoin(root, ContentDirBox[i]);
                // Earlier drive imports' folders stay; each is read once.
                if (std::find(ContentListBox.begin(), ContentListBox.end(), path) == ContentListBox.end())
                    ContentListBox.push_back(path);
            }
        }
        for (size_t i = 0; i < ContentListBox.size(); ++i)
            readIndex(ContentListBox[i], nullptr);
    } else if (mode == Mode::Index) {
        // 5. Read above.
    } else {
        // 6.1
        std::vector<TQVString> files;
        // The folder's files are the files inside it: pipes, devices and
        // links leading out of it are left out, and the log says so.
        MediumFiles leftOut(folder);
        if (refreshFiles)
            files = std::move(*refreshFiles);
        else if (!ListEntriesAnswering(folder, FolderImportEntry::File, false, files, processMessages, &leftOut)) {
            const int error = errno;
            QV_LOG(QV_LOG_ERROR, "ScanImportFolder: " << folder << " cannot be listed: " << std::strerror(error));
            if (Application != nullptr)
                Application->MessageBox("Verzeichnis nicht gefunden:  " + folder, "Devodir - Fehler",
                                        MB_OK | MB_ICONERROR);
            return -1;
        }
        leftOut.LogLeftOut("ScanImportFolder: " + folder);
        FileListBox1.Directory = FolderWithoutSeparator(folder);
        FileListBox1.Items = files;

        // 6.2 The thumbnails are drawn on worker threads while the next
        // files are read; each row joins the list once its picture is made.
        pictures = std::make_unique<ImportThumbnailBatch>(ImagingEntries);
        ImportThumbnailBatch& thumbnails = *pictures;
        // Thousands of pictures still to be drawn would keep the windows
        // from answering while the import waits for them.
        const auto paced = std::make_shared<PacedCall>(processMessages);
        const auto tick = [paced] { paced->Tick(); };
        thumbnails.SetBetweenWaits(tick);
        // Workers read the files ahead of the loop, which then spends its
        // own time on their headers.
        std::vector<std::string> paths;
        paths.reserve(FileListBox1.Items.size());
        for (const TQVString& name : FileListBox1.Items)
            paths.push_back(FolderImportJoin(FileListBox1.Directory, name));
        // Only files the scan reads whole, and no large one: that is read by
        // the scan alone, as before, never several at once by the workers.
        const int64_t wholeLimit = std::min<int64_t>(
            DICOMHeaderReadSize > 0 ? DICOMHeaderReadSize : std::numeric_limits<int64_t>::max(), ScanReadAheadFile);
        FileReadAhead readAhead(std::move(paths), wholeLimit, ScanReadAheadThreads, ScanReadAheadBytes);
        struct ReadAheadInUse {
            TNEWDATAFORM& Form;
            FileReadAhead* Outer;
            ~ReadAheadInUse() { Form.ImportReadAhead = Outer; }
        } inUse{*this, ImportReadAhead};
        ImportReadAhead = &readAhead;
        int32_t attempts = 0;
        for (size_t i = 0; i < FileListBox1.Items.size() && !StopFlag; ++i) {
            const TQVString file = FolderImportJoin(FileListBox1.Directory, FileListBox1.Items[i]);
            // No image: the message tells where its images are read. The
            // folder's own index is none either, even one refused as damaged.
            if (NameIs(FileListBox1.Items[i], MediaIndexName) || NameIs(FileListBox1.Items[i], FolderIndexName))
                continue;
            report.FileSeen();
            bool unwrapped = false;
            try {
                for (;;) {
                    const int32_t r = ReadWrappedObject(file);
                    if (!IsImportPasswordResult(r))
                        break;
                    if (attempts >= ImportPasswordAttempts) {
                        QV_LOG(QV_LOG_WARN, "ScanImportFolder: the image key does not open " << file
                                                                                             << "; import ended");
                        // The caller may import the folder again with the key.
                        ImportFolder = folder;
                        thumbnails.Finish();
                        return -1;
                    }
                    if (frmScan->AskImagePassword() == 1)
                        attempts = ImportPasswordAttempts;
                    ++attempts;
                }
                unwrapped = true;
            } catch (const std::exception& e) {
                QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not unwrapped: " << e.what());
            } catch (...) {
                QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not unwrapped: unknown exception");
            }
            if (!unwrapped) {
                report.FileSkipped(file, ImportSkipReason::NotUnwrapped);
                continue;
            }
            const size_t batchRows = thumbnails.Rows();
            try {
                uint32_t size = 0;
                const int32_t added = AddImportFile(file, size, &scanList, 1, &thumbnails);
                const int error = errno;
                report.AddResult(file, added, error);
            } catch (const std::exception& e) {
                QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not added: " << e.what());
                report.FileSkipped(file, ImportSkipReason::Failed);
            } catch (...) {
                QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not added: unknown exception");
                report.FileSkipped(file, ImportSkipReason::Failed);
            }
            if (thumbnails.Rows() > batchRows && firstImage.Offer(file))
                phase("first image shown");
            processMessages();
        }

        // The rows go on at once, naming the pictures the workers still
        // draw: the first image opens without waiting for the rest of them,
        // and the index follows once they are made. A program that closes
        // drops the pictures not begun, and their rows, as it stops reading
        // files.
        const int32_t rowsBefore = scanList.Items().Count();
        const bool ahead = !StopFlag && thumbnails.AddRowsAhead();
        if (!ahead) {
            if (StopFlag)
                thumbnails.Cancel();
            else
                thumbnails.Finish();
            notePictures(thumbnails);
            pictures.reset();
        }

        // 6.3-6.5: the next import of the folder reads the index. A folder
        // without an image gets none: an index of no rows would hide from
        // every later import the files this one left out, which it names.
        SortScanList(*lvTempList);
        if (scanList.Items().Count() == 0 && lvBDTListTemp->Items().Count() == 0)
            DropIndexOfNothing(FileListBox1.Directory);
        else if (ahead)
            pendingIndex.Keep(FileListBox1.Directory, scanList, *lvBDTListTemp, rowsBefore, tick);
        else
            report.IndexNotWritten(WriteScanIndex(
                FileListBox1.Directory, [&] { return frmScan->WriteContentInv(drive, FileListBox1.Directory); }));
        lvTempList->Items().Clear();
        lvBDTListTemp->Items().Clear();
    }

    phase("rows read");
    // 7.
    const TQVString programFolder = GetExeDir();
    if (!programFolder.empty() && ::chdir(programFolder.c_str()) != 0) {
        const int error = errno;
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: cannot change to " << programFolder << ": " << std::strerror(error));
    }

    // 8.
    SortScanList(*lvTempList);
    for (int32_t i = 0; i < lvTempList->Items().Count(); ++i)
        lvAllList->Items().Add()->Assign(*lvTempList->Items().Item(i));

    // 9.-12.
    phase("rows into the trees");
    // An import that opens nothing says so, and why where it knows: the
    // page would stay empty without a word.
    if (mode != Mode::Drive) {
        std::vector<LeftOutRows> hidden = HiddenRows(scanList, processMessages);
        size_t rows = static_cast<size_t>(scanList.Items().Count());
        for (const LeftOutRows& kind : hidden)
            rows -= kind.Count;
        if (rows == 0)
            report.NothingToOpen(std::move(hidden));
    }
    try {
        frmScan->InsertScanResults(drive);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: results of " << folder << " not inserted: " << e.what());
    }
    // The series to open: the panel insertions below move the global on.
    TElTreeItem* inserted = LastInsertedSeriesItem;
    ImportFolder.clear();
    const auto meanwhile = [&] {
        LastInsertedSeriesItem = inserted;
        processMessages();
        inserted = LastInsertedSeriesItem; // null when the item went meanwhile
    };
    // The side panels list the studies of the rows read, from the scan or
    // the index alike: taken over, as the page's list is emptied for the
    // next import (a million rows are neither copied nor freed twice). The
    // handing over of a million rows takes long enough that the windows
    // answer while it runs; nothing but this import reaches the rows taken.
    auto readRows = std::make_unique<TListView>();
    {
        PacedCall paced(meanwhile);
        scanList.MoveItemsTo(*readRows, [&paced] { paced.Tick(); });
    }
    SortScanList(*lvAllList, processMessages);

    // 13.-14.
    phase("series lists and panels");
    // The series grouped in one pass over each list: a row compared with
    // every series found before it would keep the window from answering
    // for minutes at thousands of series.
    AddRowsToSeriesList(*lvTempList, meanwhile);
    AddRowsToSeriesList(*readRows, meanwhile);
    // A million rows take a second and more to free: beside the window.
    ReleaseBeside(meanwhile, std::move(readRows));
    for (int32_t i = 0; i < SelSeries->Items().Count() && !StopFlag; ++i) {
        InsertSeriesIntoPanels(SelSeries->Items().Item(i));
        LastInsertedSeriesItem = inserted;
        processMessages();
        inserted = LastInsertedSeriesItem;
    }
    LastInsertedSeriesItem = inserted;

    // 15.-16.
    // No pause before the series opens: nothing waits for the import's
    // rows to settle, and every millisecond here delays the first image.
    lvTempList->Items().Clear();
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    if (StopFlag) {
        if (TerminateApplicationCall)
            TerminateApplicationCall();
        else if (Application != nullptr)
            Application->Terminate();
    }

    // 17.
    phase("opening the series");
    // The open fills the viewers only while none shows a series; the image
    // shown early is not the import's study.
    firstImage.Release();
    const bool nothingRead = LastInsertedSeriesItem == nullptr;
    ShowImportedItem(LastInsertedSeriesItem, importedFolder, handedOver);
    LastInsertedSeriesItem = nullptr;

    if (pictures != nullptr) {
        // A program that closes meanwhile drops the pictures not begun and
        // keeps no index: the next start scans the folder again.
        if (StopFlag) {
            pictures->Cancel();
        } else {
            pictures->Finish();
            report.IndexNotWritten(pendingIndex.Write(pictures->UnmadeAhead()));
        }
        notePictures(*pictures);
        pictures.reset();
        // The page is looked up again: messages were processed meanwhile.
        if (TOpticalDriveData* page = DownloadsRecord())
            FillSeriesThumbnails(page->Tree);
        for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < SidePanels.size(); ++m)
            if (SidePanels[static_cast<size_t>(m)] != nullptr)
                FillSeriesThumbnails(SidePanels[static_cast<size_t>(m)]->ElTree1);
        phase("pictures and index made");
    }
    // One message for the whole import, after its series opened.
    if (!report.Empty() && !StopFlag && Application != nullptr)
        Application->MessageBox(report.Text(), "Devodir - Import", MB_OK | MB_ICONWARNING);
    else if (handedOver && nothingRead && !StopFlag && Application != nullptr)
        Application->MessageBox("Keine lesbaren Bilder in:  " + importedFolder, "Devodir - Import", MB_OK | MB_ICONWARNING);
    return 0;
}
