#pragma once
// The frames window messages travel in between the instances of the
// program, over the Unix-domain socket of the receiving window. One
// connection carries one request and, when the sender waits for it, one
// reply. Both ends run on the same machine, so numbers are in host order.
//
// Request (40 bytes, then the copy-data bytes):
//   magic "DVM1", flags (1: reply wanted), message, dwData,
//   wParam (64 bits), lParam (64 bits), byte count, 0.
// Reply (16 bytes): magic "DVR1", 0, result (64 bits).
//
// Only WM_COPYDATA carries bytes; its lParam is not sent (the receiver points
// it at a record of its own). Other messages carry wParam and lParam as
// numbers. A reader accepts at most kMaxCopyDataBytes and refuses anything
// that is not a well-formed frame.

#include "WinMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace winwire {

constexpr size_t kRequestHeaderSize = 40;
constexpr size_t kReplySize = 16;
constexpr uint32_t kMaxCopyDataBytes = 16u * 1024u * 1024u;

struct Request {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool replyWanted = true;
    uint32_t dwData = 0;
    std::string data;
};

// The request's frame; false (nothing written) when it cannot travel: bytes
// on a message other than WM_COPYDATA, or more than kMaxCopyDataBytes.
bool encodeRequest(const Request& request, std::string& frame);
std::string encodeReply(LRESULT result);
// The result of a kReplySize-byte reply; false when it is not a reply frame.
bool decodeReply(const char* bytes, size_t size, LRESULT& result);

// Reads one request from the bytes of a connection as they arrive.
class RequestReader
{
public:
    enum class State { NeedMore, Complete, Invalid };

    // Takes bytes and returns how many it used; once the request is complete
    // or invalid it takes no more.
    size_t feed(const char* bytes, size_t size);

    State state() const { return m_state; }
    // The request, once complete.
    const Request& request() const { return m_request; }
    // Why the bytes were refused, once invalid.
    const std::string& error() const { return m_error; }

private:
    void parseHeader();

    State m_state = State::NeedMore;
    std::string m_header;
    uint32_t m_dataSize = 0;
    Request m_request;
    std::string m_error;
};

} // namespace winwire
