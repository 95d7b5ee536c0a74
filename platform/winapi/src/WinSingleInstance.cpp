/*
 * Represents a named mutex by a shared flock that each holder keeps on one file. create() locks a
 * second file, the guard, probes the first for other holders, takes its own share and lets the
 * guard go; exists() does the same without taking a share. Only the lock counts, not the file: the
 * files are created on demand and stay behind. Closing the descriptor, in the destructor or when
 * the process ends, gives the share back.
 */
#include "WinSingleInstance.h"

#include "QVLog.h"
#include "RuntimeFolder.h"
#include "WinError.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The name becomes part of a file name unescaped, so "/" would point into another folder. The
// limit of 200 bytes leaves room for the prefix and ".guard" within the usual 255.
bool validName(const TQVString& name)
{
    if (name.empty() || name.size() > 200)
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/')
            return false;
    }
    return true;
}

TQVString mutexPath(const TQVString& folder, const TQVString& name)
{
    return folder + "/devodir-mutex-" + name;
}

int openFile(const TQVString& path)
{
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would keep the mutex
    // alive after this process has ended.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int flockRetrying(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Whether somebody holds a share of the mutex file; -1 on an error.
int probeHeld(const TQVString& path)
{
    const int fd = openFile(path);
    if (fd < 0)
        return -1;
    int held;
    // An exclusive lock is granted only when nobody has a share, so EWOULDBLOCK means held. Such a
    // probe briefly blocks others itself, which is why callers take the guard file's lock around
    // it.
    if (flockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        held = 0;
    else
        held = errno == EWOULDBLOCK ? 1 : -1;
    ::close(fd); // also gives the probe's lock back
    return held;
}

TQVString folderFor(const TQVString& name)
{
    if (!validName(name)) {
        QV_LOG(QV_LOG_ERROR, "Mutex name refused: \"" << name << "\"");
        SetLastErrorFromErrno(EINVAL);
        return TQVString();
    }
    return GetRuntimeFolder();
}

} // namespace

std::unique_ptr<NamedInstanceMutex> NamedInstanceMutex::create(const TQVString& name)
{
    const TQVString folder = folderFor(name);
    if (folder.empty())
        return nullptr;
    const TQVString path = mutexPath(folder, name);

    // Probing and taking a share are one step for the other starters: two
    // processes starting together must not both see the mutex free.
    const int guard = openFile(path + ".guard");
    const int fd = openFile(path);
    if (guard < 0 || fd < 0 || flockRetrying(guard, LOCK_EX) != 0) {
        const int error = errno;
        if (guard >= 0)
            ::close(guard);
        if (fd >= 0)
            ::close(fd);
        QV_LOG(QV_LOG_ERROR, "Mutex " << name << " not made: " << GetErrorText(static_cast<uint32_t>(error)));
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    // Our own fd is open but not locked yet. With the share taken first, the probe, which opens
    // the file separately, would run into it and report the mutex as held each time.
    const int held = probeHeld(path);
    const int error = errno;
    const bool shared = held >= 0 && flockRetrying(fd, LOCK_SH) == 0;
    ::close(guard);
    if (!shared) {
        ::close(fd);
        QV_LOG(QV_LOG_ERROR, "Mutex " << name << " not taken: " << GetErrorText(static_cast<uint32_t>(error)));
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    std::unique_ptr<NamedInstanceMutex> mutex(new NamedInstanceMutex);
    mutex->m_fd = fd;
    // The first starter probes 0 and gets false; a second one, started while the first runs,
    // probes 1 and gets true with EEXIST.
    mutex->m_existedBefore = held == 1;
    SetLastError(mutex->m_existedBefore ? EEXIST : 0);
    return mutex;
}

bool NamedInstanceMutex::exists(const TQVString& name)
{
    const TQVString folder = folderFor(name);
    if (folder.empty())
        return false;
    const TQVString path = mutexPath(folder, name);
    const int guard = openFile(path + ".guard");
    if (guard >= 0)
        flockRetrying(guard, LOCK_EX);
    // A probe that fails (-1) counts as not held.
    const bool held = probeHeld(path) == 1;
    if (guard >= 0)
        ::close(guard);
    return held;
}

NamedInstanceMutex::~NamedInstanceMutex()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
