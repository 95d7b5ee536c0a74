/*
 * Lets processes that share a runtime folder find each other's windows through files there. Each
 * process holds a file lock for as long as its record lasts, and that lock, not the mere presence
 * of files, shows that it is alive. OwnInstance writes this process's side: acquire comes first,
 * publish then updates the state file, and release removes the record. listOtherInstanceWindows
 * reads the other side: it collects socket names, checks each owner with instanceAlive, which also
 * deletes what ended processes left behind, and adds the state of the living ones.
 */
#include "WinInstances.h"

#include "QVLog.h"
#include "RuntimeFolder.h"
#include "WinError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace instances {

namespace {

const char kWindowPrefix[] = "devodir-wnd-";
const char kInstancePrefix[] = "devodir-instance-";
const char kLockSuffix[] = ".lock";
const char kStateSuffix[] = ".state";

TQVString lockPath(const TQVString& folder, pid_t pid)
{
    return folder + "/" + kInstancePrefix + TQVString(static_cast<long>(pid)) + kLockSuffix;
}

TQVString statePath(const TQVString& folder, pid_t pid)
{
    return folder + "/" + kInstancePrefix + TQVString(static_cast<long>(pid)) + kStateSuffix;
}

// A decimal process id of 1 to 9 digits; 0 when the text is none.
pid_t parsePid(const std::string& text)
{
    // Nine digits keep the value below 1000000000, so neither the sum nor the cast to pid_t can
    // overflow. The text "0" also gives 0, which callers take as no process.
    if (text.empty() || text.size() > 9)
        return 0;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return static_cast<pid_t>(value);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size test must come first: with a shorter text the subtraction would wrap and compare
    // would throw.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Removes every file of an ended process from the folder.
void removeFilesOf(const TQVString& folder, pid_t pid)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // The dot belongs to the tail, so that cleaning up process 23 leaves a socket ending in ".123"
    // alone.
    const std::string windowTail = "." + std::to_string(pid);
    // Names are gathered first and unlinked after the scan, so the folder does not change under
    // readdir. The lock file is left to the caller, which must remove it last.
    std::vector<std::string> doomed;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (startsWith(name, kWindowPrefix) && endsWith(name, windowTail.c_str())
            && parsePid(name.substr(name.rfind('.') + 1)) == pid)
            doomed.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : doomed) {
        const TQVString path = folder + "/" + name;
        if (::unlink(path.c_str()) == 0)
            QV_LOG(QV_LOG_DEBUG, "Removed the stale window socket " << path);
    }
    ::unlink(statePath(folder, pid).c_str());
}

struct OwnRecord {
    std::mutex lock;
    TQVString folder;
    // The open descriptor is what holds the lock, so it stays open as long as the record lasts; -1
    // means there is no record.
    int lockFd = -1;
    // What the state file holds.
    uint64_t activatedAt = 0;
    bool iconic = false;
};

OwnRecord& own()
{
    static OwnRecord* record = new OwnRecord; // lives until the process ends
    return *record;
}

// Writes a temporary file and renames it over the state file, so a reader sees either the old text
// or the new one, never half of it. Callers hold the record's lock, as every call in this process
// uses the same temporary name.
bool writeStateFile(const TQVString& folder, uint64_t activatedAt, bool iconic)
{
    const pid_t self = ::getpid();
    const TQVString path = statePath(folder, self);
    const TQVString temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The longest text is 40 characters, with a stamp of 20 digits, so it is never cut.
    char text[64];
    const int length = std::snprintf(text, sizeof(text), "activated %llu\niconic %d\n",
                                     static_cast<unsigned long long>(activatedAt), iconic ? 1 : 0);
    const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// Nanoseconds since boot, time asleep included. Setting the wall clock does not move it, so stamps
// from different processes can be compared. 3 s and 5 ns give 3000000005.
uint64_t bootTimeNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

bool isValidClassName(const TQVString& className)
{
    if (className.empty() || className.size() > 255)
        return false;
    // Read as unsigned, since with a signed char the bytes of UTF-8 letters would be negative and
    // fail the test against 0x20.
    for (unsigned char c : className) {
        if (c < 0x20 || c == 0x7F || c == '/')
            return false;
    }
    return true;
}

// Empty when the path is too long. With the 108 bytes Linux gives sun_path, 103 characters is the
// longest accepted: 103 + 4 = 107 leaves one byte for the ending null.
TQVString socketPath(const TQVString& folder, const TQVString& className, pid_t processId)
{
    const TQVString path = folder + "/" + kWindowPrefix + className + "." + TQVString(static_cast<long>(processId));
    // Room for the temporary name the socket is bound under first.
    if (path.size() + 4 >= sizeof(sockaddr_un::sun_path))
        return TQVString();
    return path;
}

bool instanceAlive(const TQVString& folder, pid_t processId)
{
    // Answered before any file is looked at: until acquire has put the lock file in place, the
    // branch for a missing file would delete this process's own files.
    if (processId == ::getpid())
        return true;
    const TQVString path = lockPath(folder, processId);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A window socket is made only after its instance holds the lock, so
        // without a lock file nothing answers there.
        removeFilesOf(folder, processId);
        return false;
    }
    // LOCK_NB makes this a question rather than a wait: a refusal means the owner still holds its
    // lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    // Nobody holds it: the process has ended. Remove its files, the lock
    // file last and only while the path still names the file locked here (a
    // new process of the same id may have put its own there meanwhile).
    removeFilesOf(folder, processId);
    struct stat held{};
    struct stat named{};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino
        && held.st_dev == named.st_dev)
        ::unlink(path.c_str());
    ::close(fd);
    return false;
}

// A missing, empty or malformed file is no error: the outputs then stay at 0 and false.
void readInstanceState(const TQVString& folder, pid_t processId, uint64_t& activatedAt, bool& iconic)
{
    activatedAt = 0;
    iconic = false;
    const int fd = ::open(statePath(folder, processId).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (got <= 0)
        return;
    text[got] = '\0';
    unsigned long long stamp = 0;
    int flag = 0;
    // Both fields must parse before either is used; "activated 500", then "iconic 1" on the next
    // line, gives 500 and true.
    if (std::sscanf(text, "activated %llu\niconic %d", &stamp, &flag) == 2) {
        activatedAt = stamp;
        iconic = flag != 0;
    }
}

std::vector<PublishedWindow> listOtherInstanceWindows()
{
    std::vector<PublishedWindow> windows;
    const TQVString folder = GetRuntimeFolder();
    if (folder.empty())
        return windows;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        SetLastErrorFromErrno();
        return windows;
    }
    const pid_t self = ::getpid();
    // Owners of lock files are checked even if they have no window, so the leftovers of an ended
    // process without sockets go too.
    std::set<pid_t> lockOwners;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (startsWith(name, kWindowPrefix)) {
            // The last dot splits the name, as a class name may hold dots itself:
            // "devodir-wnd-a.b.42" is class "a.b" of process 42. A dot right after the prefix
            // means an empty class and is skipped.
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos || dot <= std::strlen(kWindowPrefix))
                continue;
            const pid_t pid = parsePid(name.substr(dot + 1));
            if (pid <= 0 || pid == self)
                continue;
            PublishedWindow window;
            window.className = name.substr(std::strlen(kWindowPrefix), dot - std::strlen(kWindowPrefix));
            window.processId = pid;
            window.socketPath = folder + "/" + name;
            windows.push_back(window);
        } else if (startsWith(name, kInstancePrefix) && endsWith(name, kLockSuffix)) {
            const std::string digits = name.substr(std::strlen(kInstancePrefix),
                                                   name.size() - std::strlen(kInstancePrefix) - std::strlen(kLockSuffix));
            const pid_t pid = parsePid(digits);
            if (pid > 0 && pid != self)
                lockOwners.insert(pid);
        }
    }
    ::closedir(dir);

    std::map<pid_t, bool> alive;
    for (const PublishedWindow& window : windows)
        lockOwners.insert(window.processId);
    // Runs after the folder is closed, since instanceAlive may delete files in it. The set makes a
    // process with several windows get one check, and one answer for all of them.
    for (pid_t pid : lockOwners)
        alive[pid] = instanceAlive(folder, pid);

    std::vector<PublishedWindow> living;
    for (PublishedWindow& window : windows) {
        if (!alive[window.processId])
            continue;
        readInstanceState(folder, window.processId, window.activatedAt, window.iconic);
        living.push_back(std::move(window));
    }
    return living;
}

bool OwnInstance::acquire(const TQVString& folder, uint64_t activatedAt, bool iconic)
{
    OwnRecord& record = own();
    std::lock_guard<std::mutex> guard(record.lock);
    // A repeated acquire succeeds but changes nothing, even if given another folder or state.
    if (record.lockFd >= 0)
        return true;
    const pid_t self = ::getpid();
    const TQVString path = lockPath(folder, self);
    const TQVString temporary = path + ".tmp";
    // The lock is taken under a temporary name and then renamed into place,
    // so that no other instance ever sees the file unlocked and removes it.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The order matters: lock, state, then rename. The lock belongs to the open file, not to its
    // name, so it survives the rename, and the temporary name does not end in ".lock", so scans
    // pass over it.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeStateFile(folder, activatedAt, iconic)
        || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved at once, because the cleanup calls below may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        ::unlink(statePath(folder, self).c_str());
        QV_LOG(QV_LOG_ERROR, "Instance record not made in " << folder << ": " << GetErrorText(static_cast<uint32_t>(error)));
        SetLastErrorFromErrno(error);
        return false;
    }
    record.lockFd = fd;
    record.folder = folder;
    record.activatedAt = activatedAt;
    record.iconic = iconic;
    return true;
}

void OwnInstance::release()
{
    OwnRecord& record = own();
    std::lock_guard<std::mutex> guard(record.lock);
    if (record.lockFd < 0)
        return;
    // Both files go while the lock is still held, so no other instance finds this lock file
    // unlocked.
    const pid_t self = ::getpid();
    ::unlink(statePath(record.folder, self).c_str());
    ::unlink(lockPath(record.folder, self).c_str());
    ::close(record.lockFd);
    record.lockFd = -1;
    record.folder.clear();
}

void OwnInstance::publish(uint64_t activatedAt, bool iconic)
{
    OwnRecord& record = own();
    std::lock_guard<std::mutex> guard(record.lock);
    // Does nothing before acquire or after release, and skips the file write when neither value
    // has changed.
    if (record.lockFd < 0 || (record.activatedAt == activatedAt && record.iconic == iconic))
        return;
    record.activatedAt = activatedAt;
    record.iconic = iconic;
    if (!writeStateFile(record.folder, activatedAt, iconic))
        QV_LOG(QV_LOG_WARN, "Instance state not written in " << record.folder << ": " << GetErrorText(static_cast<uint32_t>(errno)));
}

// Empty while no record is held.
TQVString OwnInstance::folder()
{
    OwnRecord& record = own();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.folder;
}

} // namespace instances
