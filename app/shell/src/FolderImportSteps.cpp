// The steps of the folder import of the command line, the disc start and the
// web portal's downloads: a folder's studies into the navigation window's
// downloads page, then into the side panels, then the series inserted last
// into the viewers.

#include "FolderImportSteps.h"

#include "ControllerGlobals.h"
#include "FileReadAhead.h"
#include "GuardedCall.h"
#include "ImportFolderEntries.h"
#include "ImportThumbnailBatch.h"
#include "IndexedFolder.h"
#include "PacedCall.h"
#include "ProgramClock.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "ReleaseBeside.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"
#include "VclException.h"
#include "WinMountTable.h"

#include <QApplication>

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

namespace importsteps {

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

// Whether the study trees list a scanned row as an image that the import's
// open shows.
bool OpensAsStudyImage(const TListItem& row)
{
    const TQVString modality = AnsiUpperCase(ScanValue(row, ScanColumn::Modality));
    return studytree::HiddenRowKind(modality, TQVString()) == nullptr && IsListedAsImage(row);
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

TOpticalDriveData* DownloadsRecord()
{
    if (NavigationForm == nullptr || NavigationForm->_Page3 == nullptr)
        return nullptr;
    return reinterpret_cast<TOpticalDriveData*>(NavigationForm->_Page3->Tag);
}

void LogImportPhase(const char* name)
{
    QV_LOG(QV_LOG_DEBUG,
           "Start-up phase import " << name << ": " << MillisecondsSinceProgramStart() << " ms after start");
}

FolderImportSteps::FolderImportSteps(TNEWDATAFORM& form, TQVString folder, TOpticalDriveData& drive)
    : m_form(form), m_folder(std::move(folder)), m_drive(drive), m_scanList(*drive.ScanList),
      m_processMessages([&form] {
          if (form.ProcessMessagesCall)
              form.ProcessMessagesCall();
          else if (Application != nullptr)
              Application->ProcessMessages();
      }),
      m_firstImage(form, form.Context), m_report(m_folder)
{
}

FolderImportSteps::~FolderImportSteps() = default;

RowSource FolderImportSteps::ChooseSource()
{
    m_form.lvBDTListTemp->Items().Clear();
    RowSource source = RowSource::Drive;
    struct stat info {};
    if (::stat(m_folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        m_form.DebugMemo.push_back("Verzeichnis übergeben als Parameter / oder ARCHIVE existiert");
        if (IndexFileExists(ResolveIndexPath(m_folder, "content.inv"))) {
            source = RowSource::Index;
            m_form.DebugMemo.push_back("Verzeichnis mit content.inv");
        } else {
            source = RowSource::Scan;
            m_form.DebugMemo.push_back("Verzeichnis ohne content.inv");
        }
    } else {
        m_form.DebugMemo.push_back("Directory Scan");
    }
    if (source != RowSource::Drive)
        NoteWhatIsNotRead(m_folder, m_report, m_processMessages);
    return source;
}

// A broken index is that folder's failure, not the import's: false when the
// index is damaged (no rows of it listed).
bool FolderImportSteps::readIndex(const TQVString& indexFolder, IndexRefresh* refresh)
{
    try {
        return frmScan->ReadContentInv(&m_drive, indexFolder, refresh) != ContentInvDamaged;
    } catch (const EConvertError& e) {
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: content.inv of " << indexFolder << " has no row count: "
                                                                 << e.Message);
        return false;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: content.inv of " << indexFolder << " not read: " << e.what());
    }
    return true;
}

ReadingPlan FolderImportSteps::ReadFolderIndex()
{
    // The folder's own damaged index hides none of its good images: they are
    // read one by one, and the user is told.
    // An index that no longer matches the folder gives the rows of the files
    // it still describes; the files changed or added since are read as a
    // scan reads them, and the index is written anew.
    IndexRefresh refresh;
    if (!readIndex(m_folder, &refresh)) {
        m_report.IndexDamaged();
        m_form.DebugMemo.push_back("content.inv beschädigt: Verzeichnis wird gelesen");
        return {RowSource::Scan, std::nullopt};
    }
    if (refresh.Whole) {
        m_form.DebugMemo.push_back("content.inv ohne Zeilen: Verzeichnis wird gelesen");
        return {RowSource::Scan, std::nullopt};
    }
    if (refresh.Stale) {
        m_form.DebugMemo.push_back("content.inv veraltet: geänderte und neue Dateien werden gelesen");
        return {RowSource::Scan, std::move(refresh.Files)};
    }
    return {RowSource::Index, std::nullopt};
}

void FolderImportSteps::ReadDriveIndexes()
{
    // The drive of a folder that is not there: the file system that would
    // hold it. A relative text names no drive.
    const TQVString root = MountPointOf(m_folder, ReadMountTable(m_form.ImportMountTable));
    std::vector<TQVString>& contentDirBox = m_form.ContentDirBox;
    std::vector<TQVString>& contentListBox = m_form.ContentListBox;
    contentDirBox.clear();
    if (root.empty()) {
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << m_folder << " is on no drive; nothing read");
    } else {
        contentDirBox.push_back(root);
        std::vector<TQVString> folders;
        if (!ListEntriesAnswering(root, FolderImportEntry::Folder, true, folders, m_processMessages))
            QV_LOG(QV_LOG_WARN, "ScanImportFolder: drive root " << root << " cannot be listed");
        contentDirBox.insert(contentDirBox.end(), folders.begin(), folders.end());
        for (size_t i = 1; i < contentDirBox.size(); ++i) {
            if (contentDirBox[i] == ViewerProgramFolder)
                continue;
            const TQVString path = FolderImportJoin(root, contentDirBox[i]);
            // Earlier drive imports' folders stay; each is read once.
            if (std::find(contentListBox.begin(), contentListBox.end(), path) == contentListBox.end())
                contentListBox.push_back(path);
        }
    }
    for (size_t i = 0; i < contentListBox.size(); ++i)
        readIndex(contentListBox[i], nullptr);
}

ScanEnd FolderImportSteps::ScanFiles(std::optional<std::vector<TQVString>> changedFiles)
{
    if (!listFolder(std::move(changedFiles)))
        return ScanEnd::NotListed;
    // The thumbnails are drawn on worker threads while the next files are
    // read; each row joins the list once its picture is made.
    m_pictures = std::make_unique<ImportThumbnailBatch>(m_form.ImagingEntries);
    // Thousands of pictures still to be drawn would keep the windows from
    // answering while the import waits for them.
    const auto paced = std::make_shared<PacedCall>(m_processMessages);
    const std::function<void()> tick = [paced] { paced->Tick(); };
    m_pictures->SetBetweenWaits(tick);
    if (readFiles(*m_pictures) == ScanEnd::KeyRefused)
        return ScanEnd::KeyRefused;
    keepRowsAndIndex(tick);
    return ScanEnd::Read;
}

// The folder's files into FileListBox1: its listing, or the files a stale
// index left to read. False when the folder cannot be listed (told).
bool FolderImportSteps::listFolder(std::optional<std::vector<TQVString>> changedFiles)
{
    std::vector<TQVString> files;
    // The folder's files are the files inside it: pipes, devices and links
    // leading out of it are left out, and the log says so.
    MediumFiles leftOut(m_folder);
    if (changedFiles)
        files = std::move(*changedFiles);
    else if (!ListEntriesAnswering(m_folder, FolderImportEntry::File, false, files, m_processMessages, &leftOut)) {
        const int error = errno;
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: " << m_folder << " cannot be listed: " << std::strerror(error));
        if (Application != nullptr)
            Application->MessageBox("Verzeichnis nicht gefunden:  " + m_folder, "Devodir - Fehler",
                                    MB_OK | MB_ICONERROR);
        return false;
    }
    leftOut.LogLeftOut("ScanImportFolder: " + m_folder);
    m_form.FileListBox1.Directory = FolderWithoutSeparator(m_folder);
    m_form.FileListBox1.Items = files;
    return true;
}

// Every file of FileListBox1 unwrapped and added to the scan list, until the
// program stops; KeyRefused when the image key opens none.
ScanEnd FolderImportSteps::readFiles(ImportThumbnailBatch& thumbnails)
{
    const TNEWDATAFORM::ImportFileList& list = m_form.FileListBox1;
    // Workers read the files ahead of the loop, which then spends its own
    // time on their headers.
    std::vector<std::string> paths;
    paths.reserve(list.Items.size());
    for (const TQVString& name : list.Items)
        paths.push_back(FolderImportJoin(list.Directory, name));
    // Only files the scan reads whole, and no large one: that is read by the
    // scan alone, as before, never several at once by the workers.
    const int64_t wholeLimit = std::min<int64_t>(
        DICOMHeaderReadSize > 0 ? DICOMHeaderReadSize : std::numeric_limits<int64_t>::max(), ScanReadAheadFile);
    FileReadAhead readAhead(std::move(paths), wholeLimit, ScanReadAheadThreads, ScanReadAheadBytes);
    struct ReadAheadInUse {
        TNEWDATAFORM& Form;
        FileReadAhead* Outer;
        ~ReadAheadInUse() { Form.ImportReadAhead = Outer; }
    } inUse{m_form, m_form.ImportReadAhead};
    m_form.ImportReadAhead = &readAhead;
    int32_t attempts = 0;
    for (size_t i = 0; i < list.Items.size() && !StopFlag; ++i) {
        const TQVString file = FolderImportJoin(list.Directory, list.Items[i]);
        // No image: the message tells where its images are read. The
        // folder's own index is none either, even one refused as damaged.
        if (NameIs(list.Items[i], MediaIndexName) || NameIs(list.Items[i], FolderIndexName))
            continue;
        m_report.FileSeen();
        const Unwrap unwrapped = unwrapFile(file, attempts, thumbnails);
        if (unwrapped == Unwrap::KeyRefused)
            return ScanEnd::KeyRefused;
        if (unwrapped == Unwrap::Failed) {
            m_report.FileSkipped(file, ImportSkipReason::NotUnwrapped);
            continue;
        }
        const size_t batchRows = thumbnails.Rows();
        const int32_t rowsBefore = m_scanList.Items().Count();
        addFile(file, thumbnails);
        // Only an image the study will show is shown early: a dose grid or a
        // report the trees leave out would be painted and taken away again.
        const bool studyImage = m_scanList.Items().Count() > rowsBefore &&
                                OpensAsStudyImage(*m_scanList.Items().Item(m_scanList.Items().Count() - 1));
        if (thumbnails.Rows() > batchRows && studyImage && m_firstImage.Offer(file))
            LogImportPhase("first image shown");
        m_processMessages();
    }
    return ScanEnd::Read;
}

// Unwraps the program's own wrapping of the file, asking for the image key
// while it does not open the file. Once the attempts are used up the import
// ends here: the folder stays the one to import, and the pictures begun are
// finished.
FolderImportSteps::Unwrap FolderImportSteps::unwrapFile(const TQVString& file, int32_t& attempts,
                                                        ImportThumbnailBatch& thumbnails)
{
    try {
        for (;;) {
            const int32_t r = m_form.ReadWrappedObject(file);
            if (!IsImportPasswordResult(r))
                break;
            if (attempts >= ImportPasswordAttempts) {
                QV_LOG(QV_LOG_WARN, "ScanImportFolder: the image key does not open " << file << "; import ended");
                // The caller may import the folder again with the key.
                ImportFolder = m_folder;
                thumbnails.Finish();
                return Unwrap::KeyRefused;
            }
            if (frmScan->AskImagePassword() == 1)
                attempts = ImportPasswordAttempts;
            ++attempts;
        }
        return Unwrap::Done;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not unwrapped: " << e.what());
    } catch (...) {
        // Whatever the unwrapping throws costs this file only.
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not unwrapped: unknown exception");
    }
    return Unwrap::Failed;
}

// The file as a row of the scan list, or as a file the report names.
void FolderImportSteps::addFile(const TQVString& file, ImportThumbnailBatch& thumbnails)
{
    try {
        uint32_t size = 0;
        const int32_t added = m_form.AddImportFile(file, size, &m_scanList, 1, &thumbnails);
        const int error = errno;
        m_report.AddResult(file, added, error);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not added: " << e.what());
        m_report.FileSkipped(file, ImportSkipReason::Failed);
    } catch (...) {
        // Whatever the reading throws costs this file only.
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << file << " not added: unknown exception");
        m_report.FileSkipped(file, ImportSkipReason::Failed);
    }
}

// The scanned rows into the list, and the folder's index written, kept until
// the pictures are made, or removed when the scan found nothing.
void FolderImportSteps::keepRowsAndIndex(const std::function<void()>& tick)
{
    // The rows go on at once, naming the pictures the workers still draw:
    // the first image opens without waiting for the rest of them, and the
    // index follows once they are made. A program that closes drops the
    // pictures not begun, and their rows, as it stops reading files.
    const int32_t rowsBefore = m_scanList.Items().Count();
    const bool ahead = !StopFlag && m_pictures->AddRowsAhead();
    if (!ahead) {
        if (StopFlag)
            m_pictures->Cancel();
        else
            m_pictures->Finish();
        notePictures(*m_pictures);
        m_pictures.reset();
    }

    // The next import of the folder reads the index. A folder without an
    // image gets none: an index of no rows would hide from every later
    // import the files this one left out, which it names.
    const TQVString& directory = m_form.FileListBox1.Directory;
    SortScanList(*m_form.lvTempList);
    if (m_scanList.Items().Count() == 0 && m_form.lvBDTListTemp->Items().Count() == 0)
        DropIndexOfNothing(directory);
    else if (ahead)
        m_pendingIndex.Keep(directory, m_scanList, *m_form.lvBDTListTemp, rowsBefore, tick);
    else
        m_report.IndexNotWritten(
            WriteScanIndex(directory, [&] { return frmScan->WriteContentInv(&m_drive, directory); }));
    m_form.lvTempList->Items().Clear();
    m_form.lvBDTListTemp->Items().Clear();
}

void FolderImportSteps::ReturnToProgramFolder()
{
    const TQVString programFolder = GetExeDir();
    if (!programFolder.empty() && ::chdir(programFolder.c_str()) != 0) {
        const int error = errno;
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: cannot change to " << programFolder << ": " << std::strerror(error));
    }
}

void FolderImportSteps::CopyTempRowsToAllList()
{
    SortScanList(*m_form.lvTempList);
    for (int32_t i = 0; i < m_form.lvTempList->Items().Count(); ++i)
        m_form.lvAllList->Items().Add()->Assign(*m_form.lvTempList->Items().Item(i));
}

// An import that opens nothing says so, and why where it knows: the page
// would stay empty without a word.
void FolderImportSteps::noteNothingToOpen()
{
    std::vector<LeftOutRows> hidden = HiddenRows(m_scanList, m_processMessages);
    size_t rows = static_cast<size_t>(m_scanList.Items().Count());
    for (const LeftOutRows& kind : hidden)
        rows -= kind.Count;
    if (rows == 0)
        m_report.NothingToOpen(std::move(hidden));
}

InsertedRows FolderImportSteps::InsertRows(RowSource source)
{
    if (source != RowSource::Drive)
        noteNothingToOpen();
    try {
        frmScan->InsertScanResults(&m_drive);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: results of " << m_folder << " not inserted: " << e.what());
    }
    // The series to open: the panel insertions after this move the global on.
    InsertedRows inserted;
    inserted.LastSeries = LastInsertedSeriesItem;
    ImportFolder.clear();
    const std::function<void()> meanwhile = [&] { processMessagesKeeping(inserted.LastSeries); };
    // The side panels list the studies of the rows read, from the scan or
    // the index alike: taken over, as the page's list is emptied for the
    // next import (a million rows are neither copied nor freed twice). The
    // handing over of a million rows takes long enough that the windows
    // answer while it runs; nothing but this import reaches the rows taken.
    inserted.Rows = std::make_unique<TListView>();
    {
        PacedCall paced(meanwhile);
        m_scanList.MoveItemsTo(*inserted.Rows, [&paced] { paced.Tick(); });
    }
    SortScanList(*m_form.lvAllList, m_processMessages);
    return inserted;
}

void FolderImportSteps::FillSeriesPanels(InsertedRows rows)
{
    TElTreeItem*& inserted = rows.LastSeries;
    const std::function<void()> meanwhile = [&] { processMessagesKeeping(inserted); };
    // The series grouped in one pass over each list: a row compared with
    // every series found before it would keep the window from answering for
    // minutes at thousands of series.
    m_form.AddRowsToSeriesList(*m_form.lvTempList, meanwhile);
    m_form.AddRowsToSeriesList(*rows.Rows, meanwhile);
    // A million rows take a second and more to free: beside the window.
    ReleaseBeside(meanwhile, std::move(rows.Rows));
    for (int32_t i = 0; i < m_form.SelSeries->Items().Count() && !StopFlag; ++i) {
        m_form.InsertSeriesIntoPanels(m_form.SelSeries->Items().Item(i));
        processMessagesKeeping(inserted);
    }
    LastInsertedSeriesItem = inserted;
}

// The import's series item is put back while the windows answer, and taken
// again after: the rows other work inserts meanwhile move the global on, and
// it is null when the item went meanwhile.
void FolderImportSteps::processMessagesKeeping(TElTreeItem*& series)
{
    LastInsertedSeriesItem = series;
    m_processMessages();
    series = LastInsertedSeriesItem;
}

void FolderImportSteps::EndListWork()
{
    // No pause before the series opens: nothing waits for the import's rows
    // to settle, and every millisecond here delays the first image.
    m_form.lvTempList->Items().Clear();
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    if (StopFlag) {
        if (m_form.TerminateApplicationCall)
            m_form.TerminateApplicationCall();
        else if (Application != nullptr)
            Application->Terminate();
    }
}

bool FolderImportSteps::OpenInsertedSeries(bool handedOver)
{
    // The open fills the viewers only while none shows a series; the image
    // shown early is not the import's study.
    m_firstImage.Release();
    const bool seriesInserted = LastInsertedSeriesItem != nullptr;
    m_form.ShowImportedItem(LastInsertedSeriesItem, m_folder, handedOver);
    LastInsertedSeriesItem = nullptr;
    return seriesInserted;
}

void FolderImportSteps::notePictures(const ImportThumbnailBatch& batch)
{
    for (const ImportThumbnailBatch::Failure& failure : batch.Failures())
        m_report.ThumbnailFailed(failure.FileName, failure.FirstError, failure.SecondError, failure.Dropped);
}

void FolderImportSteps::FinishPictures()
{
    if (m_pictures == nullptr)
        return;
    // A program that closes meanwhile drops the pictures not begun and keeps
    // no index: the next start scans the folder again.
    if (StopFlag) {
        m_pictures->Cancel();
    } else {
        m_pictures->Finish();
        m_report.IndexNotWritten(m_pendingIndex.Write(m_pictures->UnmadeAhead()));
    }
    notePictures(*m_pictures);
    m_pictures.reset();
    // The page is looked up again: messages were processed meanwhile.
    if (TOpticalDriveData* page = DownloadsRecord())
        FillSeriesThumbnails(page->Tree);
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < SidePanels.size(); ++m)
        if (SidePanels[static_cast<size_t>(m)] != nullptr)
            FillSeriesThumbnails(SidePanels[static_cast<size_t>(m)]->ElTree1);
    LogImportPhase("pictures and index made");
}

void FolderImportSteps::TellTheUser(bool handedOver, bool seriesInserted)
{
    // One message for the whole import, after its series opened.
    if (!m_report.Empty() && !StopFlag && Application != nullptr)
        Application->MessageBox(m_report.Text(), "Devodir - Import", MB_OK | MB_ICONWARNING);
    else if (handedOver && !seriesInserted && !StopFlag && Application != nullptr)
        Application->MessageBox("Keine lesbaren Bilder in:  " + m_folder, "Devodir - Import", MB_OK | MB_ICONWARNING);
}

} // namespace importsteps
