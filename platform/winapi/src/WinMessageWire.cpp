/*
 * Packs a window message into one flat byte frame and unpacks it at the other end. The sender
 * builds its frame with encodeRequest and reads the answer with decodeReply; the receiver feeds
 * arriving bytes to a RequestReader until it is Complete or Invalid, and encodeReply makes the
 * answer. The order of the put calls fixes the offsets that the get calls read, so both sides must
 * change together.
 */
#include "WinMessageWire.h"

#include <algorithm>
#include <cstring>

namespace winwire {

namespace {

constexpr uint32_t kRequestMagic = 0x314D5644u; // "DVM1"
constexpr uint32_t kReplyMagic = 0x31525644u;   // "DVR1"
constexpr uint32_t kFlagReplyWanted = 1u;

template <class T>
void put(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Copies instead of casting the pointer, since the bytes may not be aligned for T. It checks no
// length: the caller must have sizeof(T) bytes there.
template <class T>
T get(const char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

// Both refusals come before the clear, so a refused request leaves the caller's frame as it was.
bool encodeRequest(const Request& request, std::string& frame)
{
    if (request.data.size() > kMaxCopyDataBytes)
        return false;
    if (!request.data.empty() && request.message != WM_COPYDATA)
        return false;
    frame.clear();
    frame.reserve(kRequestHeaderSize + request.data.size());
    put<uint32_t>(frame, kRequestMagic);
    put<uint32_t>(frame, request.replyWanted ? kFlagReplyWanted : 0u);
    put<uint32_t>(frame, request.message);
    // Other messages send 0 here, because parseHeader refuses a nonzero dwData on them.
    put<uint32_t>(frame, request.message == WM_COPYDATA ? request.dwData : 0u);
    put<uint64_t>(frame, static_cast<uint64_t>(request.wParam));
    put<int64_t>(frame, request.message == WM_COPYDATA ? 0 : static_cast<int64_t>(request.lParam));
    put<uint32_t>(frame, static_cast<uint32_t>(request.data.size()));
    put<uint32_t>(frame, 0u);
    frame += request.data;
    return true;
}

std::string encodeReply(LRESULT result)
{
    std::string frame;
    put<uint32_t>(frame, kReplyMagic);
    put<uint32_t>(frame, 0u);
    put<int64_t>(frame, static_cast<int64_t>(result));
    return frame;
}

bool decodeReply(const char* bytes, size_t size, LRESULT& result)
{
    // The size is tested first, so a short buffer is never read.
    if (size != kReplySize || get<uint32_t>(bytes) != kReplyMagic || get<uint32_t>(bytes + 4) != 0u)
        return false;
    result = static_cast<LRESULT>(get<int64_t>(bytes + 8));
    return true;
}

// Needs the full 40 header bytes. The fields are stored before they are checked, so an Invalid
// reader may hold refused values.
void RequestReader::parseHeader()
{
    const char* h = m_header.data();
    const uint32_t flags = get<uint32_t>(h + 4);
    m_request.message = get<uint32_t>(h + 8);
    m_request.dwData = get<uint32_t>(h + 12);
    m_request.wParam = static_cast<WPARAM>(get<uint64_t>(h + 16));
    m_request.lParam = static_cast<LPARAM>(get<int64_t>(h + 24));
    m_dataSize = get<uint32_t>(h + 32);
    m_request.replyWanted = (flags & kFlagReplyWanted) != 0;

    if (get<uint32_t>(h) != kRequestMagic) {
        m_error = "not a message frame";
    } else if ((flags & ~kFlagReplyWanted) != 0 || get<uint32_t>(h + 36) != 0) {
        m_error = "unknown frame flags";
    } else if (m_dataSize > kMaxCopyDataBytes) {
        m_error = "copy data of " + std::to_string(m_dataSize) + " bytes exceeds the limit";
    } else if (m_request.message != WM_COPYDATA && (m_dataSize != 0 || m_request.dwData != 0)) {
        m_error = "data on a message other than WM_COPYDATA";
    } else if (m_request.message == WM_COPYDATA && !m_request.replyWanted) {
        m_error = "WM_COPYDATA must be sent, not posted";
    }
    if (!m_error.empty()) {
        m_state = State::Invalid;
        return;
    }
    // Reserved only after the limit check, so a huge announced size allocates nothing.
    m_request.data.reserve(m_dataSize);
    if (m_dataSize == 0)
        m_state = State::Complete;
}

// Input may be split anywhere. With 10 data bytes, a call with 30 bytes uses all of them; a next
// one with 25 uses 10 for the header and 10 for the data and returns 20, leaving 5 to the caller.
size_t RequestReader::feed(const char* bytes, size_t size)
{
    size_t used = 0;
    if (m_state != State::NeedMore)
        return 0;
    if (m_header.size() < kRequestHeaderSize) {
        const size_t take = std::min(size, kRequestHeaderSize - m_header.size());
        m_header.append(bytes, take);
        used += take;
        if (m_header.size() < kRequestHeaderSize)
            return used;
        parseHeader();
        if (m_state != State::NeedMore)
            return used;
    }
    const size_t take = std::min(size - used, static_cast<size_t>(m_dataSize) - m_request.data.size());
    m_request.data.append(bytes + used, take);
    used += take;
    if (m_request.data.size() == m_dataSize)
        m_state = State::Complete;
    return used;
}

} // namespace winwire
