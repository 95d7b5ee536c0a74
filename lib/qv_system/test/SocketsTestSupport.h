#pragma once
// Helpers of the socket, pipe, process, system tool and service tests: the
// shared ones, the text of a system exception, plain BSD peers on 127.0.0.1
// and small waiting helpers.

#include "DevodirTestSupport.h"
#include "QVException.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace socketstest {

using systemtest::OpenedLog;
using devodirtest::readFile;
using devodirtest::ScopedEnv;
using devodirtest::TempFolder;
using devodirtest::writeFile;
using systemtest::DebugCapture;

// The reason of the system exception the action throws; info, when given,
// receives its extra information.
inline std::string systemReason(const std::function<void()>& action, std::string* info = nullptr)
{
    return devodirtest::messageOf<QVSystemException>(action, info);
}

// An owned descriptor.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Closes a connection with a reset instead of an orderly close.
inline void resetConnection(Fd& fd)
{
    const linger abortive{1, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
    fd.reset();
}

// A plain listening socket on 127.0.0.1 with a port the system chose.
class Listener
{
public:
    // receiveBuffer > 0 shrinks the receive buffer the accepted connections inherit.
    explicit Listener(int receiveBuffer = 0)
    {
        m_fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (receiveBuffer > 0)
            ::setsockopt(m_fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_fd.get(), 16) != 0)
            throw std::runtime_error("listener failed");
        socklen_t length = sizeof(address);
        ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }

    int port() const { return m_port; }

    // The next connection; throws when none comes within the shared bound.
    Fd accept()
    {
        pollfd entry{m_fd.get(), POLLIN, 0};
        const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(devodirtest::WaitBound);
        if (::poll(&entry, 1, static_cast<int>(bound.count())) != 1)
            throw std::runtime_error("no connection came");
        return Fd(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    Fd m_fd;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
inline int unusedPort()
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Reads exactly count bytes from a blocking descriptor (fewer at its end).
inline std::string readExactly(int fd, size_t count)
{
    std::string data;
    char block[4096];
    while (data.size() < count) {
        const ssize_t n = ::recv(fd, block, std::min(sizeof(block), count - data.size()), 0);
        if (n <= 0)
            break;
        data.append(block, static_cast<size_t>(n));
    }
    return data;
}

// Whether data (or an end) arrives on fd within ms; the shared bound unless
// told (a short one is for a check that nothing arrives).
inline bool
readableWithin(int fd,
               int ms = static_cast<int>(
                   std::chrono::duration_cast<std::chrono::milliseconds>(devodirtest::WaitBound).count()))
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) == 1;
}

// Polls a condition every 10 ms for up to devodirtest::WaitBound.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + devodirtest::WaitBound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The descriptor numbers a process holds open.
inline std::set<int> openDescriptors(pid_t pid)
{
    std::set<int> fds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        fds.insert(std::stoi(entry.path().filename().string()));
    return fds;
}

// Whether a process is gone: no such process, or only its exit status is left.
inline bool processGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace socketstest
