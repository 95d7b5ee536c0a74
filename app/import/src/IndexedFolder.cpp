#include "IndexedFolder.h"

#include "ImportFolderEntries.h"
#include "QVLog.h"
#include "ScanListRows.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string_view>

namespace {

// Entries of an indexed folder that are never its images.
bool NeverAnImage(const std::string& name)
{
    const auto is = [&name](std::string_view upper) {
        return name.size() == upper.size() &&
               std::equal(name.begin(), name.end(), upper.begin(),
                          [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    };
    return is("CONTENT.INV") || is("DICOMDIR");
}

// How often the caller's thread is let in while the folder is listed.
constexpr auto ListingWaitStep = std::chrono::milliseconds(10);

TQVString NameOf(const TQVString& file)
{
    const size_t slash = file.find_last_of('/');
    return slash == TQVString::npos ? file : TQVString(file.substr(slash + 1));
}

} // namespace

IndexedFolder::IndexedFolder(const TQVString& folder, const TQVString& index)
    : m_folder(FolderWithoutSeparator(folder)), m_medium(m_folder)
{
    m_indexKnown = ::stat(index.c_str(), &m_index) == 0;
}

void IndexedFolder::ExpectRows(size_t rows)
{
    // A row names its file after five separators and ends its line: a
    // count the index's bytes cannot hold (damage or a hostile index) takes
    // no more room than the bytes do.
    constexpr size_t ShortestRow = 16;
    const size_t held = m_indexKnown && m_index.st_size > 0 ? static_cast<size_t>(m_index.st_size) / ShortestRow : 0;
    m_named.reserve(std::min(rows, held));
}

bool IndexedFolder::changedAfterIndex(const struct stat& info) const
{
    // Without the index's own time nothing it says can be trusted.
    if (!m_indexKnown)
        return true;
    const timespec& written = m_index.st_mtim;
    const auto later = [&written](const timespec& time) {
        if (time.tv_sec != written.tv_sec)
            return time.tv_sec > written.tv_sec;
        // A file system of whole seconds: a change in the index's second
        // may have come after it.
        if (written.tv_nsec == 0)
            return true;
        return time.tv_nsec > written.tv_nsec;
    };
    return later(info.st_mtim) || later(info.st_ctim);
}

bool IndexedFolder::Describes(const TQVString& file, const std::optional<ContentInvFileState>& kept)
{
    const std::string name = NameOf(file);
    m_named.insert(name);
    switch (m_medium.Of(file)) {
    case MediumEntry::Missing:
        ++m_gone;
        return false;
    case MediumEntry::NotRegular:
    case MediumEntry::LeadsOut:
        return false;
    case MediumEntry::File:
        break;
    }
    struct stat info {};
    const bool there = ::stat(file.c_str(), &info) == 0;
    // What the index kept of the file decides alone: the index's own time
    // says nothing of a file copied, restored or replaced since.
    const bool changed =
        !there || info.st_size == 0 ||
        (kept ? !(ContentInvFileState{static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                                      static_cast<int64_t>(info.st_mtim.tv_nsec)} == *kept)
              : changedAfterIndex(info));
    if (changed) {
        ++m_changed;
        m_changedNames.insert(name);
        m_listed = false;
        return false;
    }
    return true;
}

std::vector<TQVString> IndexedFolder::FilesToRead()
{
    if (!m_listed) {
        m_toRead = listFilesToRead();
        m_listed = true;
    }
    return m_toRead;
}

void IndexedFolder::ListFolder(const std::function<void()>& meanwhile)
{
    if (m_listed)
        return;
    if (!meanwhile) {
        FilesToRead();
        return;
    }
    // The worker only reads the sets and the folder; the caller's thread
    // touches neither while it waits (meanwhile runs the window's messages).
    std::future<std::vector<TQVString>> listed =
        std::async(std::launch::async, [this] { return listFilesToRead(); });
    while (listed.wait_for(ListingWaitStep) != std::future_status::ready)
        meanwhile();
    m_toRead = listed.get();
    m_listed = true;
}

std::vector<TQVString> IndexedFolder::listFilesToRead() const
{
    std::vector<TQVString> toRead;
    // The folder's entries as they come: of a folder of many thousand files
    // the index describes, only the few it does not are looked at closer.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_folder.c_str()), ::closedir);
    if (!dir)
        return toRead;
    MediumFiles medium(m_folder);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.' || NeverAnImage(name))
            continue;
        const bool changed = m_changedNames.count(name) != 0;
        // A file the index names as it is stays as it is (no path made
        // for it: a million of them would cost seconds).
        if (!changed && m_named.count(name) != 0)
            continue;
        const TQVString path = FolderImportJoin(m_folder, name);
        if (!changed) {
            // One that was there before the index and was left out by the
            // scan that wrote it (no image) stays as it is too.
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0 || !changedAfterIndex(info))
                continue;
        }
        if (medium.Of(path) == MediumEntry::File)
            found.push_back(name);
    }
    // In the order a scan of the folder takes its files.
    std::sort(found.begin(), found.end(), [](const std::string& x, const std::string& y) {
        const auto lower = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return text;
        };
        const std::string lx = lower(x);
        const std::string ly = lower(y);
        return lx != ly ? lx < ly : x < y;
    });
    toRead.assign(found.begin(), found.end());
    return toRead;
}

void IndexedFolder::Log()
{
    const size_t added = FilesToRead().size() - std::min(FilesToRead().size(), m_changedNames.size());
    m_medium.LogLeftOut("content.inv of " + m_folder);
    if (added + m_gone + m_changed == 0)
        return;
    QV_LOG(QV_LOG_WARN, "content.inv of " << m_folder << " no longer matches the folder: " << m_changed
                                          << " files changed and " << added << " new files read again, "
                                          << m_gone << " rows of files gone left out");
}

void ForgetIndexOfFolderOf(const TQVString& file)
{
    const size_t slash = file.find_last_of('/');
    if (slash == TQVString::npos)
        return;
    const TQVString folder = FolderWithoutSeparator(file.substr(0, slash + 1));
    const TQVString index = ResolveIndexPath(folder, "content.inv");
    if (!IndexFileExists(index))
        return;
    std::error_code error;
    if (std::filesystem::remove(std::string(index), error))
        QV_LOG(QV_LOG_WARN, "content.inv of " << folder << " no longer matches " << file
                                              << ": removed, the next open reads the folder again");
    else
        QV_LOG(QV_LOG_WARN, "content.inv of " << folder << " no longer matches " << file
                                              << " and cannot be removed: " << error.message());
}
