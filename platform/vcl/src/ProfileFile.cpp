/*
 * Turns the bytes of a profile file into UTF-8 text and writes such text back. Reading drops a
 * byte-order mark and converts the encoding. Writing resolves a symbolic link, encodes the text,
 * chooses the mode for a new file and leaves the replacement to WriteFileSafely. None of these
 * functions takes ProfileFileLock itself, so a caller that reads, changes and writes back has to
 * hold it over the whole cycle.
 */
#include "ProfileFile.h"

#include "Cp1252.h"
#include "FileDescriptor.h"
#include "WriteFileSafely.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a write must replace: a symbolic link is followed so the link stays.
std::string writeTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        // realpath follows a chain of links to its end, so the file itself is the target and not a
        // link in between.
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

const char* const SecretHoldingFiles[] = {"zuvor.ini", "OndrelCfg.ini", "registry.ini"};

bool sameNameIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // tolower is defined only for unsigned char values and EOF; a UTF-8 byte in a signed char
        // would be negative without the cast.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

bool HoldsSecrets(const std::string& path)
{
    // Only the last path component counts: "/data/Zuvor.INI" is tested as "Zuvor.INI" and matches
    // "zuvor.ini". A path without a slash is tested whole.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* secret : SecretHoldingFiles) {
        if (sameNameIgnoringCase(name, secret))
            return true;
    }
    return false;
}

std::mutex& ProfileFileLock()
{
    // Built on the first call, so the lock is ready even for code that runs during static
    // initialisation.
    static std::mutex lock;
    return lock;
}

ProfileRead ReadProfileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // ENOTDIR, where a path component is not a folder, counts as missing like ENOENT. Other
    // failures, such as denied permission, must stay distinct so that a writer does not take the
    // file for an empty profile.
    if (!fd.valid())
        return errno == ENOENT || errno == ENOTDIR ? ProfileRead::Missing : ProfileRead::Unreadable;
    struct stat st {};
    // A folder can be opened for reading too, so the type is checked, and on the descriptor, which
    // is sure to be the file just opened.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ProfileRead::Unreadable;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // What was read before the error is dropped, so a truncated file cannot pass for a
            // whole one.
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
    // A new file gets what the umask allows, one that can hold a secret is
    // the user's alone; one that is replaced keeps its mode, and one the user
    // may not write (made read-only by an administrator, say) is refused
    // untouched.
    struct stat existing {};
    const bool isNew = ::stat(target.c_str(), &existing) != 0;
    const mode_t mode = isNew && HoldsSecrets(path) ? S_IRUSR | S_IWUSR : 0666;
    if (WriteFileSafely(target, bytes, mode, error) == FileWriteEnd::Written)
        return true;
    // The message names the file as the caller did.
    if (target != path && error.compare(0, target.size(), target) == 0)
        error = path + error.substr(target.size());
    return false;
}
