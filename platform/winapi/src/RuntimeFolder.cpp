#include "RuntimeFolder.h"

#include "QVLog.h"
#include "WinError.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TQVString refuse(const TQVString& folder, int error)
{
    SetLastErrorFromErrno(error);
    QV_LOG(QV_LOG_ERROR, "Runtime folder refused: " << folder << " (" << GetErrorText(static_cast<uint32_t>(error)) << ")");
    SetLastErrorFromErrno(error);
    return TQVString();
}

} // namespace

TQVString GetRuntimeFolder()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    TQVString folder;
    if (xdg != nullptr && xdg[0] == '/') {
        folder = xdg;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    } else {
        folder = TQVString("/tmp/devodir-") + TQVString(static_cast<unsigned int>(getuid()));
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse(folder, errno);
    }
    struct stat info{};
    if (lstat(folder.c_str(), &info) != 0)
        return refuse(folder, errno);
    if (S_ISLNK(info.st_mode))
        return refuse(folder, ELOOP);
    if (!S_ISDIR(info.st_mode))
        return refuse(folder, ENOTDIR);
    if (info.st_uid != getuid())
        return refuse(folder, EPERM);
    return folder;
}
