/*
 * Turns the stream socket made by the base class into a listener and hands out its connections as
 * new socket objects. connect() has to succeed before accept() is called: it binds m_handle,
 * learns the real port and starts listening. accept() then waits in a socket set for that handle
 * and wraps the new descriptor in another object of this class, which takes over the listener's
 * port number.
 */
#include "QVServerSocket_Win32.h"

#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "QVMultiSocket_Win32.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QVServerSocket_Win32::QVServerSocket_Win32(int32_t port) : QVSocket_Win32("localhost", port) {}

QVServerSocket_Win32::QVServerSocket_Win32(int acceptedHandle, int32_t port)
    : QVSocket_Win32(acceptedHandle, port)
{
}

int32_t QVServerSocket_Win32::connect()
{
    try {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(m_port & 0xFFFF));
        if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            SetLastError(static_cast<uint32_t>(errno));
            QV_LOG(QV_LOG_ERROR, "socket call failed");
            throw QVSystemException("Bind failed", "", __FILE__, __LINE__);
        }
        // bind has picked a free port in place of 0, so the number is read back.
        if (m_port == 0) {
            sockaddr_in bound{};
            socklen_t length = sizeof(bound);
            if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
                m_port = ntohs(bound.sin_port);
        }
        if (::listen(m_handle, SOMAXCONN) != 0) {
            SetLastError(static_cast<uint32_t>(errno));
            QV_LOG(QV_LOG_ERROR, "listen call failed");
            throw QVSystemException("listen call failed", "", __FILE__, __LINE__);
        }
    } catch (...) {
        // closeHandle() also sets m_handle to -1, so the destructor does not close it a second
        // time.
        closeHandle();
        throw;
    }
    return 1;
}

IQVSocket* QVServerSocket_Win32::accept(int32_t milliseconds)
{
    QVMultiSocket_Win32 set;
    set.add(this);
    const std::list<IQVSocket*> ready = set.select(milliseconds);
    if (ready.empty())
        return nullptr;
    int handle = -1;
    do {
        handle = ::accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    // Taken before the log call below, which may change errno.
    if (handle < 0)
        SetLastError(static_cast<uint32_t>(errno));
    QV_LOG(QV_LOG_TRACE, "accepted socket: " << handle);
    if (handle < 0)
        return nullptr;
    // The caller owns the new object; its constructor makes the descriptor non-blocking.
    return new QVServerSocket_Win32(handle, m_port);
}
