#pragma once
// The steps of one folder import (FolderImportSteps.cpp), which
// TNEWDATAFORM::runImport takes in order: how the folder's rows are read
// (its own index, a scan of its files, or the indexes of its drive's
// folders), the rows into the downloads page's tree and the side panels,
// the opening of the series inserted last, the pictures and index still
// made, and the one message of the import. GUI thread only: the steps let
// the windows answer while they work.

#include "FirstScannedImage.h"
#include "FolderImportReport.h"
#include "ScanIndexAhead.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImportThumbnailBatch;
struct IndexRefresh;
class TElTreeItem;
class TListView;
class TNEWDATAFORM;
class TOpticalDriveData;

namespace importsteps {

// Where the rows of the folder come from.
enum class RowSource
{
    Index, // the folder's own index
    Scan,  // its files, one by one
    Drive, // the indexes of its drive's top-level folders (the folder is not there)
};

// How the rows are read once the folder's own index was read or refused.
struct ReadingPlan
{
    RowSource Source = RowSource::Drive;
    // The files an index that no longer matches the folder does not describe
    // (changed or added since): the scan reads only these. None: every file.
    std::optional<std::vector<TQVString>> ChangedFiles;
};

// How the scan of the folder's files ended.
enum class ScanEnd
{
    Read,       // its files went into the scan list
    NotListed,  // the folder cannot be listed; the user was told
    KeyRefused, // the image key does not open its files; the import ends
};

// The rows read, taken over from the downloads page's list, and the series
// item their insertion made last (what the import opens).
struct InsertedRows
{
    std::unique_ptr<TListView> Rows;
    TElTreeItem* LastSeries = nullptr;
};

// The downloads page's record of the navigation window, null without one.
TOpticalDriveData* DownloadsRecord();
// The start-up log's line of a phase of the import.
void LogImportPhase(const char* name);

class FolderImportSteps
{
public:
    // drive: the downloads page's record, with its scan list.
    FolderImportSteps(TNEWDATAFORM& form, TQVString folder, TOpticalDriveData& drive);
    ~FolderImportSteps();
    FolderImportSteps(const FolderImportSteps&) = delete;
    FolderImportSteps& operator=(const FolderImportSteps&) = delete;

    // Where the rows come from, by what the folder holds; its progress line
    // in DebugMemo, and what an import of a folder leaves unread noted.
    RowSource ChooseSource();
    // Reads the folder's own index; a damaged one, one without rows and
    // one that no longer matches the folder turn the reading into a scan.
    ReadingPlan ReadFolderIndex();
    // The folder is not there: the indexes of its drive's top-level folders.
    void ReadDriveIndexes();
    // Reads the folder's files (only changedFiles when given) into the scan
    // list and keeps or writes the folder's index.
    ScanEnd ScanFiles(std::optional<std::vector<TQVString>> changedFiles);
    // The current folder is the program's again.
    void ReturnToProgramFolder();
    // The temporary list's rows, sorted, are appended to lvAllList.
    void CopyTempRowsToAllList();
    // The rows read into the downloads page's tree; the page's list is
    // emptied for the next import, its rows handed back.
    InsertedRows InsertRows(RowSource source);
    // The series of the rows into SelSeries and every side panel's tree.
    void FillSeriesPanels(InsertedRows rows);
    // The temporary list emptied, the cursor given back, and the program
    // asked to end when it is stopping.
    void EndListWork();
    // Opens the series inserted last; false when the import inserted none.
    bool OpenInsertedSeries(bool handedOver);
    // Waits for the pictures still drawn and writes the index kept for them.
    void FinishPictures();
    // The import's one message, if it has anything to tell.
    void TellTheUser(bool handedOver, bool seriesInserted);

private:
    // How the unwrapping of one file ended.
    enum class Unwrap
    {
        Done,
        Failed,
        KeyRefused,
    };

    bool readIndex(const TQVString& indexFolder, IndexRefresh* refresh);
    bool listFolder(std::optional<std::vector<TQVString>> changedFiles);
    ScanEnd readFiles(ImportThumbnailBatch& thumbnails);
    Unwrap unwrapFile(const TQVString& file, int32_t& attempts, ImportThumbnailBatch& thumbnails);
    void addFile(const TQVString& file, ImportThumbnailBatch& thumbnails);
    void keepRowsAndIndex(const std::function<void()>& tick);
    void noteNothingToOpen();
    void notePictures(const ImportThumbnailBatch& batch);
    void processMessagesKeeping(TElTreeItem*& series);

    TNEWDATAFORM& m_form;
    const TQVString m_folder;
    TOpticalDriveData& m_drive;
    TListView& m_scanList;
    std::function<void()> m_processMessages;
    // The first image of a scan, shown until the import opens its study.
    FirstScannedImage m_firstImage;
    // The pictures of a scanned folder still drawn once its rows went ahead,
    // and the index written when they are made.
    std::unique_ptr<ImportThumbnailBatch> m_pictures;
    PendingScanIndex m_pendingIndex;
    // The files left out and the writes a full disk refused, told at the end.
    FolderImportReport m_report;
};

} // namespace importsteps
