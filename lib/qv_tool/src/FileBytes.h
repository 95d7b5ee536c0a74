#pragma once
// Whole reads and writes on an open file descriptor, retried after signals
// and short transfers.

#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>

// Appends everything from the descriptor's position to its end to `bytes`;
// false (errno set) on a read error.
inline bool ReadAllBytes(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// Writes all `size` bytes; false (errno set) on a write error.
inline bool WriteAllBytes(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
