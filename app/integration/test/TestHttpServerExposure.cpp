// What the HTTP call server shows to the network and how it stands load: it
// listens on 127.0.0.1 unless clients are listed, a flood of connections that
// never send a request shuts out no real call (not while they stay, not after
// they close), nor do connections that trickle their requests a byte at a
// time, and a connection without a whole request is dropped within seconds.

#include "HttpServerTestSupport.h"

#include "DevodirTestSupport.h"
#include "QVLog.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// More connections than the library's own default limit (FD_SETSIZE - 4).
constexpr int FloodConnections = 1100;
// Connections held open by callers that never send a request, and sockets
// of other programs of the machine: finding each caller's user by a walk
// over every socket of the machine makes the daemon's thread take minutes to
// reach the call behind them.
constexpr int HeldConnections = 2000;
constexpr int OtherSockets = 5000;

// The soft limit of descriptors raised to the hard one; false when even
// that leaves fewer than `needed`.
bool RaiseDescriptorLimit(rlim_t needed)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    return ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= needed;
}

// Connected pairs of sockets on 127.0.0.3, standing for the other programs
// of a busy machine: each pair is two rows in the kernel's socket tables.
class OtherSocketsOfTheMachine
{
public:
    explicit OtherSocketsOfTheMachine(int count)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.3", &address.sin_addr);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            return;
        }
        m_sockets.push_back(listener);
        while (static_cast<int>(m_sockets.size()) + 1 < count) {
            const int caller = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(caller);
                return;
            }
            m_sockets.push_back(caller);
            const int accepted = ::accept(listener, nullptr, nullptr);
            if (accepted < 0)
                return;
            m_sockets.push_back(accepted);
        }
    }
    ~OtherSocketsOfTheMachine()
    {
        // Reset, not closed in order: closed connections would stay in the
        // machine's tables for a minute after the test.
        const linger reset{1, 0};
        for (const int socket : m_sockets) {
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(socket);
        }
    }
    OtherSocketsOfTheMachine(const OtherSocketsOfTheMachine&) = delete;
    OtherSocketsOfTheMachine& operator=(const OtherSocketsOfTheMachine&) = delete;

    int count() const { return static_cast<int>(m_sockets.size()); }

private:
    std::vector<int> m_sockets;
};

// A connection from the local address `source` to `target`:port; -1 when
// it was refused.
int connectFromTo(const char* source, const char* target, uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, target, &remote.sin_addr);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Connections from the local address `source` to 127.0.0.1:port that never
// send a request, held until closed.
class SilentConnections
{
public:
    SilentConnections(const char* source, uint16_t port, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int socket = connectFromTo(source, "127.0.0.1", port);
            if (socket >= 0)
                m_sockets.push_back(socket);
        }
    }
    ~SilentConnections() { close(); }
    SilentConnections(const SilentConnections&) = delete;
    SilentConnections& operator=(const SilentConnections&) = delete;

    size_t count() const { return m_sockets.size(); }
    void close()
    {
        for (const int socket : m_sockets)
            ::close(socket);
        m_sockets.clear();
    }

private:
    std::vector<int> m_sockets;
};

// The status of GET /loadstudy from the local address `source` (0 when no
// answer came within the limit); `afterConnect`, when given, takes the
// seconds from the connection's being made to the whole answer.
long callFrom(const char* source, uint16_t port, double* afterConnect = nullptr)
{
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/loadstudy?ai_id=R";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_easy_setopt(curl, CURLOPT_INTERFACE, source);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t connected = 0;
        curl_off_t total = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &total);
        if (afterConnect != nullptr)
            *afterConnect = static_cast<double>(total - connected) / 1e6;
    }
    curl_easy_cleanup(curl);
    return status;
}

// True when the peer closed the connection within the milliseconds.
bool closedWithin(int socket, int milliseconds)
{
    pollfd watched{socket, POLLIN, 0};
    if (::poll(&watched, 1, milliseconds) <= 0)
        return false;
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Callers that hold connections from several addresses and send their
// requests one byte at a time, never finishing them; a connection the server
// ends is made again on the next round, as a stubborn caller would.
class Tricklers
{
public:
    Tricklers(std::vector<std::string> sources, int perSource, uint16_t port)
        : m_sources(std::move(sources)), m_perSource(perSource), m_port(port)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Tricklers()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        for (const Held& held : m_held)
            ::close(held.socket);
    }
    Tricklers(const Tricklers&) = delete;
    Tricklers& operator=(const Tricklers&) = delete;

    // Waits until every connection was made and sent its first byte.
    bool waitForFirstRound()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_wake.wait_for(guard, std::chrono::seconds(60), [this] { return m_rounds > 0; });
    }

private:
    struct Held {
        std::string source;
        int socket = -1;
        size_t sent = 0;
    };

    void run()
    {
        // A request line, then a header that never ends.
        static const std::string Request = "GET /loadstudy?ai_id=T HTTP/1.1\r\nX-Trickle: ";
        for (const std::string& source : m_sources) {
            for (int i = 0; i < m_perSource; ++i)
                m_held.push_back(Held{source});
        }
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_stop) {
            for (Held& held : m_held) {
                if (held.socket >= 0 && closedWithin(held.socket, 0)) {
                    ::close(held.socket);
                    held.socket = -1;
                }
                if (held.socket < 0) {
                    held.socket = connectFromTo(held.source.c_str(), "127.0.0.1", m_port);
                    held.sent = 0;
                }
                if (held.socket < 0)
                    continue;
                const char byte = held.sent < Request.size() ? Request[held.sent] : 'x';
                if (::send(held.socket, &byte, 1, MSG_NOSIGNAL) == 1)
                    ++held.sent;
            }
            ++m_rounds;
            m_wake.notify_all();
            m_wake.wait_for(guard, std::chrono::seconds(2), [this] { return m_stop; });
        }
    }

    const std::vector<std::string> m_sources;
    const int m_perSource;
    const uint16_t m_port;
    std::vector<Held> m_held;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_rounds = 0;
    std::thread m_thread;
};

class HttpServerExposure : public httptest::HttpServerFixture
{
};

TEST_F(HttpServerExposure, ListensOnLoopbackUnlessClientsAreListed)
{
    start();
    // 127.0.0.2 is this computer too, but not the address the server took.
    EXPECT_EQ(connectFromTo("127.0.0.1", "127.0.0.2", port), -1);
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);

    StopHttpServer();
    KVHttpAllowedClients = "127.0.0.2";
    port = 0;
    start();
    const int socket = connectFromTo("127.0.0.2", "127.0.0.2", port);
    EXPECT_GE(socket, 0) << "a listed client reaches the server on every interface";
    if (socket >= 0)
        ::close(socket);
}

TEST_F(HttpServerExposure, ConnectionsThatNeverSendARequestShutOutNoCall)
{
    // The flood's client ends live in this process beside the server's: a
    // machine whose soft limit of descriptors is the common 1024 would run
    // out before the server's own limit is reached.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < rlim_t(2 * FloodConnections + 256) && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(2 * FloodConnections + 256));
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    start();
    SilentConnections silent("127.0.0.2", port, FloodConnections);
    EXPECT_EQ(callFrom("127.0.0.1", port), 200) << "while " << silent.count() << " connections wait";
    silent.close();
    // The address that flooded is served again at once.
    EXPECT_EQ(callFrom("127.0.0.2", port), 200);
    EXPECT_EQ(takenCalls().size(), 2u);
}

// A machine with thousands of sockets, and a caller holding thousands of
// connections without a request from another address: a call from
// 127.0.0.1 is answered all the same, and quickly.
TEST_F(HttpServerExposure, HeldConnectionsOnAMachineOfManySocketsShutOutNoCall)
{
    ASSERT_TRUE(RaiseDescriptorLimit(rlim_t(2 * HeldConnections + OtherSockets + 512)))
        << "the test needs more descriptors than the hard limit allows";
    const OtherSocketsOfTheMachine others(OtherSockets);
    ASSERT_GE(others.count(), OtherSockets - 1);
    start();
    const SilentConnections held("127.0.0.2", port, HeldConnections);
    EXPECT_EQ(held.count(), size_t(HeldConnections));
    double afterConnect = -1;
    EXPECT_EQ(callFrom("127.0.0.1", port, &afterConnect), 200) << "while " << held.count() << " connections are held";
    EXPECT_GE(afterConnect, 0.0);
    // A fraction of a second on a quiet machine; looked up over every
    // socket for each connection, minutes. The bound leaves room for a
    // machine busy with other work.
    RecordProperty("answer_seconds", std::to_string(afterConnect));
    EXPECT_LE(afterConnect, 10.0) << "seconds from the caller's connection to its answer";
}

TEST_F(HttpServerExposure, AConnectionWithoutARequestIsDroppedWithinSeconds)
{
    start();
    const int socket = httptest::connectTo(port);
    ASSERT_GE(socket, 0);
    // Far less than the two minutes a connection with a request may wait.
    timeval limit{60, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char byte = 0;
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0) << "the server closed the connection";
    ::close(socket);
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);
}

TEST_F(HttpServerExposure, AConnectionThatTricklesItsRequestIsDroppedWithinSeconds)
{
    start();
    const int socket = httptest::connectTo(port);
    ASSERT_GE(socket, 0);
    // A byte a second keeps the connection from ever falling silent; the
    // whole request must still arrive within seconds.
    const std::string request = "GET /loadstudy?ai_id=T HTTP/1.1\r\nX-Trickle: ";
    bool closed = false;
    for (int second = 0; second < 40 && !closed; ++second) {
        const char byte = second < static_cast<int>(request.size()) ? request[second] : 'x';
        ::send(socket, &byte, 1, MSG_NOSIGNAL);
        closed = closedWithin(socket, 1000);
    }
    EXPECT_TRUE(closed) << "the server still holds a request that has been arriving for 40 s";
    ::close(socket);
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);
}

// Four addresses hold every connection the server keeps and trickle their
// requests; whether they are listed or not, a listed caller is answered at
// once.
TEST_F(HttpServerExposure, CallersThatTrickleTheirRequestsShutOutNoListedCaller)
{
    const std::vector<std::string> tricklers{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    // What the HTTP library says of the dropped connections goes into the
    // log: callers must not be able to fill the terminal.
    devodirtest::LogCapture log(QV_LOG_DEBUG);
    ::testing::internal::CaptureStderr();
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "trickling addresses listed" : "trickling addresses not listed");
        StopHttpServer();
        port = 0;
        KVHttpAllowedClients = listed ? "127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4,127.0.0.5" : "127.0.0.1";
        start();
        Tricklers trickling(tricklers, 32, port);
        ASSERT_TRUE(trickling.waitForFirstRound()) << "the trickling connections were not made";
        double afterConnect = -1;
        EXPECT_EQ(callFrom("127.0.0.1", port, &afterConnect), 200);
        EXPECT_GE(afterConnect, 0.0);
        // A fraction of a second on a quiet machine; shut out, the caller is
        // never answered. The bound leaves room for a machine busy with other work.
        RecordProperty(listed ? "answer_seconds_listed" : "answer_seconds_unlisted", std::to_string(afterConnect));
        EXPECT_LE(afterConnect, 5.0) << "seconds from the listed caller's connection to its answer";
    }
    StopHttpServer();
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal.find("Connection was closed"), std::string::npos) << terminal.substr(0, 2000);
    EXPECT_GT(log.count("HTTP call server: "), 0u);
}

// Connections trickling from the listed caller's own address hold every
// slot an address may hold: the caller is answered all the same, one of
// them making room.
TEST_F(HttpServerExposure, CallersThatTrickleFromTheCallersOwnAddressShutItNotOut)
{
    KVHttpAllowedClients = "127.0.0.1";
    start();
    Tricklers trickling({"127.0.0.1"}, 32, port);
    ASSERT_TRUE(trickling.waitForFirstRound()) << "the trickling connections were not made";
    double afterConnect = -1;
    EXPECT_EQ(callFrom("127.0.0.1", port, &afterConnect), 200);
    EXPECT_GE(afterConnect, 0.0);
    EXPECT_LE(afterConnect, 5.0) << "seconds from the listed caller's connection to its answer";
}

// A request whose hand-over waits longer than a request may take to arrive
// (the GUI thread busy) still gets its page.
TEST_F(HttpServerExposure, ARequestUnderWayMayWaitLongerThanOneMayTakeToArrive)
{
    start();
    duringCall = [] { std::this_thread::sleep_for(std::chrono::seconds(12)); };
    EXPECT_EQ(callFrom("127.0.0.1", port), 200);
}

} // namespace
