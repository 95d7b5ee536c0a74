// Malformed input sent straight to the consumer's endpoint: each connection
// is closed by the ORB, no callback runs, the host neither falls over nor
// takes the memory the headers announce, and the link serves on afterwards.

#include "EventLinkTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <random>

namespace linktest {
namespace {

// A GIOP 1.2 request header (big-endian) announcing `size` bytes of body.
std::string giopHeader(uint32_t size)
{
    std::string header = "GIOP";
    header += char(1);
    header += char(2);
    header += char(0); // big-endian
    header += char(0); // Request
    for (int shift = 24; shift >= 0; shift -= 8)
        header += char((size >> shift) & 0xFF);
    return header;
}

// Sends the bytes (then ends its own sending when `halfClose`) and waits for
// the peer to close; true when it did within the deadline.
bool closedByPeer(int port, const std::string& bytes, bool halfClose, std::chrono::milliseconds deadline)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    bool closed = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
        if (halfClose)
            ::shutdown(fd, SHUT_WR);
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!closed && std::chrono::steady_clock::now() < end) {
            pollfd poller{fd, POLLIN, 0};
            if (::poll(&poller, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            closed = got <= 0; // a reply (a message error) may come first
        }
    }
    ::close(fd);
    return closed;
}

long residentKiB(Host& host)
{
    const std::string reply = host.command("rss");
    return reply.rfind("rss ", 0) == 0 ? std::stol(reply.substr(4)) : -1;
}

TEST_F(EventLinkTest, MalformedInputIsClosedByTheOrbAndReachesNoCallback)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    const std::string profile = corbatest::iiopProfile(m_naming.resolve("DevodirEvents"));
    std::istringstream words(profile);
    std::string iiop, version, hostName;
    int port = 0;
    words >> iiop >> version >> hostName >> port;
    ASSERT_EQ(hostName, "127.0.0.1");
    ASSERT_GT(port, 0);
    // One call first, so the memory below is measured with a working ORB.
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "warm"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    const long before = residentKiB(*host);
    ASSERT_GT(before, 0);

    const struct
    {
        const char* what;
        std::string bytes;
        bool halfClose;
    } cases[] = {{"header announcing 0xFFFFFFF0 bytes", giopHeader(0xFFFFFFF0u) + std::string(64, 'x'), false},
                 {"header announcing 64 MiB, above the limit", giopHeader(64u << 20) + std::string(64, 'y'), false},
                 {"header cut short", giopHeader(100).substr(0, 7), true}};
    // A stalled request is closed as an idle connection after ten seconds;
    // the cases wait side by side.
    std::vector<std::future<bool>> outcomes;
    for (const auto& c : cases)
        outcomes.push_back(std::async(std::launch::async, closedByPeer, port, c.bytes, c.halfClose, 30s));
    for (size_t i = 0; i < outcomes.size(); ++i)
        EXPECT_TRUE(outcomes[i].get()) << cases[i].what;
    // As many random inputs as 20 s allow (up to 500): each one is closed.
    std::mt19937 random(4061);
    const auto end = std::chrono::steady_clock::now() + 20s;
    int sent = 0;
    int closed = 0;
    for (; sent < 500 && std::chrono::steady_clock::now() < end; ++sent) {
        std::string bytes(64, '\0');
        for (char& c : bytes)
            c = char(random() & 0xFF);
        closed += closedByPeer(port, bytes, true, 30s) ? 1 : 0;
    }
    EXPECT_GT(sent, 0);
    EXPECT_EQ(closed, sent);

    EXPECT_TRUE(host->alive());
    EXPECT_FALSE(host->nextDelivery(delivery, 200ms)) << "malformed input reached a callback";
    // Far below what the headers announced.
    EXPECT_LT(residentKiB(*host) - before, 16 * 1024);
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "still serving"})), 0);
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("still serving"));
}

} // namespace
} // namespace linktest
