/*
 * Asks the system for the program's path and current folder; on failure both functions turn errno
 * into the last error and return an empty string.
 */
#include "ProgramInfo.h"

#include "WinError.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

TQVString GetModuleFileNameA()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length < 0) {
        SetLastErrorFromErrno();
        return TQVString();
    }
    return TQVString(buffer.data(), static_cast<size_t>(length));
}

TQVString GetCurrentDirectoryA()
{
    std::vector<char> buffer(PATH_MAX + 1);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) {
        SetLastErrorFromErrno();
        return TQVString();
    }
    return TQVString(buffer.data());
}
