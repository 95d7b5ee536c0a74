#include "FolderImportReport.h"

#include "AddImportFile.h"
#include "OpenRegularFile.h"
#include "QVLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const char* ReasonText(ImportSkipReason reason)
{
    switch (reason) {
    case ImportSkipReason::NotDicom:
        return "keine lesbare DICOM-Datei";
    case ImportSkipReason::NoIdentity:
        return "DICOM-Datei ohne Patientenname, Patienten-ID und Study Instance UID";
    case ImportSkipReason::NoIdentityNoSeries:
        return "DICOM-Datei ohne Patientenname, Patienten-ID, Study Instance UID und Series Instance UID";
    case ImportSkipReason::NotOpened:
        return "nicht zu öffnen";
    case ImportSkipReason::NotUnwrapped:
        return "nicht zu entpacken";
    case ImportSkipReason::NoThumbnail:
        return "Vorschaubild nicht speicherbar";
    case ImportSkipReason::NoSpaceThumbnail:
        return "kein Speicherplatz für das Vorschaubild";
    case ImportSkipReason::NoMemory:
        return "zu wenig Arbeitsspeicher";
    case ImportSkipReason::Damaged:
        return "Die Bilddatei ist beschädigt";
    case ImportSkipReason::Failed:
        break;
    }
    return "Fehler beim Lesen";
}

// The file's name without its folder: every file named lies in the folder
// the message names.
TQVString LastPart(const TQVString& file)
{
    const size_t slash = file.find_last_of('/');
    return slash == TQVString::npos ? file : TQVString(file.substr(slash + 1));
}

// AddImportFile's results: -1 not DICOM, -2 no regular file or no
// thumbnail, -3 no memory (and ImportFileNotOpened).
constexpr int32_t AddNotDicom = -1;
constexpr int32_t AddNoThumbnail = -2;
constexpr int32_t AddNoMemory = -3;

// The reason as the message names it: a file not opened with the system's
// reason.
TQVString ReasonOf(ImportSkipReason reason, int error)
{
    TQVString text = ReasonText(reason);
    if (reason == ImportSkipReason::NotOpened && error != 0)
        text += ": " + OpenFailureText(error);
    return text;
}

// The sentence of rows of one kind the trees leave out.
TQVString LeftOutLine(const LeftOutRows& rows)
{
    const bool one = rows.Count == 1;
    const TQVString count(std::to_string(rows.Count));
    const TQVString kind = rows.Kind.empty() ? TQVString(" ohne Modalität") : " der Art " + rows.Kind;
    switch (rows.Why) {
    case LeftOutWhy::NoImage:
        return count + (one ? " Objekt" : " Objekte") + kind + (one ? " enthält" : " enthalten") + " kein Bild.";
    case LeftOutWhy::FloatImage:
        return count + (one ? " Bild" : " Bilder") + kind + (one ? " besteht" : " bestehen") +
               " aus Gleitkommawerten, die das Programm nicht anzeigt.";
    case LeftOutWhy::BySettings:
        break;
    }
    return count + (one ? " Objekt" : " Objekte") + kind + " zeigt die Liste nach den Einstellungen des Servers nicht.";
}

} // namespace

FolderImportReport::~FolderImportReport()
{
    // A destructor must not throw: a line that cannot be written is lost.
    try {
        for (const auto& [reason, count] : m_skippedByReason) {
            TQVString names;
            size_t named = 0;
            for (const Skip& skip : m_skipped)
                if (skip.Reason == reason) {
                    names += (named++ == 0 ? "" : ", ") + LastPart(skip.File);
                }
            QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << count << (count == 1 ? " file" : " files") << " of "
                                                     << m_folder << " not imported: " << ReasonText(reason)
                                                     << " (" << names << (count > named ? ", ..." : "") << ")");
        }
    } catch (...) {
        // Nothing more to do: the import is over, only the note is lost.
    }
}

void FolderImportReport::FileSkipped(const TQVString& file, ImportSkipReason reason, int error)
{
    // Each file at DEBUG only: a folder of a hundred thousand files that are
    // no images would write a line for each of them.
    QV_LOG(QV_LOG_DEBUG, "ScanImportFolder: " << file << " not imported: " << ReasonOf(reason, error));
    ++m_skippedCount;
    if (m_skipped.size() < NamedFiles)
        m_skipped.push_back({file, reason, error});
    const auto known = std::find_if(m_skippedByReason.begin(), m_skippedByReason.end(),
                                    [reason](const auto& counted) { return counted.first == reason; });
    if (known != m_skippedByReason.end())
        ++known->second;
    else
        m_skippedByReason.emplace_back(reason, 1);
}

void FolderImportReport::AddResult(const TQVString& file, int32_t result, int error)
{
    if (result >= 0)
        return;
    // The folder lists regular files only, so -2 is the thumbnail.
    ImportSkipReason reason = ImportSkipReason::Failed;
    if (result == ImportFileNotOpened)
        reason = ImportSkipReason::NotOpened;
    else if (result == AddNotDicom)
        reason = ImportSkipReason::NotDicom;
    else if (result == ImportFileWithoutIdentity)
        reason = ImportSkipReason::NoIdentity;
    else if (result == ImportFileWithoutIdentityAndSeries)
        reason = ImportSkipReason::NoIdentityNoSeries;
    else if (result == AddNoThumbnail)
        reason = ImportSkipReason::NoThumbnail;
    else if (result == AddNoMemory)
        reason = ImportSkipReason::NoMemory;
    else if (result == ImportFileDamaged)
        reason = ImportSkipReason::Damaged;
    FileSkipped(file, reason, error);
}

void FolderImportReport::ThumbnailFailed(const TQVString& file, const std::string& firstError,
                                                const std::string& secondError, bool dropped)
{
    const bool noSpace = TellsNoSpace(firstError) || TellsNoSpace(secondError);
    if (dropped)
        FileSkipped(file, noSpace ? ImportSkipReason::NoSpaceThumbnail : ImportSkipReason::NoThumbnail);
    else if (noSpace)
        ++m_thumbnailsNoSpace;
}

void FolderImportReport::IndexNotWritten(int error)
{
    if (IsNoSpace(error))
        m_indexNoSpace = true;
}

bool FolderImportReport::IsNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

bool FolderImportReport::TellsNoSpace(const std::string& error)
{
    // The file layer ends its error texts with the system's description.
    for (const int code : {ENOSPC, EDQUOT}) {
        const char* description = ::strerrordesc_np(code);
        if (description != nullptr && error.find(description) != std::string::npos)
            return true;
    }
    return false;
}

TQVString FolderImportReport::Text() const
{
    TQVString text;
    const auto paragraph = [&text](const TQVString& line) { text += (text.empty() ? "" : "\n\n") + line; };
    // The first few names of a list, one a line; the rest counted.
    const auto named = [](TQVString& line, size_t count, const std::function<TQVString(size_t)>& name) {
        for (size_t i = 0; i < count && i < NamedFiles; ++i)
            line += "\n" + name(i);
        if (count > NamedFiles)
            line += "\nund " + TQVString(std::to_string(count - NamedFiles)) + " weitere.";
    };
    if (m_nothingToOpen) {
        TQVString line = "In " + m_folder + " wurde kein Bild gefunden, das geöffnet werden kann.";
        for (const LeftOutRows& rows : m_hidden)
            line += "\n" + LeftOutLine(rows);
        paragraph(line);
    }
    if (m_dicomDir)
        paragraph("DICOMDIR ist das Inhaltsverzeichnis eines Datenträgers, keine Bilddatei. Seine Bilder liest der "
                  "Navigator auf der Seite des Laufwerks oder eines Ordners, der in den Einstellungen unter "
                  "\"Verzeichnis Scan:\" eingetragen ist; der Import eines Ordners liest nur dessen eigene Dateien.");
    if (!m_folders.empty()) {
        TQVString line = TQVString(std::to_string(m_folders.size())) + " Unterordner von " + m_folder +
                         (m_folders.size() == 1 ? " wurde" : " wurden") +
                         " nicht gelesen (der Import liest nur die Dateien des Ordners selbst):";
        named(line, m_folders.size(), [this](size_t i) { return m_folders[i]; });
        paragraph(line);
    }
    if (m_skippedCount > 0) {
        const size_t seen = std::max(m_seen, m_skippedCount);
        TQVString line = TQVString(std::to_string(m_skippedCount)) + " von " + TQVString(std::to_string(seen)) +
                         " Dateien aus " + m_folder + (m_skippedCount == 1 ? " wurde" : " wurden") +
                         " nicht importiert:";
        named(line, m_skippedCount, [this](size_t i) {
            return LastPart(m_skipped[i].File) + " (" + ReasonOf(m_skipped[i].Reason, m_skipped[i].Error) + ")";
        });
        paragraph(line);
    }
    if (m_indexDamaged)
        paragraph("Das Inhaltsverzeichnis content.inv in " + m_folder +
                  " ist beschädigt; die Dateien des Ordners wurden einzeln gelesen.");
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
