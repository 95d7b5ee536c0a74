#include "ProfileFile.h"

#include "Cp1252.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string errorText(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which may not be in the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? text : "unknown error";
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; false with errno set when the close reported an error.
    bool reset()
    {
        if (m_fd < 0)
            return true;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it was put in place.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void release() { m_path.clear(); }

private:
    std::string m_path;
};

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a write must replace: a symbolic link is followed so the link stays.
std::string writeTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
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

} // namespace

std::mutex& ProfileFileLock()
{
    static std::mutex lock;
    return lock;
}

ProfileRead ReadProfileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT || errno == ENOTDIR ? ProfileRead::Missing : ProfileRead::Unreadable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ProfileRead::Unreadable;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return ProfileRead::Unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return ProfileRead::Ok;
}

std::string ProfileBytesToText(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return Cp1252ToUtf8(bytes, true);
}

ProfileRead ReadProfileText(const std::string& path, std::string& text)
{
    text.clear();
    std::string bytes;
    const ProfileRead result = ReadProfileBytes(path, bytes);
    if (result == ProfileRead::Ok)
        text = ProfileBytesToText(bytes);
    return result;
}

bool WriteProfileText(const std::string& path, const std::string& text, ProfileEncoding encoding,
                      std::string& error)
{
    const std::string target = writeTarget(path);
    const std::string bytes = encoding == ProfileEncoding::Windows1252 ? Utf8ToCp1252(text) : text;
    const std::string folder = folderOf(target);
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) {
        error = path + ": " + errorText(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        return false;
    }

    // A new name of our own in the same folder, created exclusively; the mode
    // 0666 lets the umask decide for a new file.
    std::string tempPath;
    int fdValue = -1;
    for (int attempt = 0; attempt < 100 && fdValue < 0; ++attempt) {
        tempPath = folder + "/." + name + "." + randomSuffix() + ".tmp";
        fdValue = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fdValue < 0 && errno != EEXIST)
            break;
    }
    if (fdValue < 0) {
        error = path + ": " + errorText(errno);
        return false;
    }
    FileDescriptor fd(fdValue);
    TemporaryFile temp(tempPath);

    if (hadFile) {
        // Best effort: only root may hand the file to another owner, and a
        // file we could not give the old mode keeps the umask's.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // keep our own owner
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
            // keep the new file's mode
        }
    }
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.reset()) {
        error = path + ": " + errorText(errno);
        return false;
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        error = path + ": " + errorText(errno);
        return false;
    }
    temp.release();

    // Make the new name itself durable; a failure here loses nothing already written.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
    return true;
}
