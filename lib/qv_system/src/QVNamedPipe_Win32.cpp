/*
 * Carries one message per connection over Unix-domain stream sockets. A server calls create() to
 * bind and listen, and each read() then accepts one client and collects its bytes until that
 * client closes. A client needs no create(): call() connects, sends the whole message and closes,
 * and this close is what completes the server's read(). Both roles share m_handle, and m_listening
 * tells them apart. Failures set the last error and throw QVSystemException.
 */
#include "QVNamedPipe_Win32.h"

#include "QVException.h"
#include "QVLastError.h"
#include "RuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const size_t BlockSize = 4096;

// A folder that is ours alone: made 0700 when missing, refused when it is a
// link, not a folder or another user's.
bool ensurePrivateFolder(const std::string& folder)
{
    // mkdir() makes only the last folder of the path, so the one above it must exist already.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat() looks at a link itself, where stat() would follow it and judge the folder behind it.
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EACCES;
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

bool fillAddress(const TQVString& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null: with the 108 bytes sun_path has on Linux, 107
    // characters fit and 108 are refused.
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects a new socket to path; the descriptor or -1 with errno set.
int connectTo(const TQVString& path)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return -1;
    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    int rc = 0;
    do {
        rc = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close() may change errno, so the reason of the failed connect is kept across it.
        const int error = errno;
        ::close(handle);
        errno = error;
        return -1;
    }
    return handle;
}

// Takes the error as a value, so a caller can save errno before a close() and pass it on here.
[[noreturn]] void raise(int error, const char* reason, const TQVString& path, const char* file, int line)
{
    SetLastError(static_cast<uint32_t>(error));
    errno = error;
    throw QVSystemException(reason, path, file, line);
}

} // namespace

QVNamedPipe_Win32::QVNamedPipe_Win32(const TQVString& host, const TQVString& pipeName)
    : BQVNamedPipe(host, pipeName)
{
    m_local = host.empty() || host == "localhost" || host == "127.0.0.1";
    // The name becomes one file name in the pipe folder: a slash, "." or ".." would lead
    // elsewhere, and a null byte would cut the path short in the system calls. A bad name does not
    // fail the constructor; create() and openClient() refuse it through m_usable.
    const bool nameUsable = !pipeName.empty() && pipeName.find('/') == std::string::npos && pipeName != "." &&
                            pipeName != ".." && pipeName.find('\0') == std::string::npos;
    if (!m_local) {
        m_path = "//" + host + "/pipe/" + pipeName;
        return;
    }
    const TQVString runtime = GetRuntimeFolder();
    m_path = (runtime.empty() ? TQVString("<no runtime folder>") : runtime) + "/pipe/" + pipeName;
    m_usable = nameUsable && !runtime.empty();
}

QVNamedPipe_Win32::~QVNamedPipe_Win32()
{
    closeHandle();
}

void QVNamedPipe_Win32::closeHandle()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    if (m_listening) {
        struct stat st {};
        // Device and inode show whether the path still names the file this object bound; a file
        // that another server has since put there stays.
        if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_boundDevice && st.st_ino == m_boundInode)
            ::unlink(m_path.c_str());
        m_listening = false;
    }
}

void QVNamedPipe_Win32::create()
{
    if (m_listening)
        return;
    if (!m_local)
        raise(EHOSTUNREACH, "Failed to create named pipe", m_path, __FILE__, __LINE__);
    const TQVString folder = m_path.substr(0, m_path.rfind('/'));
    sockaddr_un address;
    if (!m_usable)
        raise(EINVAL, "Failed to create named pipe", m_path, __FILE__, __LINE__);
    if (!ensurePrivateFolder(folder) || !fillAddress(m_path, address))
        raise(errno, "Failed to create named pipe", m_path, __FILE__, __LINE__);

    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        raise(errno, "Failed to create named pipe", m_path, __FILE__, __LINE__);
    int rc = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (rc != 0 && errno == EADDRINUSE) {
        // A socket file nobody listens on is left over from an ended server.
        struct stat st {};
        // The probe tells a live server from a leftover file. If it connects, the name is refused
        // as in use; only a refused connection to a socket file of this user lets the file be
        // removed and the bind tried once more.
        const int probe = connectTo(m_path);
        if (probe >= 0) {
            ::close(probe);
            // Set again because the probe and its close() may have changed errno, which is read
            // below.
            errno = EADDRINUSE;
        } else if (errno == ECONNREFUSED && ::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                   st.st_uid == ::geteuid()) {
            ::unlink(m_path.c_str());
            rc = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        } else {
            errno = EADDRINUSE;
        }
    }
    if (rc != 0 || ::listen(handle, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(handle);
        raise(error, "Failed to create named pipe", m_path, __FILE__, __LINE__);
    }
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0) {
        m_boundDevice = st.st_dev;
        m_boundInode = st.st_ino;
    }
    // Drops a handle openClient() may have left. It must come before m_listening is set, or it
    // would unlink the socket file just bound.
    closeHandle();
    m_handle = handle;
    m_listening = true;
}

void QVNamedPipe_Win32::openClient()
{
    if (!m_local)
        raise(EHOSTUNREACH, "Failed to create Handle to pipe", m_path, __FILE__, __LINE__);
    if (!m_usable)
        raise(EINVAL, "Failed to create Handle to pipe", m_path, __FILE__, __LINE__);
    const int handle = connectTo(m_path);
    if (handle < 0)
        raise(errno, "Failed to create Handle to pipe", m_path, __FILE__, __LINE__);
    m_handle = handle;
}

std::stringstream* QVNamedPipe_Win32::read()
{
    // Without create() this ends in an exception either way: openClient()'s when no server
    // answers, otherwise the one below.
    if (m_handle < 0)
        openClient();
    if (!m_listening) {
        // A client end cannot wait for clients.
        closeHandle();
        raise(EINVAL, "Failed to open named pipe", m_path, __FILE__, __LINE__);
    }
    // The caller owns the returned stream; until release() the unique_ptr frees it when raise()
    // leaves early.
    auto stream = std::make_unique<std::stringstream>(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    int connection = -1;
    do {
        connection = ::accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC);
    } while (connection < 0 && errno == EINTR);
    if (connection < 0)
        raise(errno, "Failed to open named pipe", m_path, __FILE__, __LINE__);

    char block[BlockSize];
    for (;;) {
        const ssize_t count = ::read(connection, block, sizeof(block));
        if (count > 0) {
            stream->write(block, count);
            continue;
        }
        // Zero means the client has closed, so the message is complete. A client that sends
        // nothing gives an empty stream, not an error.
        if (count == 0)
            break;
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(connection);
        raise(error, "Failed to read from pipe", m_path, __FILE__, __LINE__);
    }
    ::close(connection);
    return stream.release();
}

void QVNamedPipe_Win32::call(const std::stringstream& message)
{
    if (m_handle < 0)
        openClient();
    const std::string text = message.str();
    size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        // MSG_NOSIGNAL turns a vanished reader into EPIPE instead of a SIGPIPE, which by default
        // ends the process. send() may take only a part, so the loop goes on from written.
        const ssize_t count = ::send(m_handle, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (count >= 0) {
            written += static_cast<size_t>(count);
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    // Each call is one connection carrying one message.
    closeHandle();
    if (error != 0)
        raise(error, "Failed to call pipe", m_path, __FILE__, __LINE__);
}
