// Finding the user of the caller at the other end of one loopback
// connection, as the HTTP call server does for each connection it takes,
// while the machine holds N other sockets (connected pairs on 127.0.0.3):
// asked of the kernel's socket diagnostics for that one socket, and read
// from the whole socket tables (/proc/net/tcp), as the server did before.
// Items are look-ups; table_rows counts every socket of the machine in the
// tables, those of other programs included.

#include "LocalSocketOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// A listening socket on the loopback address and the sockets connected to
// it, closed at the end.
class LoopbackSockets
{
public:
    explicit LoopbackSockets(const char* address)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        m_address.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &m_address.sin_addr);
        socklen_t length = sizeof m_address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&m_address), &length) != 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    }
    ~LoopbackSockets()
    {
        // Reset, not closed in order: a closed connection stays in the
        // tables for a minute, and the next runs would read it too.
        const linger reset{1, 0};
        for (const int socket : m_sockets) {
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(socket);
        }
        if (m_listener >= 0)
            ::close(m_listener);
    }
    LoopbackSockets(const LoopbackSockets&) = delete;
    LoopbackSockets& operator=(const LoopbackSockets&) = delete;

    // One more connection; the end the listener accepted, -1 when none.
    int connectOne()
    {
        if (m_listener < 0)
            return -1;
        const int caller = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(caller, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address) != 0) {
            ::close(caller);
            return -1;
        }
        m_sockets.push_back(caller);
        const int accepted = ::accept(m_listener, nullptr, nullptr);
        if (accepted >= 0)
            m_sockets.push_back(accepted);
        return accepted;
    }
    size_t count() const { return m_sockets.size(); }

private:
    int m_listener = -1;
    sockaddr_in m_address{};
    std::vector<int> m_sockets;
};

// The machine's N other sockets, the one connection looked up, and the
// descriptors they need.
struct Machine
{
    explicit Machine(int otherSockets)
    {
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        while (static_cast<int>(others.count()) < otherSockets && others.connectOne() >= 0) {
        }
        accepted = server.connectOne();
    }
    LoopbackSockets others{"127.0.0.3"};
    LoopbackSockets server{"127.0.0.1"};
    int accepted = -1;
};

// The rows of both socket tables, headings left out.
double tableRows()
{
    double rows = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);
        while (std::getline(file, line))
            ++rows;
    }
    return rows;
}

template <class LookUp> void lookUpPeer(benchmark::State& state, const LookUp& lookUp)
{
    const Machine machine(static_cast<int>(state.range(0)));
    if (machine.accepted < 0 || static_cast<int>(machine.others.count()) < state.range(0)) {
        state.SkipWithError("the sockets could not be opened (descriptor limit?)");
        return;
    }
    for (auto _ : state) {
        const std::optional<uid_t> user = lookUp(machine.accepted);
        if (user != ::geteuid()) {
            state.SkipWithError("the caller's user was not found");
            return;
        }
        benchmark::DoNotOptimize(user);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["other_sockets"] = static_cast<double>(machine.others.count());
    state.counters["table_rows"] = tableRows();
}

void BM_PeerUserFromDiagnostics(benchmark::State& state)
{
    lookUpPeer(state, [](int socket) {
        const PeerUser peer = ConnectionPeerUser(socket);
        return peer.diagnosed ? peer.user : std::nullopt;
    });
}
BENCHMARK(BM_PeerUserFromDiagnostics)->Arg(0)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PeerUserFromTables(benchmark::State& state)
{
    lookUpPeer(state, [](int socket) { return ConnectionPeerUserFromTables(socket); });
}
BENCHMARK(BM_PeerUserFromTables)->Arg(0)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
