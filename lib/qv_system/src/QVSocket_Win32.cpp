/*
 * Wraps one IPv4 TCP descriptor from its creation or acceptance, through connecting, sending and
 * receiving, to an abortive close. The descriptor is blocking while connect() runs and
 * non-blocking afterwards, so send() and receive() loop on the system call and use waitFor() to
 * pause when it would block. m_handle is -1 when no descriptor is held, and m_deferredError
 * carries a receive failure over to the next receive() call.
 */
#include "QVSocket_Win32.h"

#include "OutputDebugString.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "QVSocketStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

const int32_t ReceiveWaitMs = 100;
const int32_t SendWaitMs = 100;
const int32_t ScratchSize = 32768;
const int32_t ScratchStreamSize = 8388608;

bool isWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

void makeNonBlocking(int handle)
{
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(handle, F_SETFL, flags | O_NONBLOCK);
}

// The receive failure of an orderly close by the peer.
const int PeerClosed = -1;

// Receive failures: a reset and an abort read alike there.
[[noreturn]] void throwReceiveFailure(int error)
{
    if (error == PeerClosed)
        throw QVNetworkException("Socket Closed.", __FILE__, __LINE__);
    SetLastError(static_cast<uint32_t>(error));
    if (error == ECONNABORTED || error == EPIPE)
        throw QVNetworkException("Connection Reset!", __FILE__, __LINE__);
    throw QVNetworkException(QVSocket_Win32::sendErrorReason(error), __FILE__, __LINE__);
}

} // namespace

// A failed socket call does not throw here: the handle stays -1 and a later connect() fails.
QVSocket_Win32::QVSocket_Win32(const TQVString& host, int32_t port) : BQVSocket(host, port)
{
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0) {
        SetLastError(static_cast<uint32_t>(errno));
        m_handle = -1;
        QV_LOG(QV_LOG_ERROR, "socket call failed");
    }
}

QVSocket_Win32::QVSocket_Win32(int acceptedHandle, int32_t port) : BQVSocket("localhost", port)
{
    m_handle = acceptedHandle < 0 ? -1 : acceptedHandle;
    QV_LOG(QV_LOG_TRACE, "Accepted socket: " << m_handle);
    if (m_handle >= 0)
        makeNonBlocking(m_handle);
}

QVSocket_Win32::~QVSocket_Win32()
{
    OutputDebugStringA("«» ~QVSocket_Win32 called\n");
    QV_LOG(QV_LOG_TRACE, "Closing socket: " << m_handle);
    closeHandle();
}

void QVSocket_Win32::closeHandle()
{
    // Makes a repeated call harmless, such as the destructor's after an earlier close.
    if (m_handle < 0)
        return;
    // Lingering for 0 seconds makes close() drop unsent data and reset the connection instead of
    // ending it in order.
    const linger noLinger{1, 0};
    ::setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
    if (::close(m_handle) != 0)
        QV_LOG(QV_LOG_TRACE, "Error closing socket: " << m_handle << "  WSA: " << errno);
    m_handle = -1;
}

bool QVSocket_Win32::waitFor(short events, int ms) const
{
    // poll() ignores a negative descriptor and would just sleep for the whole time.
    if (m_handle < 0)
        return false;
    pollfd entry{m_handle, events, 0};
    const int rc = ::poll(&entry, 1, ms);
    // An error or hang-up counts as ready too, so the caller's next send or recv meets the real
    // error.
    return rc > 0;
}

TQVString QVSocket_Win32::sendErrorReason(int error)
{
    switch (error) {
    case ENOTSOCK:
    case EBADF:
        return "Invalid Socket Handle";
    case ENETDOWN:
    case ENETUNREACH:
        return "Network Error!";
    case ECONNABORTED:
        return "Connection Aborted!";
    case ECONNRESET:
    case EPIPE:
        return "Connection Reset!";
    case ETIMEDOUT:
        return "Connection timed out!";
    default:
        return TQVString("Unknown Socket Error: (WSA)") + TQVString(error);
    }
}

int32_t QVSocket_Win32::connect()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port & 0xFFFF));
    int error = 0;
    if (::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr) != 1) {
        error = EINVAL; // names are not resolved: the host must be a dotted address
    } else if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = errno;
        if (error == EINTR) {
            // The connection goes on in the background: wait for its outcome.
            pollfd entry{m_handle, POLLOUT, 0};
            while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
            }
            socklen_t length = sizeof(error);
            if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    // Not done earlier: on a non-blocking socket ::connect would answer EINPROGRESS, which counts
    // as a failure above.
    if (m_handle >= 0)
        makeNonBlocking(m_handle);
    if (error == 0)
        return 0;
    SetLastError(static_cast<uint32_t>(error));
    // The calls since the failure may have changed errno, so the cause is put back for the caller.
    errno = error;
    // A refused connection means that nothing listens at that port (a server
    // not started, or started on another port), not a busy server: the
    // text says so, for the connection status window that shows it. The
    // caller reports a failed connect, once however often it tries again, so
    // the exception is not a system exception, which writes its own line.
    if (error == ECONNREFUSED)
        throw QVException("Keine Antwort von " + m_host + " Port: " + TQVString(m_port) +
                              " (Verbindung abgelehnt)",
                          __FILE__, __LINE__);
    throw QVException("Keine Verbindung zum Server", __FILE__, __LINE__);
}

// Returns once the kernel has taken all the bytes, or throws. The result is the size of the last
// piece, not the sum: 10000 bytes that go out as 6000 and 4000 give 4000.
int32_t QVSocket_Win32::send(const char* data, int32_t length)
{
    if (length == 0) {
        QV_LOG(QV_LOG_WARN, "I am asked to send 0 bytes...  But no problem!");
        return 0;
    }
    if (length < 0 || data == nullptr)
        throw QVNetworkException(sendErrorReason(length < 0 ? EINVAL : EFAULT), __FILE__, __LINE__);
    int32_t sent = 0;
    int32_t last = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a broken connection answer EPIPE instead of raising SIGPIPE, which by
        // default ends the process.
        const ssize_t rc = ::send(m_handle, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (rc >= 0) {
            last = static_cast<int32_t>(rc);
            sent += last;
            continue;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        // The kernel's send buffer is full. The loop tries again whether or not the wait timed
        // out, so there is no limit on the total time.
        if (isWouldBlock(error)) {
            waitFor(POLLOUT, SendWaitMs);
            continue;
        }
        SetLastError(static_cast<uint32_t>(error));
        throw QVNetworkException(sendErrorReason(error), __FILE__, __LINE__);
    }
    return last;
}

// Drains what the kernel holds without waiting first. With a buffer it stores up to size bytes and
// puts the count in received; with a null buffer it returns a new stream, or null when nothing
// came, and leaves received alone. An empty call pauses up to 100 ms at its end, so a looping
// caller does not spin, and data arriving then is left for the next call.
QVSocketStream* QVSocket_Win32::receive(int32_t ignored, char* buffer, int32_t size, int32_t* received)
{
    (void)ignored;
    const bool scratchMode = buffer == nullptr;
    if (!scratchMode && received != nullptr)
        *received = 0;
    if (!scratchMode && size <= 0)
        return nullptr;

    // If 500 bytes came before the peer closed, the earlier call delivered the 500 and this one
    // throws "Socket Closed.".
    if (m_deferredError != 0) {
        const int error = m_deferredError;
        m_deferredError = 0;
        throwReceiveFailure(error);
    }

    std::vector<char> scratch;
    std::unique_ptr<QVSocketStream> stream;
    if (scratchMode)
        scratch.resize(ScratchSize);
    const int32_t limit = scratchMode ? ScratchSize : size;
    int32_t total = 0;
    while (total < limit) {
        char* position = scratchMode ? scratch.data() : buffer + total;
        // In scratch mode each round offers the full 32768 bytes, so total can pass the limit, up
        // to 32767 + 32768 = 65535. That fits the stream's area of 8388608 bytes, so write() never
        // overflows, which would send the data back out through this socket.
        const size_t room = static_cast<size_t>(scratchMode ? ScratchSize : size - total);
        const ssize_t rc = ::recv(m_handle, position, room, 0);
        if (rc > 0) {
            total += static_cast<int32_t>(rc);
            if (scratchMode) {
                // With false the stream does not own the socket; deleting the stream would
                // otherwise delete this object.
                if (!stream)
                    stream = std::make_unique<QVSocketStream>(this, ScratchStreamSize, false);
                stream->write(position, rc);
            }
            continue;
        }
        const int error = rc == 0 ? PeerClosed : errno;
        if (error == EINTR)
            continue;
        if (isWouldBlock(error))
            break;
        // Anything but "would block" is a failure, never "no data"; what
        // came before it is not lost.
        if (total > 0) {
            m_deferredError = error;
            break;
        }
        throwReceiveFailure(error);
    }
    if (total == 0)
        waitFor(POLLIN, ReceiveWaitMs);
    if (!scratchMode) {
        if (received != nullptr)
            *received = total;
        return nullptr;
    }
    // The caller owns the stream. The bytes lie in its put area, reached by getData() and counted
    // by tellp().
    return stream.release();
}

void QVSocket_Win32::setOptions(int32_t sendBuffer, int32_t receiveBuffer, bool keepAlive)
{
    if (m_handle < 0)
        return;
    const int send = sendBuffer;
    const int receive = receiveBuffer;
    const int alive = keepAlive ? 1 : 0;
    const linger noLinger{1, 0};
    const timeval receiveTimeout{0, 1000};
    ::setsockopt(m_handle, SOL_SOCKET, SO_SNDBUF, &send, sizeof(send));
    ::setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &receive, sizeof(receive));
    ::setsockopt(m_handle, SOL_SOCKET, SO_KEEPALIVE, &alive, sizeof(alive));
    ::setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
    ::setsockopt(m_handle, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof(receiveTimeout));
    // Belongs after connect(), which needs the descriptor still blocking.
    makeNonBlocking(m_handle);
}

// Ends both directions but keeps the descriptor open; closeHandle() still has to release it.
void QVSocket_Win32::shutdown()
{
    if (m_handle >= 0)
        ::shutdown(m_handle, SHUT_RDWR);
}

const TQVString& QVSocket_Win32::getLocalAddress()
{
    if (!m_localAddress.empty())
        return m_localAddress;
    // The array starts zeroed and its last byte is held back, so even a cut-off name stays
    // terminated.
    char name[128] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        SetLastError(static_cast<uint32_t>(errno));
        throw QVSystemException("Failed to get local host", __FILE__, __LINE__);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0 || result == nullptr) {
        // Only EAI_SYSTEM leaves its cause in errno; the other resolver codes are not errno
        // values, so EHOSTUNREACH is stored for them.
        SetLastError(static_cast<uint32_t>(rc == EAI_SYSTEM ? errno : EHOSTUNREACH));
        throw QVSystemException("Failed to resolve host to IP address", __FILE__, __LINE__);
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr)
        m_localAddress = text;
    ::freeaddrinfo(result);
    return m_localAddress;
}

const TQVString& QVSocket_Win32::getPeerAddress()
{
    static const TQVString noAddress("0.0.0.0");
    if (!m_peerAddress.empty())
        return m_peerAddress;
    if (m_handle < 0)
        return noAddress;
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getpeername(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET)
        return noAddress;
    // s_addr is in network order, so bytes[0] is the leading part of the dotted form whatever the
    // machine's byte order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.sin_addr.s_addr);
    m_peerAddress = TQVString(static_cast<int>(bytes[0])) + "." + TQVString(static_cast<int>(bytes[1])) + "." +
                    TQVString(static_cast<int>(bytes[2])) + "." + TQVString(static_cast<int>(bytes[3]));
    return m_peerAddress;
}
