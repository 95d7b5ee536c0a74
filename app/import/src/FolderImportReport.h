#pragma once
// What a folder import could not do, told to the user once when the import
// ends: the files of the folder that did not become rows and why (the count
// and the first few of them), and the writes that failed because the disk is
// full. A read-only medium is no failure worth a message: its index is
// simply read again next time.

#include "QVLog.h"
#include "TQVString.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Why a file of the folder did not become a row.
enum class ImportSkipReason {
    NotDicom,         // not opened, or no DICOM header that can be read
    NotUnwrapped,     // the program's own wrapping could not be opened
    NoThumbnail,      // its thumbnail could not be written anywhere
    NoSpaceThumbnail, // the same, because the disk is full
    NoMemory,         // no memory for its header
    Failed,           // an error while reading it
};

class FolderImportReport
{
  public:
    // Files named in the message; the rest are only counted.
    static constexpr size_t NamedFiles = 5;

    explicit FolderImportReport(TQVString folder) : m_folder(std::move(folder)) {}

    // One more file of the folder was looked at.
    void FileSeen() { ++m_seen; }
    void FileSkipped(const TQVString& file, ImportSkipReason reason);
    // The result of AddImportFile for a file (0 a row, or a report row; the
    // negative results as it gives them).
    void AddResult(const TQVString& file, int32_t result);
    // The folder's index was not written; error is the system's (errno).
    void IndexNotWritten(int error);
    // A thumbnail that failed beside its image (firstError) and, when
    // retried under TEMP, there too (secondError); dropped: its row was left
    // out.
    void ThumbnailFailed(const TQVString& file, const std::string& firstError, const std::string& secondError,
                         bool dropped);

    // Nothing to tell.
    bool Empty() const { return m_skipped.empty() && !m_indexNoSpace && m_thumbnailsNoSpace == 0; }
    size_t Skipped() const { return m_skipped.size(); }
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
    };
    TQVString m_folder;
    size_t m_seen = 0;
    std::vector<Skip> m_skipped;
    bool m_indexNoSpace = false;
    size_t m_thumbnailsNoSpace = 0;
};

namespace folderimportreport
{

inline const char* ReasonText(ImportSkipReason reason)
{
    switch (reason) {
    case ImportSkipReason::NotDicom:
        return "keine lesbare DICOM-Datei";
    case ImportSkipReason::NotUnwrapped:
        return "nicht zu entpacken";
    case ImportSkipReason::NoThumbnail:
        return "Vorschaubild nicht speicherbar";
    case ImportSkipReason::NoSpaceThumbnail:
        return "kein Speicherplatz für das Vorschaubild";
    case ImportSkipReason::NoMemory:
        return "zu wenig Arbeitsspeicher";
    case ImportSkipReason::Failed:
        break;
    }
    return "Fehler beim Lesen";
}

// The file's name without its folder: every file named lies in the folder
// the message names.
inline TQVString LastPart(const TQVString& file)
{
    const size_t slash = file.find_last_of('/');
    return slash == TQVString::npos ? file : TQVString(file.substr(slash + 1));
}

// AddImportFile's results: -1 not opened or not DICOM, -2 no regular file or
// no thumbnail, -3 no memory.
constexpr int32_t AddNotDicom = -1;
constexpr int32_t AddNoThumbnail = -2;
constexpr int32_t AddNoMemory = -3;

} // namespace folderimportreport

inline void FolderImportReport::FileSkipped(const TQVString& file, ImportSkipReason reason)
{
    QV_LOG(QV_LOG_WARN,
           "ScanImportFolder: " << file << " not imported: " << folderimportreport::ReasonText(reason));
    m_skipped.push_back({file, reason});
}

inline void FolderImportReport::AddResult(const TQVString& file, int32_t result)
{
    if (result >= 0)
        return;
    // The folder lists regular files only, so -2 is the thumbnail.
    ImportSkipReason reason = ImportSkipReason::Failed;
    if (result == folderimportreport::AddNotDicom)
        reason = ImportSkipReason::NotDicom;
    else if (result == folderimportreport::AddNoThumbnail)
        reason = ImportSkipReason::NoThumbnail;
    else if (result == folderimportreport::AddNoMemory)
        reason = ImportSkipReason::NoMemory;
    FileSkipped(file, reason);
}

inline void FolderImportReport::ThumbnailFailed(const TQVString& file, const std::string& firstError,
                                                const std::string& secondError, bool dropped)
{
    const bool noSpace = TellsNoSpace(firstError) || TellsNoSpace(secondError);
    if (dropped)
        FileSkipped(file, noSpace ? ImportSkipReason::NoSpaceThumbnail : ImportSkipReason::NoThumbnail);
    else if (noSpace)
        ++m_thumbnailsNoSpace;
}

inline void FolderImportReport::IndexNotWritten(int error)
{
    if (IsNoSpace(error))
        m_indexNoSpace = true;
}

inline bool FolderImportReport::IsNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

inline bool FolderImportReport::TellsNoSpace(const std::string& error)
{
    // The file layer ends its error texts with the system's description.
    for (const int code : {ENOSPC, EDQUOT}) {
        const char* description = ::strerrordesc_np(code);
        if (description != nullptr && error.find(description) != std::string::npos)
            return true;
    }
    return false;
}

inline TQVString FolderImportReport::Text() const
{
    TQVString text;
    if (!m_skipped.empty()) {
        const size_t seen = std::max(m_seen, m_skipped.size());
        text += TQVString(std::to_string(m_skipped.size())) + " von " + TQVString(std::to_string(seen)) +
                " Dateien aus " + m_folder + (m_skipped.size() == 1 ? " wurde" : " wurden") +
                " nicht importiert:";
        for (size_t i = 0; i < m_skipped.size() && i < NamedFiles; ++i)
            text += "\n" + folderimportreport::LastPart(m_skipped[i].File) + " (" +
                    folderimportreport::ReasonText(m_skipped[i].Reason) + ")";
        if (m_skipped.size() > NamedFiles)
            text += "\nund " + TQVString(std::to_string(m_skipped.size() - NamedFiles)) + " weitere.";
    }
    const auto paragraph = [&text](const TQVString& line) { text += (text.empty() ? "" : "\n\n") + line; };
    if (m_indexNoSpace)
        paragraph(
            "Kein Speicherplatz auf dem Datenträger: das Inhaltsverzeichnis content.inv wurde nicht in " +
            m_folder + " geschrieben. Der Ordner wird beim nächsten Import erneut gelesen.");
    if (m_thumbnailsNoSpace > 0)
        paragraph(
            "Kein Speicherplatz auf dem Datenträger: " + TQVString(std::to_string(m_thumbnailsNoSpace)) +
            (m_thumbnailsNoSpace == 1 ? " Vorschaubild wurde" : " Vorschaubilder wurden") +
            " nicht neben den Bildern gespeichert.");
    return text;
}
