/*
 * Builds and parses length-prefixed binary frames by hand and moves them over one blocking TCP
 * socket to the loopback address. The free functions turn numbers into little-endian bytes and
 * assemble whole frames; the client sends those bytes and rebuilds a RawFrame from what comes
 * back. m_fd is the sole state: connect() sets it, close() resets it to -1, and sending or reading
 * comes between the two. Reads turn their deadline into a fixed end time and poll before each
 * recv, while send() has no deadline.
 */
#include "ZazRawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace zaztest {

namespace {

using Clock = std::chrono::steady_clock;

void appendU16(std::string& out, uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

uint32_t readU32(const std::string& bytes, size_t at)
{
    // The cast to uint8_t comes first because a signed char of 0xFF would widen to -1 and set all
    // the upper bits. The caller makes sure that four bytes are there from `at` on.
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t readU16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

} // namespace

std::string RawU32(uint32_t value)
{
    std::string out;
    // Lowest byte first: 300 (0x12C) gives 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
    return out;
}

std::string RawFrameBytes(uint16_t version, uint16_t clientId, uint16_t frameClass, const std::string& block1,
                          const std::string& block2)
{
    std::string out;
    appendU16(out, version);
    appendU16(out, clientId);
    appendU16(out, frameClass);
    // Both length fields are written even for empty blocks, so the shortest frame has 6 + 4 + 4 =
    // 14 bytes.
    out += RawU32(uint32_t(block1.size())) + block1 + RawU32(uint32_t(block2.size())) + block2;
    return out;
}

std::string ClientFeatureBlock()
{
    static const uint16_t pairs[17][2] = {{0, 256}, {1, 256}, {1, 32}, {1, 16}, {0, 16}, {1, 16},
                                          {1, 3},   {1, 17},  {1, 19}, {1, 4},  {1, 21}, {1, 23},
                                          {1, 8},   {1, 24},  {1, 9},  {1, 34}, {1, 5}};
    std::string block;
    // Pairs go out in table order and repeats stay ((1, 16) is there twice): 17 pairs of 4 bytes
    // make 68 bytes.
    for (const auto& pair : pairs) {
        appendU16(block, pair[0]);
        appendU16(block, pair[1]);
    }
    return block;
}

ZazRawClient::~ZazRawClient() { close(); }

bool ZazRawClient::connect(uint16_t port)
{
    // Drops an earlier connection, so that its descriptor does not leak when the client is reused.
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    // Small frames leave at once instead of waiting to be merged with later ones.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void ZazRawClient::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, which throws
        // below, instead of a SIGPIPE that would end the test process. The kernel may take only a
        // part, so the loop goes on from `done`.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("send failed");
        done += size_t(n);
    }
}

void ZazRawClient::shutdownWrite()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

void ZazRawClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 here a second close, such as the destructor's, does nothing and cannot hit a
    // descriptor number that was given out again.
    m_fd = -1;
}

std::string ZazRawClient::readExactly(size_t size, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    std::string bytes(size, '\0');
    size_t got = 0;
    // A size of 0 returns without touching the socket, which readFrame() needs for empty blocks.
    while (got < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd fd{m_fd, POLLIN, 0};
        // A negative timeout would make poll wait forever, so a passed deadline becomes 0: bytes
        // already there are still taken, otherwise the throw follows.
        const int ready = ::poll(&fd, 1, left < 0 ? 0 : int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            throw std::runtime_error("nothing within the deadline after " + std::to_string(got) + " bytes");
        const ssize_t n = ::recv(m_fd, bytes.data() + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("connection closed after " + std::to_string(got) + " bytes");
        got += size_t(n);
    }
    return bytes;
}

RawFrame ZazRawClient::readFrame(std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        return ms.count() < 0 ? std::chrono::milliseconds(0) : ms;
    };
    // Ten bytes are the three u16 fields and the length of block 1 at offset 6; the length of
    // block 2 can be read only after block 1 itself. All four reads share one end time.
    const std::string header = readExactly(10, left());
    RawFrame frame;
    frame.version = readU16(header, 0);
    frame.clientId = readU16(header, 2);
    frame.frameClass = readU16(header, 4);
    frame.block1 = readExactly(readU32(header, 6), left());
    frame.block2 = readExactly(readU32(readExactly(4, left()), 0), left());
    return frame;
}

void ZazRawClient::skip(size_t size, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    std::vector<char> buffer(1024 * 1024);
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd fd{m_fd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, left < 0 ? 0 : int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            throw std::runtime_error("nothing within the deadline");
        // The min keeps the read from eating bytes beyond `size`, which belong to what follows.
        // 2,500,000 bytes take at least three rounds through the 1 MiB buffer.
        const ssize_t n = ::recv(m_fd, buffer.data(), std::min(size, buffer.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("connection closed");
        size -= size_t(n);
    }
}

bool ZazRawClient::waitClosed(std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd fd{m_fd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, left < 0 ? 0 : int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // End of stream and errors such as a reset both count as closed; received bytes or an
        // interrupted call lead to another round.
        if (n == 0 || (n < 0 && errno != EINTR))
            return true;
    }
}

uint16_t ZazRawClient::handshake(const std::string& identification, const std::string& features)
{
    send(RawFrameBytes(1, 0, 0, features, identification));
    const RawFrame answer = readFrame();
    // Block 1 of the answer has to consist of whole 4-byte entries; an empty one passes too, as 0
    // % 4 is 0.
    if (answer.frameClass != 0 || answer.block1.size() % 4 != 0)
        throw std::runtime_error("unexpected handshake answer");
    return answer.clientId;
}

// For id 7 the bytes are 01 00 07 00 20 00 and then eight zeros, the lengths of the two empty
// blocks. No answer is read here.
void ZazRawClient::dataHandshake(uint16_t id) { send(RawFrameBytes(1, id, 32, {}, {})); }

} // namespace zaztest
