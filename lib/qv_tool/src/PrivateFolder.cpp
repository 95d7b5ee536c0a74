/*
 * Creates folders and files by letting the system call itself decide whether the name is free,
 * instead of looking first. Both functions write the error text only on failure.
 */
#include "PrivateFolder.h"

#include "FileDescriptor.h"
#include "WriteFileSafely.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakePrivateFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "Cannot create the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    // An existing name passed the mkdir above, so what stands there is examined here; lstat
    // reports a link itself, not its destination.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid()) {
        error = "The folder " + folder + " is refused: it is no folder of this user";
        return false;
    }
    return true;
}

bool MakePrivateFile(const std::string& path, std::string_view bytes, mode_t mode, std::string& error)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) {
        error = "Cannot create the file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The file is ours alone: what a failed write left of it goes again.
    if (!WriteAllBytes(fd.get(), bytes) || !fd.reset()) {
        // The text is built before unlink, which may overwrite errno.
        error = "Cannot write the file " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}
