/*
 * Does the file, folder, process, disk and clock work with Linux calls while keeping Windows
 * habits, such as CR LF in written text and renames that do not replace. Many operations store a
 * failure's errno value through noteError and then return false or throw; getLastErrorText later
 * makes the text from it. The small directory, rename and remove functions return 0 or -1 in the C
 * manner and do not touch the last error. Programs are started with the spawn helpers, whose
 * children are waited for here or in the background. m_semaphore keeps the semaphore of
 * enterSemaphore beyond the call.
 */
#include "QVSystemTool_Win32.h"

#include "ProgramInfo.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "TQVFilename.h"
#include "WinTime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef DEVODIR_FILE_VERSION
// A version defined by the build takes precedence over this one.
#define DEVODIR_FILE_VERSION "1.0.0.0"
#endif

namespace {

const size_t MaxErrorTextLength = 255;

// The errno number is handed over as it is, without mapping it to a Windows error code.
void noteError(int error)
{
    SetLastError(static_cast<uint32_t>(error));
}

// Removes trailing "/" (a path ending in "/" would follow a final link).
TQVString withoutTrailingSlashes(const TQVString& name)
{
    TQVString text = name;
    // The size test keeps a lone "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Whether a folder name means the root: "/" itself, or a path that comes
// down to it by its "." and ".." parts or by the links it passes.
bool reducesToRoot(const TQVString& name)
{
    if (!name.empty() && name[0] == '/') {
        // Counts how deep the path ends by its text alone: "/a/../.." goes 1, 0 and stays 0,
        // because ".." at the root remains there. This also catches paths with missing folders,
        // for which realpath() fails.
        int depth = 0;
        std::istringstream parts(name);
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (part.empty() || part == ".")
                continue;
            if (part == "..")
                depth = depth > 0 ? depth - 1 : 0;
            else
                ++depth;
        }
        if (depth == 0)
            return true;
    }
    // Resolves links and relative names such as "../..". A name that cannot be resolved does not
    // count as the root here.
    char resolved[PATH_MAX];
    return ::realpath(name.c_str(), resolved) != nullptr && std::string(resolved) == "/";
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    // Device and inode together identify a file, whatever path, link or hard link led to it.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The Windows CopyFile: the target gets the source's bytes, permission bits
// and modification time. A file is never copied onto itself.
bool copyOneFile(const TQVString& source, const TQVString& target, bool failIfExists)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        noteError(errno);
        return false;
    }
    struct stat sourceStatus {};
    if (::fstat(in, &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode)) {
        noteError(errno != 0 ? errno : EISDIR);
        ::close(in);
        return false;
    }
    // Noted before the open below can create the target, so that a failed copy removes just a file
    // this call has made.
    const bool existed = ::access(target.c_str(), F_OK) == 0;
    // O_TRUNC is left out on purpose: if both names lead to the same file, it would empty the
    // source before the comparison below. The target is cut to zero length only once the two are
    // known to differ.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    const int out = ::open(target.c_str(), flags, sourceStatus.st_mode & 07777);
    if (out < 0) {
        noteError(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    int error = 0;
    bool same = false;
    struct stat targetStatus {};
    if (::fstat(out, &targetStatus) != 0) {
        error = errno;
        ok = false;
    } else if (sameFile(sourceStatus, targetStatus)) {
        same = true;
        error = EINVAL;
        ok = false;
    } else if (::ftruncate(out, 0) != 0) {
        error = errno;
        ok = false;
    }
    char block[65536];
    while (ok) {
        const ssize_t count = ::read(in, block, sizeof(block));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ok = false;
            break;
        }
        // write() may take less than it is given. If it takes 40000 of 65536 bytes, the next round
        // writes the other 25536 from offset 40000.
        ssize_t done = 0;
        while (done < count) {
            const ssize_t written = ::write(out, block + done, static_cast<size_t>(count - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                ok = false;
                // This leaves the inner loop; the cleared ok ends the outer one.
                break;
            }
            done += written;
        }
    }
    if (ok) {
        // The times are set after the last write, which would otherwise change them again. The
        // permission bits are set once more because the umask may have reduced those given to
        // open(). A failure of either does not fail the copy.
        const timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
        ::futimens(out, times);
        ::fchmod(out, sourceStatus.st_mode & 07777);
    }
    // Some file systems report a failed write as late as close(). An error noted earlier is kept.
    if (::close(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    ::close(in);
    if (!ok) {
        // A half-written new file is removed, but never the source under its other name.
        if (!existed && !same)
            ::unlink(target.c_str());
        noteError(error);
    }
    return ok;
}

// Tries the plain name first, then numbers from 0: with log.txt and log_0.txt present, "log" and
// "txt" give log_1.txt. The folder text and the file name are joined as they are, without adding a
// separator.
TQVString uniqueFilename(IQVSystemTool& tool, const TQVPath& folder, const TQVString& name,
                         const TQVString& extension, TQVString* chosenName)
{
    const TQVString base = folder.toString();
    TQVString fileName = name + "." + extension;
    for (int n = 0; tool.fileExists(base + fileName); ++n)
        fileName = name + "_" + TQVString(n) + "." + extension;
    if (chosenName != nullptr)
        *chosenName = fileName;
    return base + fileName;
}

} // namespace

TQVString QVSystemTool_Win32::builtFileVersion()
{
    return DEVODIR_FILE_VERSION;
}

bool QVSystemTool_Win32::fileExists(const TQVString& name)
{
    // stat() follows links, so a link whose target is missing counts as no file. Folders do not
    // count either.
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int QVSystemTool_Win32::execute(const TQVString& commandLine, int fallbackExitCode, bool wait)
{
    std::vector<std::string> argv = SplitWindowsCommandLine(commandLine);
    // Stays in force when the command line is empty or the program is not found; SpawnProgram
    // replaces it with its own result.
    int error = ENOENT;
    pid_t pid = -1;
    if (!argv.empty()) {
        argv[0] = FindProgramFile(argv[0]);
        if (!argv[0].empty())
            pid = SpawnProgram(argv, std::string(), error);
    }
    if (pid < 0) {
        noteError(error);
        errno = error;
        throw QVSystemException("CreateProcess failed", commandLine, __FILE__, __LINE__);
    }
    // Without waiting the result is 0, whatever the program returns later; the background thread
    // collects its status.
    if (!wait) {
        ReapInBackground(pid);
        return 0;
    }
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    // The fallback code is for a failed wait. A program that could not be started has thrown
    // above.
    if (rc != pid) {
        noteError(errno);
        return fallbackExitCode;
    }
    return ExitCodeFromStatus(status);
}

bool QVSystemTool_Win32::enterSemaphore(const TQVString& name, int count, bool wait)
{
    // While a semaphore is held in m_semaphore, a further call returns false without looking at
    // the name.
    if (m_semaphore)
        return false;
    m_semaphore = std::make_unique<QVSemaphore_Win32>(name, count);
    return m_semaphore->enter(wait ? -1 : 1);
}

void QVSystemTool_Win32::sleep(int milliseconds)
{
    // A negative time would mean "for good" to the system.
    Sleep(static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
}

int QVSystemTool_Win32::makeDirectory(const char* name)
{
    // The umask reduces these permissions: with 022 the folder gets 0755.
    return name != nullptr && ::mkdir(name, 0777) == 0 ? 0 : -1;
}

int QVSystemTool_Win32::makeDirectory(const TQVString& name)
{
    return makeDirectory(name.c_str());
}

int QVSystemTool_Win32::removeDirectory(const char* name)
{
    // rmdir() removes empty folders only; deleteDirectory also clears the contents.
    return name != nullptr && ::rmdir(name) == 0 ? 0 : -1;
}

int QVSystemTool_Win32::removeDirectory(const TQVString& name)
{
    return removeDirectory(name.c_str());
}

// An existing target is never meant to be replaced, as on Windows, whereas a plain rename() would
// replace it silently.
int QVSystemTool_Win32::renameFile(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // The kernel tests and renames in one step here.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Other errors, an existing target among them, are final. These two lead on to the second way
    // below.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the no-replace rename.
    struct stat st {};
    // lstat() does not follow links, so a link with a missing target also counts as existing.
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to) == 0 ? 0 : -1;
}

int QVSystemTool_Win32::renameFile(const TQVString& from, const TQVString& to)
{
    return renameFile(from.c_str(), to.c_str());
}

int QVSystemTool_Win32::removeFile(const char* name)
{
    // Leaves the reason in errno; deleteFile is the variant that also logs and sets the last
    // error.
    return name != nullptr && ::unlink(name) == 0 ? 0 : -1;
}

int QVSystemTool_Win32::removeFile(const TQVString& name)
{
    return removeFile(name.c_str());
}

TQVString QVSystemTool_Win32::getLocalIPAddress()
{
    // The zeroed buffer and the size less one keep the name terminated even when it is cut off.
    char name[128] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        noteError(errno);
        throw QVSystemException("Failed to get local host", __FILE__, __LINE__);
    }
    addrinfo hints{};
    // Limiting the search to IPv4 is what makes the cast to sockaddr_in below valid. Of several
    // addresses the first is taken.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0 || result == nullptr) {
        // getaddrinfo() returns codes of its own, and errno holds the reason for EAI_SYSTEM alone.
        // Other failures are stored as EHOSTUNREACH.
        noteError(rc == EAI_SYSTEM ? errno : EHOSTUNREACH);
        throw QVSystemException("Failed to resolve host to IP address", __FILE__, __LINE__);
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    // The text is made before the list is freed, because address points into it.
    const bool written = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr;
    ::freeaddrinfo(result);
    return written ? TQVString(text) : TQVString();
}

void QVSystemTool_Win32::createPath(const TQVPath& path)
{
    // The path grows by one component per round, so parents are made before their children: "/a/b"
    // tests "/a", then "/a/b". Without a leading "/" it stays relative to the current folder. The
    // first empty token ends the loop.
    TQVString text = path.toString().empty() || path.toString()[0] != '/' ? TQVString() : TQVString("/");
    for (unsigned i = 0;; ++i) {
        const TQVString component = path.getToken(i);
        if (component.empty())
            break;
        text += component;
        struct stat st {};
        if (::stat(text.c_str(), &st) != 0) {
            // Another thread or process may make the folder between stat() and mkdir(). EEXIST is
            // therefore no failure if a folder is there now.
            if (makeDirectory(text) == -1 && !(errno == EEXIST && ::stat(text.c_str(), &st) == 0 &&
                                               S_ISDIR(st.st_mode))) {
                noteError(errno);
                throw QVSystemException("Failed to create Path", text, __FILE__, __LINE__);
            }
        } else if (!S_ISDIR(st.st_mode)) {
            noteError(ENOTDIR);
            errno = ENOTDIR;
            throw QVSystemException("Failed to create Path - a file with the same name already exists", text,
                                    __FILE__, __LINE__);
        }
        text += "/";
    }
}

TQVPath QVSystemTool_Win32::getCurrentDirectory()
{
    return TQVPath(GetCurrentDirectoryA());
}

bool QVSystemTool_Win32::copyFile(const TQVString& source, const TQVString& target, unsigned char mode)
{
    if (source.empty() || target.empty()) {
        noteError(ENOENT);
        return false;
    }
    TQVString actualTarget = target;
    // Mode 0 fails on an existing target. Mode 2 leaves an existing target alone and writes to its
    // name with "_" in front, replacing a file already there. Other modes overwrite the target.
    if (mode == 2 && fileExists(target)) {
        const TQVFilename name(target);
        actualTarget = name.getDirectory().toString() + "_" + name.getName();
    }
    return copyOneFile(source, actualTarget, mode == 0);
}

// The name is input and output: "log" goes in, and the chosen file name with its extension but
// without the folder comes back. The full path is the result.
TQVString QVSystemTool_Win32::makeUniqueFilename(const TQVPath& folder, TQVString& name, const TQVString& extension)
{
    TQVString chosen;
    const TQVString full = uniqueFilename(*this, folder, name, extension, &chosen);
    name = chosen;
    return full;
}

TQVString QVSystemTool_Win32::getUniqueFilename(const TQVPath& folder, const TQVString& name,
                                                const TQVString& extension)
{
    return uniqueFilename(*this, folder, name, extension, nullptr);
}

uint64_t QVSystemTool_Win32::getFreeDiskSpace(const TQVPath& folder)
{
    struct statvfs st {};
    if (::statvfs(folder.toString().c_str(), &st) != 0) {
        noteError(errno);
        return 0;
    }
    // f_bavail leaves out the blocks reserved for the superuser, and f_frsize is the unit of the
    // count. The cast makes the product 64 bits wide. A full disk also gives 0, but without
    // setting the last error.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

uint64_t QVSystemTool_Win32::getTotalDiskSpace(const TQVPath& folder)
{
    struct statvfs st {};
    if (::statvfs(folder.toString().c_str(), &st) != 0) {
        noteError(errno);
        return 0;
    }
    // f_blocks includes the reserved blocks, so total minus free can exceed what the files take
    // up.
    return static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
}

int64_t QVSystemTool_Win32::getFileSize(const TQVString& name)
{
    struct stat st {};
    // Whatever makes stat() fail, denied access included, is thrown as "File not found"; the last
    // error keeps the actual reason.
    if (::stat(name.c_str(), &st) != 0) {
        noteError(errno);
        throw QVException("File not found", __FILE__, __LINE__);
    }
    return static_cast<int64_t>(st.st_size);
}

bool QVSystemTool_Win32::readFile(const TQVString& name, TQVString& text)
{
    std::ifstream in(name, std::ios::binary);
    if (!in.is_open()) {
        noteError(errno);
        return false;
    }
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string converted;
    converted.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Drops a CR just before an LF, which the next round copies; a CR elsewhere stays. On a
        // failed open the caller's text is left unchanged.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        converted += raw[i];
    }
    text = TQVString(std::move(converted));
    return true;
}

bool QVSystemTool_Win32::writeFile(const TQVString& name, const TQVString& text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        noteError(errno);
        return false;
    }
    std::string converted;
    // Room for one line end in 16 characters; more of them merely make the string grow.
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // A CR goes before each LF, even if one is there already, so the text should come with
        // plain LF line ends, as readFile delivers it.
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
    // Closing writes out what is still buffered, so the result is tested after it.
    out.close();
    return !out.fail();
}

TQVString QVSystemTool_Win32::getDateText()
{
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900: day 5, month 2 and year 124 give 5/3/2024. No
    // padding zeros are added.
    return TQVString(local.tm_mday) + "/" + TQVString(local.tm_mon + 1) + "/" + TQVString(local.tm_year + 1900);
}

TQVString QVSystemTool_Win32::getTimeText()
{
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return TQVString(local.tm_hour) + ":" + TQVString(local.tm_min) + ":" + TQVString(local.tm_sec);
}

bool QVSystemTool_Win32::deleteFile(const TQVString& name)
{
    if (::unlink(name.c_str()) == 0) {
        QV_LOG(QV_LOG_TRACE, "Successfull deleted file: " << name);
        return true;
    }
    // Must come before the log line, whose getLastErrorText reads the value stored here.
    noteError(errno);
    QV_LOG(QV_LOG_ERROR, "Can't delete file: " << name << " LastError: " << getLastErrorText());
    return false;
}

// Takes over the descriptor and closes it on both ways out. Entries are reached relative to it;
// the name serves the log texts. A failed entry is logged and the rest goes on, and the caller
// notices because the folder, still not empty, cannot be removed.
void QVSystemTool_Win32::deleteContents(int folder, const TQVString& name)
{
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        ::close(folder);
        return;
    }
    // The names are collected first, since what readdir() returns is not defined for entries
    // removed during the listing.
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            entries.push_back(entryName);
    }
    // This descriptor belongs to the listing, which therefore has to stay open until the last
    // entry is done.
    const int handle = ::dirfd(listing);
    for (const std::string& entry : entries) {
        const TQVString full = name + "/" + entry;
        struct stat st {};
        if (::fstatat(handle, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // Opened without following a link that replaced the folder meanwhile.
            const int child = ::openat(handle, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // If the folder cannot be opened, its removal is still tried, which works when it is
            // empty.
            if (child >= 0)
                deleteContents(child, full);
            if (::unlinkat(handle, entry.c_str(), AT_REMOVEDIR) == 0) {
                QV_LOG(QV_LOG_TRACE, "Successfull deleted directory: " << full);
            } else {
                noteError(errno);
                QV_LOG(QV_LOG_ERROR, "Can't delete directory: " << full << " LastError: " << getLastErrorText());
            }
        } else if (::unlinkat(handle, entry.c_str(), 0) == 0) {
            // A link is removed itself; what it points to stays.
            QV_LOG(QV_LOG_TRACE, "Successfull deleted file: " << full);
        } else {
            noteError(errno);
            QV_LOG(QV_LOG_ERROR, "Can't delete file: " << full << " LastError: " << getLastErrorText());
        }
    }
    ::closedir(listing);
}

bool QVSystemTool_Win32::deleteDirectory(const TQVString& name)
{
    if (name.empty()) {
        QV_LOG(QV_LOG_ERROR, "No directory specified!");
        return false;
    }
    // A name without any "/" is refused too: "data" is rejected, "./data" is accepted.
    if (name.find('/') == TQVString::npos || reducesToRoot(name)) {
        QV_LOG(QV_LOG_ERROR, "The specified directory is a root directory!");
        return false;
    }
    const TQVString folder = withoutTrailingSlashes(name);
    // The trailing slashes had to go for O_NOFOLLOW to work. If the name is a link, this open
    // fails and so does rmdir(), leaving both the link and its target in place.
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle >= 0)
        deleteContents(handle, folder);
    // This call decides the result: it succeeds only if deleteContents left nothing behind.
    if (::rmdir(folder.c_str()) == 0) {
        QV_LOG(QV_LOG_TRACE, "Successfull deleted directory: " << name);
        return true;
    }
    noteError(errno);
    QV_LOG(QV_LOG_ERROR, "Can't delete directory: " << name << " LastError: " << getLastErrorText());
    return false;
}

TQVString QVSystemTool_Win32::getLastErrorText()
{
    TQVString text = GetErrorText(GetLastError());
    if (text.size() > MaxErrorTextLength)
        text.truncate(MaxErrorTextLength);
    return text;
}

QVAppVersion QVSystemTool_Win32::getFileVersion(const TQVString& name)
{
    struct stat file {};
    struct stat self {};
    // Only the running program's own version is known. The file is compared by identity, so
    // another path or a link to the program matches as well; other files get an empty-constructed
    // QVAppVersion.
    if (name.empty() || ::stat(name.c_str(), &file) != 0 || ::stat("/proc/self/exe", &self) != 0 ||
        !sameFile(file, self))
        return QVAppVersion();
    QVAppVersion version(name);
    version.setInfo(QVAppVersion::FileVersion, builtFileVersion());
    return version;
}
