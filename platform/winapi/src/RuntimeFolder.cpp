/*
 * Picks the folder where instances meet: the one from the environment if it passes the checks in
 * unusable(), else a per-user one under /tmp, which is created on demand and put through the same
 * checks. RuntimeFolderRefusal repeats the checks on the environment's folder to put the reason
 * into words, so an error code added to unusable() wants a text there as well.
 */
#include "RuntimeFolder.h"

#include "QVLog.h"
#include "WinError.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TQVString refuse(const TQVString& folder, int error)
{
    SetLastErrorFromErrno(error);
    QV_LOG(QV_LOG_ERROR, "Runtime folder refused: " << folder << " (" << GetErrorText(static_cast<uint32_t>(error)) << ")");
    // Set a second time because writing the log line may have changed the last error.
    SetLastErrorFromErrno(error);
    return TQVString();
}

TQVString fallbackFolder()
{
    return TQVString("/tmp/devodir-") + TQVString(static_cast<unsigned int>(getuid()));
}

// $XDG_RUNTIME_DIR without its trailing "/"; empty when not set or not an
// absolute path.
TQVString xdgFolder()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg == nullptr || xdg[0] != '/')
        return TQVString();
    TQVString folder = xdg;
    // Stops at one character, so "/" stays "/" while "/run/user/1000//" becomes "/run/user/1000".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The system's error code when the folder cannot serve as this user's
// runtime folder, 0 when it can.
int unusable(const TQVString& folder)
{
    struct stat info {};
    // lstat looks at the link itself; stat would follow it, and the ELOOP case below could never
    // be reached.
    if (lstat(folder.c_str(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode))
        return ELOOP;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if (info.st_uid != getuid())
        return EPERM;
    // With a sun_path of 108 bytes and 44 kept free, a path of 64 characters passes and one of 65
    // does not.
    if (folder.size() + RuntimeFolderNameRoom > sizeof(sockaddr_un::sun_path))
        return ENAMETOOLONG;
    return 0;
}

} // namespace

TQVString GetRuntimeFolder()
{
    const TQVString xdg = xdgFolder();
    if (!xdg.empty() && unusable(xdg) == 0)
        return xdg;
    const TQVString folder = fallbackFolder();
    // EEXIST is the normal case after the first start; what the existing entry is and who owns it
    // is checked next.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(folder, errno);
    if (const int error = unusable(folder))
        return refuse(folder, error);
    return folder;
}

TQVString RuntimeFolderRefusal()
{
    const TQVString xdg = xdgFolder();
    if (xdg.empty())
        return TQVString();
    const int error = unusable(xdg);
    TQVString why;
    switch (error) {
    case 0:
        return TQVString();
    case ENOENT:
        why = "does not exist";
        break;
    case ELOOP:
        why = "is a symbolic link";
        break;
    case ENOTDIR:
        why = "is no folder";
        break;
    case EPERM:
        why = "belongs to another user";
        break;
    case ENAMETOOLONG:
        why = "is too long for the windows' sockets (" + TQVString(std::to_string(xdg.size())) + " characters, at most " +
              TQVString(std::to_string(sizeof(sockaddr_un::sun_path) - RuntimeFolderNameRoom)) + ")";
        break;
    default:
        why = "cannot be used (" + TQVString(std::strerror(error)) + ")";
        break;
    }
    return "XDG_RUNTIME_DIR " + xdg + " " + why + "; instances meet in " + fallbackFolder() + " instead";
}
