#include "OpenRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenRegularFile(const std::string& path, bool noFollow)
{
    // O_NONBLOCK: a pipe without a writer would hold the open until one came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Regular files ignore the flag; cleared all the same, so the reads
    // behave as every reader of the program expects.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string OpenFailureText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case ENOENT:
        return "Datei nicht vorhanden";
    case EINVAL:
        return "keine reguläre Datei";
    case ELOOP:
        return "symbolischer Verweis nicht erlaubt";
    case EISDIR:
        return "ist ein Verzeichnis";
    case EMFILE:
    case ENFILE:
        return "zu viele offene Dateien";
    case EIO:
        return "Ein-/Ausgabefehler";
    default:
        break;
    }
    return std::strerror(error);
}
