#pragma once
// What a folder import could not do, told to the user once when the import
// ends: the files of the folder that did not become rows and why (the count
// and the first few of them), what the import does not read (a DICOMDIR, the
// sub-folders), that it found nothing to open, and the writes that failed
// because the disk is full. A read-only medium is no failure worth a
// message: its index is simply read again next time.

#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Why a file of the folder did not become a row.
enum class ImportSkipReason {
    NotDicom,         // no DICOM header that can be read
    NoIdentity,       // DICOM, but without patient name, patient ID and study
    NoIdentityNoSeries, // the same, and without series
    NotOpened,        // the file could not be opened (the error tells why)
    NotUnwrapped,     // the program's own wrapping could not be opened
    NoThumbnail,      // its thumbnail could not be written anywhere
    NoSpaceThumbnail, // the same, because the disk is full
    NoMemory,         // no memory for its header
    Damaged,          // its elements break off before its image is described
    Failed,           // an error while reading it
};

// Why the study trees leave rows of a kind out.
enum class LeftOutWhy {
    BySettings, // a document kind the server's settings do not list
    NoImage,    // an object without pixel data
    FloatImage, // an image of floating-point values, which the program does not show
};

// The rows of one kind (a modality) left out for one reason.
struct LeftOutRows {
    TQVString Kind;
    LeftOutWhy Why = LeftOutWhy::BySettings;
    size_t Count = 0;
};

class FolderImportReport
{
  public:
    // Files named in the message; the rest are only counted.
    static constexpr size_t NamedFiles = 5;

    explicit FolderImportReport(TQVString folder) : m_folder(std::move(folder)) {}
    // Logs the files left out: one line per reason with its count and the
    // first few names, however many files a folder holds.
    ~FolderImportReport();
    FolderImportReport(const FolderImportReport&) = delete;
    FolderImportReport& operator=(const FolderImportReport&) = delete;

    // One more file of the folder was looked at.
    void FileSeen() { ++m_seen; }
    // error: the system's error of a file not opened.
    void FileSkipped(const TQVString& file, ImportSkipReason reason, int error = 0);
    // The result of AddImportFile for a file (0 a row, or a report row; the
    // negative results as it gives them) and errno right after it.
    void AddResult(const TQVString& file, int32_t result, int error = 0);
    // The folder's index was not written; error is the system's (errno).
    void IndexNotWritten(int error);
    // The folder's index (content.inv) is damaged: its files were read one
    // by one instead.
    void IndexDamaged() { m_indexDamaged = true; }
    // A thumbnail that failed beside its image (firstError) and, when
    // retried under TEMP, there too (secondError); dropped: its row was left
    // out.
    void ThumbnailFailed(const TQVString& file, const std::string& firstError, const std::string& secondError,
                         bool dropped);

    // The folder holds a DICOMDIR: the index of a medium, whose images the
    // navigator's media pages read, not the folder import.
    void DicomDirLeftOut() { m_dicomDir = true; }
    // The folder's sub-folders, which the import does not enter.
    void FoldersNotRead(std::vector<TQVString> names) { m_folders = std::move(names); }
    // The import opens nothing; `hidden` counts the rows of each kind it
    // found that the study trees leave out, and why.
    void NothingToOpen(std::vector<LeftOutRows> hidden)
    {
        m_nothingToOpen = true;
        m_hidden = std::move(hidden);
    }

    // Nothing to tell.
    bool Empty() const
    {
        return m_skippedCount == 0 && !m_indexNoSpace && m_thumbnailsNoSpace == 0 && !m_indexDamaged && !m_dicomDir &&
               m_folders.empty() && !m_nothingToOpen;
    }
    size_t Skipped() const { return m_skippedCount; }
    // The message: empty when there is nothing to tell.
    TQVString Text() const;

    // Whether a file layer's error text tells that the disk (or the quota) is full.
    static bool TellsNoSpace(const std::string& error);
    // Whether a system error code is a full disk (or quota).
    static bool IsNoSpace(int error);

  private:
    struct Skip {
        TQVString File;
        ImportSkipReason Reason;
        int Error = 0;
    };
    TQVString m_folder;
    size_t m_seen = 0;
    // The first NamedFiles files left out; all of them counted, by reason.
    std::vector<Skip> m_skipped;
    size_t m_skippedCount = 0;
    std::vector<std::pair<ImportSkipReason, size_t>> m_skippedByReason;
    bool m_indexNoSpace = false;
    bool m_indexDamaged = false;
    size_t m_thumbnailsNoSpace = 0;
    bool m_dicomDir = false;
    std::vector<TQVString> m_folders;
    bool m_nothingToOpen = false;
    std::vector<LeftOutRows> m_hidden;
};
