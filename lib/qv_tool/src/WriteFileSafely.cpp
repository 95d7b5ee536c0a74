#include "WriteFileSafely.h"

#include "FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The part of the name a temporary file carries, short enough that the
// temporary's name stays within the file system's limit.
constexpr size_t TemporaryNameKept = 200;

// The system's text of an error code in English, whatever the locale: the
// callers' messages ("<path>: Permission denied") are the program's own.
std::string systemErrorText(int code)
{
    const char* text = strerrordesc_np(code);
    return text != nullptr ? text : "Unknown error " + std::to_string(code);
}

// Removes the temporary file unless it was put in place.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        const int saved = errno;
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        errno = saved;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void release() { m_path.clear(); }

private:
    std::string m_path;
};

std::string randomSuffix()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string suffix;
    uint64_t value = generator();
    for (int i = 0; i < 10; ++i) {
        suffix += digits[value & 31u];
        value >>= 5;
    }
    return suffix;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file of our own beside `path`, created exclusively and never through
// a link; -1 with errno set when none can be made.
int createTemporaryBeside(const std::string& path, mode_t mode, std::string& temporary)
{
    const std::string stem = folderOf(path) + "/." + nameOf(path).substr(0, TemporaryNameKept) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + randomSuffix() + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// What puts the bytes into the file (see SetFileWriteCall).
std::atomic<FileWriteCall> fileWriteCall{&::write};

} // namespace

FileWriteCall SetFileWriteCall(FileWriteCall call)
{
    return fileWriteCall.exchange(call != nullptr ? call : &::write);
}

bool WriteAllBytes(int fd, std::string_view bytes)
{
    const FileWriteCall write = fileWriteCall.load();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string WriteFailureText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "kein Speicherplatz auf dem Datenträger";
    case EFBIG:
        return "die Datei ist zu groß für den Datenträger";
    case EROFS:
        return "der Datenträger ist schreibgeschützt";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case ENOENT:
    case ENOTDIR:
        return "Ordner nicht vorhanden";
    case EIO:
        return "Ein-/Ausgabefehler";
    default:
        break;
    }
    return std::strerror(error);
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & S_IWUSR) == 0;
}

FileWriteEnd WriteFileSafely(const std::string& path, std::string_view bytes, mode_t mode, std::string& error)
{
    auto fail = [&](int code, FileWriteEnd end) {
        error = path + ": " + systemErrorText(code);
        errno = code;
        return end;
    };

    struct stat old {};
    bool replacing = false;
    if (::lstat(path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return fail(EISDIR, FileWriteEnd::NotCreated);
        if (S_ISREG(old.st_mode)) {
            if (IsReadOnlyFile(path))
                return fail(EACCES, FileWriteEnd::NotCreated);
            replacing = true;
        } else if (!S_ISLNK(old.st_mode)) {
            return fail(EINVAL, FileWriteEnd::NotCreated);
        }
    }

    // The temporary is made with the mode it ends with: one that replaces a
    // file of the user alone is never readable by others, not even between
    // its creation and a change of its mode.
    const mode_t finalMode = replacing ? old.st_mode & mode & 0777 : mode;
    std::string temporaryPath;
    FileDescriptor fd(createTemporaryBeside(path, finalMode, temporaryPath));
    if (!fd.valid())
        return fail(errno, FileWriteEnd::NotCreated);
    TemporaryFile temporary(temporaryPath);

    if (replacing) {
        // Best effort: only the administrator may hand the file to another
        // owner; a file that cannot get the old mode keeps the one it was
        // made with.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // keep our own owner
        }
        // The umask may have taken bits the old file had; they only widen
        // the mode back to the old file's.
        struct stat made {};
        if (::fstat(fd.get(), &made) == 0 && (made.st_mode & 0777) != finalMode
            && ::fchmod(fd.get(), finalMode) != 0) {
            // keep the new file's mode
        }
    }
    if (!WriteAllBytes(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.reset())
        return fail(errno, FileWriteEnd::NotWritten);
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
        return fail(errno, FileWriteEnd::NotWritten);
    temporary.release();

    // Make the new name itself durable; a failure here loses nothing already written.
    FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return FileWriteEnd::Written;
}
