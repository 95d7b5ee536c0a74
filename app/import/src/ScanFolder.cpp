// Scanning a folder or medium file by file into the scan list of a media
// page, unless an index file (DICOMDIR, Catalogue.xml, content.inv) describes
// the folder; and the progress labels of the page.

#include "TfrmScan.h"

#include "AddImportFile.h"
#include "ControllerGlobals.h"
#include "ImportFolderEntries.h"
#include "ImportProgramCalls.h"
#include "PacedCall.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TEncDiag.h"
#include "TListView.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"

#include <QLabel>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <dirent.h>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// Image password attempts allowed per folder level.
constexpr int32_t PasswordAttempts = 5;
// Bytes of each file read for its header.
constexpr uint32_t HeaderReadLimit = 2097152;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Whether the scan passes over an entry of this name, file or folder alike.
bool SkippedName(const std::string& name)
{
    if (name == "." || name == "..")
        return true;
    const std::string lower = Lower(name);
    if (lower == "error.dcm")
        return true;
    // A name shorter than an extension is compared whole, so "bmp" stays.
    const std::string tail = lower.size() >= 4 ? lower.substr(lower.size() - 4) : lower;
    static constexpr std::array<const char*, 8> Extensions = {".bmp", ".jpg", ".exe", ".txt",
                                                             ".pdf", ".bpl", ".png", ".dll"};
    return std::find(Extensions.begin(), Extensions.end(), tail) != Extensions.end();
}

bool IsPasswordResult(int32_t result)
{
    return result == -100 || result == -200 || result == -300;
}

TQVString Join(const TQVString& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

enum class EntryKind
{
    File,
    Folder,
    Other
};

struct FolderEntry
{
    std::string name;
    EntryKind kind;
};

// The entries of a folder in name order (readdir's order depends on the file
// system; a scan should number and count the same medium alike every time).
// Folders reached through a symbolic link are not entered, so a link back up
// the tree cannot recurse forever; entries that are neither files nor folders
// (pipes, sockets, devices) would block or mislead a read, and links leading
// out of the folder would read files that are not the medium's: both are
// left out, and the log says how many.
bool ListFolder(const TQVString& folder, std::vector<FolderEntry>& entries, PacedCall& messages)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    MediumFiles medium(folder);
    while (const dirent* entry = ::readdir(dir.get())) {
        messages.Tick();
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            entries.push_back({name, EntryKind::Other});
            continue;
        }
        struct stat own {};
        const TQVString path = Join(folder, name);
        if (::lstat(path.c_str(), &own) != 0) {
            entries.push_back({name, EntryKind::Other});
            continue;
        }
        if (S_ISDIR(own.st_mode)) {
            entries.push_back({name, EntryKind::Folder});
            continue;
        }
        entries.push_back({name, medium.Of(path) == MediumEntry::File ? EntryKind::File : EntryKind::Other});
    }
    medium.LogLeftOut("ScanFolder: " + folder);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

} // namespace

bool TfrmScan::ReadFolderIndex(TOpticalDriveData* drive, const TQVString& folder)
{
    enum class Index
    {
        None,
        DicomDir,
        Catalogue,
        ContentInv
    };
    Index index = Index::None;
    if (drive->UseDicomDir != 0 && IndexFileExists(ResolveIndexPath(folder, "DICOMDIR")))
        index = Index::DicomDir;
    else if (drive->UseCatalogue != 0 && IndexFileExists(ResolveIndexPath(folder, "catalogue.xml")))
        index = Index::Catalogue;
    else if (drive->UseContentInv != 0 && IndexFileExists(ResolveIndexPath(folder, "content.inv")))
        index = Index::ContentInv;
    if (index == Index::None)
        return false;

    // The index stands for the folder even when reading it fails: its rows
    // are what the medium offers, and a broken index is logged, not scanned
    // around.
    const TQVString withSeparator = Join(folder, "");
    try {
        switch (index) {
        case Index::DicomDir:
            ReadDicomDir(drive, withSeparator);
            break;
        case Index::Catalogue:
            ReadCatalogueXml(drive, withSeparator);
            break;
        case Index::ContentInv:
            ReadContentInv(drive, withSeparator);
            break;
        case Index::None:
            break;
        }
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "ScanFolder: index of " << folder << " not read: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_WARN, "ScanFolder: index of " << folder << " not read: unknown exception");
    }
    return true;
}

int32_t TfrmScan::AskImagePassword()
{
    auto dialog = std::make_unique<TEncDiag>();
    if (const MonitorRecord* monitor = MonitorTable[0].get()) {
        const int32_t left = monitor->Left + monitor->Width / 2 - dialog->width() / 2;
        const int32_t top = monitor->Top + monitor->Height / 2 - dialog->height() / 2;
        dialog->move(left, top);
    }
    if (ImportCalls.HideStartScreen)
        ImportCalls.HideStartScreen();
    if (ShowPasswordDialogCall)
        ShowPasswordDialogCall(*dialog);
    else
        dialog->ShowModal();
    return static_cast<int32_t>(dialog->Tag);
}

TQVString UnreadableFolderStatus(const TQVString& folder)
{
    return "Das Verzeichnis " + folder + " kann nicht gelesen werden";
}

int32_t TfrmScan::ScanFolder(TOpticalDriveData* drive, const TQVString& folder, int32_t count)
{
    if (drive == nullptr)
        return count;
    if (m_scanDepth == 0)
        drive->UnreadableFolder.clear();
    // A medium of thousands of files that are no images says so once per
    // reason with their count, not once per file.
    struct Level
    {
        TfrmScan& scan;
        const TQVString& folder;
        explicit Level(TfrmScan& s, const TQVString& f) : scan(s), folder(f) { ++scan.m_scanDepth; }
        ~Level()
        {
            if (--scan.m_scanDepth > 0)
                return;
            for (const auto& [answer, files] : scan.m_notAdded)
                QV_LOG(QV_LOG_WARN, "ScanFolder: " << folder << ": " << files << " files "
                                                   << (answer == -1                     ? "are no DICOM images"
                                                       : answer == -2                   ? "are no regular files"
                                                       : answer == ImportFileNotOpened ? "could not be opened"
                                                                                        : "could not be read")
                                                   << ", left out");
            scan.m_notAdded.clear();
        }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    } level(*this, folder);
    return scanFolderLevel(drive, folder, count);
}

int32_t TfrmScan::scanFolderLevel(TOpticalDriveData* drive, const TQVString& folder, int32_t count)
{
    SetStatusText(drive, "CURRENT_STATUS", GetUiText(656));
    SetStatusText(drive, "INDEX_USED_VALUE", GetUiText(654));
    SetStatusText(drive, "FILES_FOUND_VALUE", "0");
    SetStatusText(drive, "FILES_NAME_VALUE", "");

    int32_t attempts = 0;
    // A medium of many folders and few files, or of thousands of entries
    // that are no images, keeps the windows answering all the same: the
    // walk lets them take their messages now and then, not only after an
    // image it added.
    m_scanMessages.Tick();
    if (ReadFolderIndex(drive, folder))
        return count;

    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries, m_scanMessages)) {
        QV_LOG(QV_LOG_WARN, "ScanFolder: " << folder << " cannot be listed");
        // The page's own folder: nothing of it can be read, which its
        // status says (a sub-folder's failure is its log line).
        if (m_scanDepth == 1) {
            drive->UnreadableFolder = folder;
            SetStatusText(drive, "CURRENT_STATUS", UnreadableFolderStatus(folder));
        }
        return count;
    }
    for (const FolderEntry& entry : entries) {
        m_scanMessages.Tick();
        if (ScanStopped(drive))
            break;
        if (SkippedName(entry.name))
            continue;
        const TQVString path = Join(folder, entry.name);
        if (entry.kind == EntryKind::Folder) {
            if (ReadFolderIndex(drive, path))
                continue;
            const int32_t result = ScanFolder(drive, path, count);
            // A sub-folder whose password was refused keeps the files
            // counted before it; its failure is its own log line.
            if (result >= 0)
                count = result;
            continue;
        }
        if (entry.kind != EntryKind::File) {
            QV_LOG(QV_LOG_INFO, "ScanFolder: " << path << " is no regular file or folder, left out");
            continue;
        }
        ++count;
        SetStatusText(drive, "FILES_FOUND_VALUE", TQVString(count));
        SetStatusText(drive, "FILES_NAME_VALUE", path);
        if (Upper(entry.name) == "DICOMDIR")
            continue;

        try {
            for (;;) {
                const int32_t result = ImportCalls.ReadWrappedObject ? ImportCalls.ReadWrappedObject(path) : 0;
                if (!IsPasswordResult(result))
                    break;
                if (attempts >= PasswordAttempts) {
                    QV_LOG(QV_LOG_WARN, "ScanFolder: the image key does not open " << path << "; scan of " << folder
                                                                                   << " ended");
                    return -1;
                }
                if (AskImagePassword() == 1)
                    attempts = PasswordAttempts;
                ++attempts;
            }
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "ScanFolder: " << path << " not unwrapped: " << e.what());
            continue;
        } catch (...) {
            QV_LOG(QV_LOG_WARN, "ScanFolder: " << path << " not unwrapped: unknown exception");
            continue;
        }

        try {
            uint32_t size = HeaderReadLimit;
            if (ImportCalls.AddImportFile) {
                const int32_t answer = ImportCalls.AddImportFile(path, size, drive->ScanList.get(), 1);
                if (answer < 0)
                    ++m_notAdded[answer];
            }
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "ScanFolder: " << path << " not added: " << e.what());
        } catch (...) {
            QV_LOG(QV_LOG_WARN, "ScanFolder: " << path << " not added: unknown exception");
        }
        ProcessMessages();
    }
    return count;
}

void TfrmScan::SetStatusText(TOpticalDriveData* drive, const TQVString& labelName, const TQVString& value)
{
    if (drive == nullptr || drive->StatusPanel == nullptr || ScanStopped(drive))
        return;
    auto* label = drive->StatusPanel->findChild<QLabel*>(QString::fromStdString(labelName));
    // "\\" becomes "\", and a path that then starts with "\" gets its second
    // leading backslash back, so a network path shows as one.
    TQVString text;
    for (size_t i = 0; i < value.size(); ++i) {
        text += value[i];
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\')
            ++i;
    }
    if (!text.empty() && text.front() == '\\')
        text = "\\" + text;
    if (label == nullptr)
        return;
    label->setText(QString::fromStdString(text));
    ProcessMessages();
}

void TfrmScan::ProcessMessages()
{
    if (ProcessMessagesCall)
        ProcessMessagesCall();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

