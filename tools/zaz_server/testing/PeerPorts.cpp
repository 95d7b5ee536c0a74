#include "PeerPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zaztest {

namespace {

using Clock = std::chrono::steady_clock;

// Only a broken start waits this long: a peer that starts slowly on a busy
// machine still listens well within it.
constexpr std::chrono::seconds PeerStartBound{60};

// The lowest port the system hands out by itself (Linux's default when its
// setting cannot be read).
uint16_t lowestEphemeralPort()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    if (range >> low && low > 2048 && low <= 65535)
        return static_cast<uint16_t>(low);
    return 32768;
}

bool canBind(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The inodes ("socket:[n]") of the sockets that listen on the TCP port, from
// the kernel's table ("local address:port", state 0A is LISTEN).
std::set<std::string> listeningSockets(uint16_t port)
{
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        const size_t colon = local.find(':');
        if (state == "0A" && colon != std::string::npos &&
            std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
            inodes.insert("socket:[" + inode + "]");
    }
    return inodes;
}

bool ownsOneOf(pid_t pid, const std::set<std::string>& inodes)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && inodes.count(target.string()) != 0)
            return true;
    }
    return false;
}

enum class PortStart { Listens, Taken };

// Waits until the peer listens on the port (Listens), or until it ended or
// another program listens there (Taken; the peer is then ended).
PortStart awaitListening(const PeerOnPort& peer, uint16_t port, Clock::time_point giveUp)
{
    while (true) {
        const pid_t pid = peer.pid();
        if (pid <= 0)
            return PortStart::Taken;
        const std::set<std::string> listening = listeningSockets(port);
        if (!listening.empty()) {
            if (ownsOneOf(pid, listening))
                return PortStart::Listens;
            // Another program's: the peer cannot bind the port while it stays.
            peer.kill();
            return PortStart::Taken;
        }
        if (Clock::now() > giveUp) {
            peer.kill();
            throw std::runtime_error(peer.name + " does not listen on port " + std::to_string(port) + " within " +
                                     std::to_string(PeerStartBound.count()) + " s: " + peer.log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

uint16_t FreeLoopbackPort()
{
    // Above the well-known and the usual registered ports, below the
    // system's own range.
    const uint16_t high = lowestEphemeralPort() - 1;
    const uint16_t low = high / 2;
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> pick(low, high);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = static_cast<uint16_t>(pick(random));
        if (canBind(port))
            return port;
    }
    throw std::runtime_error("no free port between " + std::to_string(low) + " and " + std::to_string(high));
}

bool ProcessListensOn(pid_t pid, uint16_t port)
{
    if (pid <= 0)
        return false;
    const std::set<std::string> listening = listeningSockets(port);
    return !listening.empty() && ownsOneOf(pid, listening);
}

uint16_t StartOnFreePort(const PeerOnPort& peer)
{
    constexpr int PortPicks = 5;
    const auto giveUp = Clock::now() + PeerStartBound;
    for (int pick = 1;; ++pick) {
        const uint16_t port = FreeLoopbackPort();
        peer.start(port);
        if (awaitListening(peer, port, giveUp) == PortStart::Listens)
            return port;
        if (pick == PortPicks)
            throw std::runtime_error(peer.name + " could not listen on any of " + std::to_string(PortPicks) +
                                     " free ports: " + peer.log());
    }
}

void StartOnPort(const PeerOnPort& peer, uint16_t port)
{
    const auto giveUp = Clock::now() + PeerStartBound;
    while (true) {
        peer.start(port);
        if (awaitListening(peer, port, giveUp) == PortStart::Listens)
            return;
        if (Clock::now() > giveUp)
            throw std::runtime_error(peer.name + " could not listen on port " + std::to_string(port) +
                                     ", held by another program, within " + std::to_string(PeerStartBound.count()) +
                                     " s: " + peer.log());
        // Another program holds the port: start again once it may be free.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace zaztest
