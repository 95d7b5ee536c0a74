#pragma once
// A client of raw bytes over a plain socket, for the server's tests: it writes
// frames byte by byte as the protocol lays them out and reads what comes back
// with deadlines. It shares no code with the server or with the program's
// own protocol library.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zaztest {

struct RawFrame {
    uint16_t version = 0;
    uint16_t clientId = 0;
    uint16_t frameClass = 0;
    std::string block1;
    std::string block2;
};

// Frame bytes: u16 version, u16 id, u16 class, u32 + block 1, u32 + block 2.
std::string RawFrameBytes(uint16_t version, uint16_t clientId, uint16_t frameClass, const std::string& block1,
                          const std::string& block2);
std::string RawU32(uint32_t value);
// The program's own feature list (17 pairs) as a block.
std::string ClientFeatureBlock();

class ZazRawClient
{
public:
    ZazRawClient() = default;
    ~ZazRawClient();
    ZazRawClient(ZazRawClient&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ZazRawClient(const ZazRawClient&) = delete;
    ZazRawClient& operator=(const ZazRawClient&) = delete;

    // Connects to 127.0.0.1:port; false when refused.
    bool connect(uint16_t port);
    void send(const std::string& bytes);
    // Ends the writing side (the server sees the end of the stream).
    void shutdownWrite();
    void close();

    // Exactly `size` bytes; throws when the connection ends or the deadline passes.
    std::string readExactly(size_t size, std::chrono::milliseconds deadline = std::chrono::seconds(60));
    RawFrame readFrame(std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Reads and drops `size` bytes through a small buffer (large answers).
    void skip(size_t size, std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Waits until the server closes the connection; false when the deadline
    // passed first. Bytes still arriving are dropped.
    bool waitClosed(std::chrono::milliseconds deadline = std::chrono::seconds(60));

    // The control handshake: sends class 0 with the feature block and text and
    // reads the server's answer; returns the id it assigns.
    uint16_t handshake(const std::string& identification = "KV: 1.0.0.0 TESTSTATION",
                       const std::string& features = ClientFeatureBlock());
    // The 14-byte data handshake for an id.
    void dataHandshake(uint16_t id);

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace zaztest
