#pragma once
// Helpers of the socket, pipe, process, system tool and service tests: a
// temporary folder, an environment variable for one test, the log in a
// temporary folder, a capture of the debugger output, plain BSD peers on
// 127.0.0.1 and small waiting helpers.

#include "OutputDebugString.h"
#include "QVLog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace socketstest {

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "devodir-sockets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Sets (or with nullopt unsets) a variable and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = std::string(old);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The run's log in a temporary folder at TRACE.
class OpenedLog
{
public:
    OpenedLog() : m_enabled("KV_LOGENABLED", std::string("1")), m_level("KV_LOGLEVEL", std::string("TRACE"))
    {
        ResetLogForTests();
        std::tm start{};
        start.tm_year = 2021 - 1900;
        start.tm_mon = 4;
        start.tm_mday = 6;
        OpenLogIn(m_folder.path(), start);
    }
    ~OpenedLog() { ResetLogForTests(); }
    OpenedLog(const OpenedLog&) = delete;
    OpenedLog& operator=(const OpenedLog&) = delete;

    // The messages of one level tag ("[WARN]" ...), without the line frame.
    std::vector<std::string> messages(const std::string& level) const
    {
        std::ifstream in(LogFilePath());
        std::vector<std::string> result;
        std::string line;
        while (std::getline(in, line)) {
            const size_t t1 = line.find('\t');
            const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
            const size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
            const size_t tail = t3 == std::string::npos ? t3 : line.rfind("\t\t\t\t[ FILE:");
            if (tail == std::string::npos || tail < t3)
                continue;
            if (line.substr(t1 + 1, t2 - t1 - 1) == level)
                result.push_back(line.substr(t3 + 1, tail - t3 - 1));
        }
        return result;
    }

    bool has(const std::string& level, const std::string& message) const
    {
        for (const std::string& text : messages(level)) {
            if (text == message)
                return true;
        }
        return false;
    }

    bool hasStartingWith(const std::string& level, const std::string& prefix) const
    {
        for (const std::string& text : messages(level)) {
            if (text.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

private:
    TempFolder m_folder;
    ScopedEnv m_enabled;
    ScopedEnv m_level;
};

// Collects the debugger output for the extent of a test.
class DebugCapture
{
public:
    DebugCapture()
    {
        m_previous = SetDebugOutputSink([this](const std::string& text) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_texts.push_back(text);
        });
    }
    ~DebugCapture() { SetDebugOutputSink(std::move(m_previous)); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    size_t count(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        size_t n = 0;
        for (const std::string& t : m_texts)
            n += t == text ? 1 : 0;
        return n;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    DebugOutputSink m_previous;
};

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

    // The next connection; throws when none comes within 5 s.
    Fd accept()
    {
        pollfd entry{m_fd.get(), POLLIN, 0};
        if (::poll(&entry, 1, 5000) != 1)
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

// Whether data (or an end) arrives on fd within ms.
inline bool readableWithin(int fd, int ms)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) == 1;
}

// Polls a condition every 10 ms for up to 10 s.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
