#include "LocalSocketOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// An address as the tables hold it, IPv4 addresses mapped into IPv6.
using Address = std::array<uint8_t, 16>;

struct Endpoint
{
    Address address{};
    uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

// The state of a listening socket in the tables.
constexpr unsigned ListenState = 0x0A;

Address mapped(const in_addr& ipv4)
{
    Address address{};
    address[10] = 0xFF;
    address[11] = 0xFF;
    std::memcpy(address.data() + 12, &ipv4, 4);
    return address;
}

std::optional<Endpoint> endpointOf(const sockaddr_storage& storage)
{
    Endpoint endpoint;
    if (storage.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(storage);
        endpoint.address = mapped(ipv4.sin_addr);
        endpoint.port = ntohs(ipv4.sin_port);
        return endpoint;
    }
    if (storage.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(storage);
        std::memcpy(endpoint.address.data(), &ipv6.sin6_addr, 16);
        endpoint.port = ntohs(ipv6.sin6_port);
        return endpoint;
    }
    return std::nullopt;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and the port (IPv6): the kernel
// prints each 32-bit word of the address as the number it holds in memory.
std::optional<Endpoint> parseEndpoint(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || (colon != 8 && colon != 32))
        return std::nullopt;
    Endpoint endpoint;
    Address raw{};
    for (size_t word = 0; word < colon / 8; ++word) {
        const std::string digits = text.substr(word * 8, 8);
        char* end = nullptr;
        const uint32_t value = static_cast<uint32_t>(std::strtoul(digits.c_str(), &end, 16));
        if (end != digits.c_str() + digits.size())
            return std::nullopt;
        std::memcpy(raw.data() + word * 4, &value, 4);
    }
    if (colon == 8) {
        in_addr ipv4{};
        std::memcpy(&ipv4, raw.data(), 4);
        endpoint.address = mapped(ipv4);
    } else {
        endpoint.address = raw;
    }
    char* end = nullptr;
    const std::string port = text.substr(colon + 1);
    const unsigned long value = std::strtoul(port.c_str(), &end, 16);
    if (port.empty() || *end != '\0' || value > 0xFFFF)
        return std::nullopt;
    endpoint.port = static_cast<uint16_t>(value);
    return endpoint;
}

struct TableRow
{
    Endpoint local;
    Endpoint remote;
    unsigned state = 0;
    uid_t user = 0;
};

// Every row of both tables until `match` takes one; its user.
template <class Match> std::optional<uid_t> findUser(const Match& match)
{
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line); // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits;
            unsigned long user = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> user))
                continue;
            const std::optional<Endpoint> localEnd = parseEndpoint(local);
            const std::optional<Endpoint> remoteEnd = parseEndpoint(remote);
            if (!localEnd || !remoteEnd)
                continue;
            TableRow row{*localEnd, *remoteEnd, static_cast<unsigned>(std::strtoul(state.c_str(), nullptr, 16)),
                         static_cast<uid_t>(user)};
            if (match(row))
                return row.user;
        }
    }
    return std::nullopt;
}

std::optional<Endpoint> socketEnd(int socket, bool peer)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    const int result = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &length)
                            : ::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length);
    if (result != 0)
        return std::nullopt;
    return endpointOf(storage);
}

} // namespace

std::optional<uid_t> ConnectionPeerUser(int connectedSocket)
{
    const std::optional<Endpoint> ours = socketEnd(connectedSocket, false);
    const std::optional<Endpoint> peer = socketEnd(connectedSocket, true);
    if (!ours || !peer)
        return std::nullopt;
    return findUser([&](const TableRow& row) {
        return row.state != ListenState && row.local == *peer && row.remote == *ours;
    });
}

bool PeerIsLoopback(int connectedSocket)
{
    const std::optional<Endpoint> peer = socketEnd(connectedSocket, true);
    if (!peer)
        return false;
    const Address& a = peer->address;
    static const Address ipv6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const bool ipv4Mapped = std::all_of(a.begin(), a.begin() + 10, [](uint8_t b) { return b == 0; }) &&
                            a[10] == 0xFF && a[11] == 0xFF;
    return a == ipv6Loopback || (ipv4Mapped && a[12] == 127);
}

std::optional<uid_t> ListeningPortUser(uint16_t port)
{
    return findUser([port](const TableRow& row) { return row.state == ListenState && row.local.port == port; });
}
