#pragma once
// Shared helpers of the protocol tests: a socket over memory (what the peer
// sends is given up front, what the client writes is kept), frame bytes laid
// out by hand, and datasets built with DCMTK.

#include "IQVSocket.h"
#include "QVException.h"
#include "QVSocketStream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace iodtest {

// Hands out its input in pieces of at most `piece` bytes; past the end it
// reports a closed connection, as a real socket does.
class MemorySocket : public IQVSocket
{
public:
    explicit MemorySocket(std::string input = {}, size_t piece = 4096) : m_input(std::move(input)), m_piece(piece) {}

    const TQVString& getHost() const override { return m_host; }
    int getSocketHandle() const override { return -1; }
    int32_t getPort() const override { return 0; }
    int32_t connect() override { return 0; }
    QVSocketStream* receive(int32_t, char* buffer, int32_t size, int32_t* received) override
    {
        if (m_at >= m_input.size())
            throw QVNetworkException("Socket Closed.", __FILE__, __LINE__);
        const size_t count = std::min({m_input.size() - m_at, size_t(size), m_piece});
        std::copy_n(m_input.data() + m_at, count, buffer);
        m_at += count;
        if (received != nullptr)
            *received = int32_t(count);
        return nullptr;
    }
    int32_t send(const char* data, int32_t length) override
    {
        m_output.append(data, size_t(length));
        return length;
    }
    const TQVString& getLocalAddress() override { return m_host; }
    const TQVString& getPeerAddress() override { return m_host; }

    const std::string& output() const { return m_output; }
    size_t consumed() const { return m_at; }

private:
    TQVString m_host = "memory";
    std::string m_input;
    size_t m_piece;
    size_t m_at = 0;
    std::string m_output;
};

// A socket stream over a memory socket the test keeps.
struct MemoryStream {
    explicit MemoryStream(std::string input = {}, int32_t bufferSize = 65536, size_t piece = 4096)
        : socket(std::move(input), piece), stream(&socket, bufferSize, false)
    {
    }
    MemorySocket socket;
    QVSocketStream stream;
};

inline std::string u16(uint16_t value)
{
    return std::string{char(value & 0xFF), char(value >> 8)};
}

inline std::string u32(uint32_t value)
{
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

inline std::string frame(uint16_t version, uint16_t clientId, uint16_t messageClass, const std::string& block1,
                         const std::string& block2)
{
    return u16(version) + u16(clientId) + u16(messageClass) + u32(uint32_t(block1.size())) + block1 +
           u32(uint32_t(block2.size())) + block2;
}

} // namespace iodtest
