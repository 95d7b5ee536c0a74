/*
 * Carries window requests between processes over Unix-domain stream sockets, one request per
 * connection and one reply when it is wanted. The server's thread polls its listening socket, an
 * eventfd and the open connections, feeds received bytes to a reader, passes a complete request to
 * the deliver callback and later writes the result back. Replies may come from another thread, so
 * they pass through a locked queue and an eventfd write that wakes the poll; the connections
 * themselves belong to the server thread alone. The sending function runs the other end of the
 * exchange and serves sent messages while it waits on the GUI thread.
 */
#include "WinWindowSocket.h"

#include "QVLog.h"
#include "WinError.h"
#include "WinGuiThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// More simultaneous connections than any set of instances makes; more are
// closed at once, so a flood cannot exhaust the descriptors.
constexpr size_t kMaxConnections = 64;
// A connection that has not completed its request for this long is dropped.
constexpr auto kIncompleteTimeout = std::chrono::seconds(30);
constexpr size_t kReadChunk = 64 * 1024;

// False when the path does not fit with its terminating zero. Linux gives sun_path 108 bytes, so
// 107 characters pass and 108 fail with ENAMETOOLONG; a truncated path would name another socket.
bool fillAddress(const TQVString& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        SetLastErrorFromErrno(ENAMETOOLONG);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

// What the server thread and the reply callbacks share; outlives the server
// when a handler finishes after the window went away.
struct WindowSocketServer::Shared {
    // Guards replies and stopping. wakeFd is set before the thread starts and closed only by the
    // destructor, so it is read without the lock.
    std::mutex lock;
    // Connection id and result. An id is not reused, while a descriptor number may already belong
    // to a newer connection.
    std::vector<std::pair<uint64_t, LRESULT>> replies;
    bool stopping = false;
    int wakeFd = -1;

    // Runs with the last holder, so a reply callback that has locked its weak pointer can still
    // write to the descriptor.
    ~Shared()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake()
    {
        // An eventfd adds the written number to its counter, so several wakes before one read
        // merge into a single wake-up. A write refused because the counter is full loses nothing,
        // as the descriptor is readable then.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof(one));
    }
};

std::unique_ptr<WindowSocketServer> WindowSocketServer::start(const TQVString& path, Deliver deliver)
{
    // The address is checked with the longer temporary name, so the final path fits as well. With
    // 108 bytes in sun_path, a path of 103 characters is the longest accepted: 103 + 4 = 107.
    const TQVString temporary = path + ".tmp";
    sockaddr_un address{};
    if (!fillAddress(temporary, address))
        return nullptr;
    std::unique_ptr<WindowSocketServer> server(new WindowSocketServer);
    server->m_path = path;
    server->m_deliver = std::move(deliver);
    server->m_shared = std::make_shared<Shared>();
    server->m_shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (server->m_shared->wakeFd < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    ::unlink(temporary.c_str());
    struct stat info{};
    // The order matters: the mode is narrowed before the rename, so the final name never shows up
    // with wider permissions, and device and inode are read while the temporary name still exists.
    // The rename keeps the inode and replaces a socket file left at the path in one step.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0
        || ::chmod(temporary.c_str(), 0600) != 0 || ::lstat(temporary.c_str(), &info) != 0
        || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, since close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    // Set only once the socket file is in place; the destructor takes a descriptor of 0 or more as
    // the sign that there is a file to remove.
    server->m_listenFd = fd;
    server->m_device = info.st_dev;
    server->m_inode = info.st_ino;
    // Started last, because run() reads the members without a lock. The raw pointer stays valid,
    // as the destructor joins the thread before the members go.
    server->m_thread = std::thread([raw = server.get()] { raw->run(); });
    return server;
}

// The thread is stopped and joined before the listening descriptor is closed, so it never polls a
// closed one. Must not run inside the deliver callback, which the server thread itself calls: a
// thread cannot join itself.
WindowSocketServer::~WindowSocketServer()
{
    if (m_shared) {
        {
            std::lock_guard<std::mutex> guard(m_shared->lock);
            m_shared->stopping = true;
        }
        m_shared->wake();
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0) {
        struct stat info{};
        // Another server may have renamed its own socket over the path since; its file has a
        // different inode and is left alone.
        if (::lstat(m_path.c_str(), &info) == 0 && info.st_ino == m_inode && info.st_dev == m_device)
            ::unlink(m_path.c_str());
        ::close(m_listenFd);
    }
}

void WindowSocketServer::run()
{
    // A connection passes through three states: reading (output empty), awaitingReply while the
    // handler works, and writing (output filled, written counting the bytes already sent).
    struct Connection {
        int fd = -1;
        winwire::RequestReader reader;
        bool awaitingReply = false;
        std::string output;
        size_t written = 0;
        std::chrono::steady_clock::time_point since;
    };
    std::map<uint64_t, Connection> connections;
    uint64_t nextId = 1;
    std::vector<char> buffer(kReadChunk);

    // Invalidates references into the connection; returns the next iterator so that a loop over
    // the map can go on.
    auto drop = [&](std::map<uint64_t, Connection>::iterator it) {
        ::close(it->second.fd);
        return connections.erase(it);
    };

    for (;;) {
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids;
        fds.push_back(pollfd{m_shared->wakeFd, POLLIN, 0});
        fds.push_back(pollfd{m_listenFd, POLLIN, 0});
        for (auto& [id, connection] : connections) {
            // Left out of the poll: poll reports a hang-up even when not asked for it, so a sender
            // that left early would make the loop spin until the handler is done.
            if (connection.awaitingReply)
                continue;
            fds.push_back(pollfd{connection.fd, static_cast<short>(connection.output.empty() ? POLLIN : POLLOUT), 0});
            // ids[i] belongs to fds[i + 2], after the two fixed descriptors.
            ids.push_back(id);
        }
        // Wakes at least once a second, so that the timeout check below runs on a quiet socket
        // too. After EINTR the revents are still zero and the round does no input or output.
        const int ready = ::poll(fds.data(), fds.size(), 1000);
        if (ready < 0 && errno != EINTR) {
            QV_LOG(QV_LOG_ERROR, "Window socket " << m_path << " stopped: " << GetErrorText(static_cast<uint32_t>(errno)));
            break;
        }

        // Replies of handlers that finished, and the stop request.
        if (fds[0].revents & POLLIN) {
            // The counter is cleared before the queue is taken. A reply queued after the swap then
            // raises it again and wakes the next poll; in the other order that wake-up could be
            // lost.
            uint64_t count = 0;
            [[maybe_unused]] ssize_t got = ::read(m_shared->wakeFd, &count, sizeof(count));
        }
        std::vector<std::pair<uint64_t, LRESULT>> replies;
        {
            std::lock_guard<std::mutex> guard(m_shared->lock);
            if (m_shared->stopping)
                break;
            replies.swap(m_shared->replies);
        }
        for (const auto& [id, result] : replies) {
            auto it = connections.find(id);
            if (it == connections.end())
                continue;
            it->second.awaitingReply = false;
            it->second.output = winwire::encodeReply(result);
        }

        // Reading and writing.
        for (size_t i = 0; i < ids.size(); ++i) {
            const short events = fds[i + 2].revents;
            if (events == 0)
                continue;
            auto it = connections.find(ids[i]);
            if (it == connections.end())
                continue;
            Connection& connection = it->second;
            if (!connection.output.empty()) {
                // MSG_NOSIGNAL turns a vanished sender into an EPIPE error instead of a SIGPIPE,
                // which would by default end the process.
                const ssize_t sent = ::send(connection.fd, connection.output.data() + connection.written,
                                            connection.output.size() - connection.written, MSG_NOSIGNAL);
                if (sent > 0)
                    connection.written += static_cast<size_t>(sent);
                if ((sent < 0 && errno != EAGAIN && errno != EINTR) || connection.written == connection.output.size())
                    drop(it);
                continue;
            }
            const ssize_t got = ::recv(connection.fd, buffer.data(), buffer.size(), 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Zero bytes mean the sender closed before its request was complete.
            if (got <= 0) {
                drop(it);
                continue;
            }
            connection.since = std::chrono::steady_clock::now();
            connection.reader.feed(buffer.data(), static_cast<size_t>(got));
            if (connection.reader.state() == winwire::RequestReader::State::Invalid) {
                QV_LOG(QV_LOG_WARN, "Window message refused on " << m_path << ": " << connection.reader.error());
                drop(it);
                continue;
            }
            if (connection.reader.state() != winwire::RequestReader::State::Complete)
                continue;
            const winwire::Request& request = connection.reader.request();
            // Nobody waits for a posted request, so the connection goes as soon as deliver
            // returns. The request may go with it, so deliver has to copy what is needed later.
            if (!request.replyWanted) {
                m_deliver(request, [](LRESULT) {});
                drop(it);
                continue;
            }
            connection.awaitingReply = true;
            const uint64_t id = it->first;
            // Holds neither the server nor the connection: a reply that comes after the server is
            // gone finds the pointer expired and does nothing. No lock is held during deliver, so
            // it may also reply at once; the result is then picked up in the next round.
            std::weak_ptr<Shared> shared = m_shared;
            // Shared by all copies of the callback, so that only the first call counts.
            auto replied = std::make_shared<std::atomic<bool>>(false);
            m_deliver(request, [shared, id, replied](LRESULT result) {
                if (replied->exchange(true))
                    return;
                if (auto alive = shared.lock()) {
                    {
                        std::lock_guard<std::mutex> guard(alive->lock);
                        alive->replies.emplace_back(id, result);
                    }
                    alive->wake();
                }
            });
        }

        // New connections.
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                // Refused connections are accepted and closed rather than left in the queue, where
                // they would keep the listening socket readable and the poll returning at once.
                if (connections.size() >= kMaxConnections) {
                    QV_LOG(QV_LOG_WARN, "Window socket " << m_path << ": too many connections, one refused");
                    ::close(fd);
                    continue;
                }
                Connection connection;
                connection.fd = fd;
                connection.since = std::chrono::steady_clock::now();
                connections.emplace(nextId++, std::move(connection));
            }
        }

        // Connections that never complete their request.
        const auto now = std::chrono::steady_clock::now();
        for (auto it = connections.begin(); it != connections.end();) {
            // Only the reading state can time out; a handler may take as long as it needs.
            if (!it->second.awaitingReply && it->second.output.empty() && now - it->second.since > kIncompleteTimeout) {
                QV_LOG(QV_LOG_WARN, "Window socket " << m_path << ": incomplete request dropped");
                it = drop(it);
            } else {
                ++it;
            }
        }
    }
    // Senders still waiting see the end of the stream and report ECONNRESET.
    for (auto& [id, connection] : connections)
        ::close(connection.fd);
}

bool SendToWindowSocket(const TQVString& path, const winwire::Request& request, LRESULT& result)
{
    result = 0;
    std::string frame;
    if (!winwire::encodeRequest(request, frame)) {
        SetLastErrorFromErrno(E2BIG);
        return false;
    }
    sockaddr_un address{};
    if (!fillAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // The socket is still blocking here, so connect finishes or fails before the non-blocking
    // exchange starts.
    int connected;
    do {
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        const int error = errno;
        ::close(fd);
        SetLastErrorFromErrno(error);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    // Other threads have no sent messages to serve; their second entry keeps descriptor -1, which
    // poll ignores.
    const bool serving = IsGuiThread();
    size_t written = 0;
    char reply[winwire::kReplySize];
    size_t replyBytes = 0;
    int error = 0;
    bool done = false;
    while (!done) {
        const bool writing = written < frame.size();
        pollfd fds[2] = {{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0}, {-1, POLLIN, 0}};
        if (serving)
            fds[1].fd = SentMessageWakeDescriptor();
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
            // Someone waits for this thread meanwhile (possibly the very
            // receiver, sending back to us): serve it before going on.
            ClearSentMessageWake();
            ServeSentMessages();
        }
        if (fds[0].revents == 0)
            continue;
        if (writing) {
            const ssize_t sent = ::send(fd, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            written += static_cast<size_t>(sent);
            // For a posted request, success means only that the kernel took all the bytes, not
            // that the receiver handled them.
            if (written == frame.size() && !request.replyWanted)
                done = true;
            continue;
        }
        const ssize_t got = ::recv(fd, reply + replyBytes, sizeof(reply) - replyBytes, 0);
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // The receiver closed before a whole reply arrived, even if some bytes of it did.
        if (got == 0) {
            error = ECONNRESET;
            break;
        }
        replyBytes += static_cast<size_t>(got);
        if (replyBytes == sizeof(reply)) {
            if (!winwire::decodeReply(reply, replyBytes, result))
                error = EPROTO;
            done = true;
        }
    }
    ::close(fd);
    // A receiver that went away shows as EPIPE while writing and as ECONNRESET while reading;
    // callers get one code for both.
    if (error == EPIPE)
        error = ECONNRESET;
    if (error != 0) {
        result = 0;
        SetLastErrorFromErrno(error);
        return false;
    }
    return true;
}
