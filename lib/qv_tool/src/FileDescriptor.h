#pragma once
// An open file descriptor that closes when it goes out of scope.

#include <cerrno>
#include <unistd.h>

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    // Keeps errno: the failure that ended a scope stays readable after it.
    ~FileDescriptor()
    {
        const int saved = errno;
        reset();
        errno = saved;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; false with errno set when the close reported an error
    // (on some file systems the last write's failure shows only there).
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
