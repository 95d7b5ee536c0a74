#include "LocalSocketOwner.h"

#include "FileDescriptor.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cerrno>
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

bool isMapped(const Address& address)
{
    return std::all_of(address.begin(), address.begin() + 10, [](uint8_t b) { return b == 0; }) &&
           address[10] == 0xFF && address[11] == 0xFF;
}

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

// What the kernel's socket diagnostics said of one socket.
enum class Diagnosis
{
    Found,
    NoSuchSocket,
    // No answer to take: the diagnostics are missing (a kernel built
    // without them, a sandbox that forbids their sockets) or broke.
    Unavailable,
};

// The address of an endpoint as the diagnostics take it: four bytes of an
// IPv4 address, else the sixteen of an IPv6 one, in network order.
void putAddress(__be32 (&field)[4], const Address& address, bool ipv4)
{
    if (ipv4)
        std::memcpy(field, address.data() + 12, 4);
    else
        std::memcpy(field, address.data(), 16);
}

Endpoint endpointOf(const __be32 (&field)[4], __be16 port, bool ipv4)
{
    Endpoint endpoint;
    if (ipv4) {
        in_addr address{};
        std::memcpy(&address, field, 4);
        endpoint.address = mapped(address);
    } else {
        std::memcpy(endpoint.address.data(), field, 16);
    }
    endpoint.port = ntohs(port);
    return endpoint;
}

// How long the kernel may take to answer; it answers before the request's
// send returns, so this bounds only a kernel that does not answer at all.
constexpr timeval DiagnosisAnswerBound{1, 0};

// Asks the kernel for the one TCP socket whose own end is `local` and whose
// other end is `remote`, by its four values: the kernel looks it up in its
// table of connections as it does for an arriving packet, however many
// sockets the machine holds. Its user in `user` when found.
Diagnosis diagnoseSocket(const Endpoint& local, const Endpoint& remote, uid_t& user)
{
    const FileDescriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!netlink.valid())
        return Diagnosis::Unavailable;
    ::setsockopt(netlink.get(), SOL_SOCKET, SO_RCVTIMEO, &DiagnosisAnswerBound, sizeof DiagnosisAnswerBound);
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // A request without NLM_F_DUMP: the one socket of the four values.
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    const bool ipv4 = isMapped(local.address) && isMapped(remote.address);
    request.body.sdiag_family = ipv4 ? AF_INET : AF_INET6;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0U;
    putAddress(request.body.id.idiag_src, local.address, ipv4);
    putAddress(request.body.id.idiag_dst, remote.address, ipv4);
    request.body.id.idiag_sport = htons(local.port);
    request.body.id.idiag_dport = htons(remote.port);
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request))
        return Diagnosis::Unavailable;
    alignas(nlmsghdr) char answer[8192];
    const ssize_t got = ::recv(netlink.get(), answer, sizeof answer, 0);
    if (got <= 0)
        return Diagnosis::Unavailable;
    int left = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                return Diagnosis::Unavailable;
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            return error->error == -ENOENT ? Diagnosis::NoSuchSocket : Diagnosis::Unavailable;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        // The look-up falls back to a socket listening on the local end, as
        // for a packet that opens a connection: that one is no caller.
        if (message->idiag_state == TCP_LISTEN ||
            endpointOf(message->id.idiag_src, message->id.idiag_sport, ipv4) != local ||
            endpointOf(message->id.idiag_dst, message->id.idiag_dport, ipv4) != remote)
            return Diagnosis::NoSuchSocket;
        user = static_cast<uid_t>(message->idiag_uid);
        return Diagnosis::Found;
    }
    return Diagnosis::Unavailable;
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

PeerUser ConnectionPeerUser(int connectedSocket)
{
    const std::optional<Endpoint> ours = socketEnd(connectedSocket, false);
    const std::optional<Endpoint> peer = socketEnd(connectedSocket, true);
    if (!ours || !peer)
        return {};
    uid_t user = 0;
    const Diagnosis caller = diagnoseSocket(*peer, *ours, user);
    if (caller == Diagnosis::Found)
        return {user, true};
    // A kernel without the diagnostics of TCP answers every request "no
    // such socket": only diagnostics that find this socket's own end are
    // believed when they find no caller's.
    uid_t own = 0;
    if (caller == Diagnosis::NoSuchSocket && diagnoseSocket(*ours, *peer, own) == Diagnosis::Found)
        return {std::nullopt, true};
    return {ConnectionPeerUserFromTables(connectedSocket), false};
}

std::optional<uid_t> ConnectionPeerUserFromTables(int connectedSocket)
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
    return a == ipv6Loopback || (isMapped(a) && a[12] == 127);
}

std::optional<uid_t> ListeningPortUser(uint16_t port)
{
    return findUser([port](const TableRow& row) { return row.state == ListenState && row.local.port == port; });
}
