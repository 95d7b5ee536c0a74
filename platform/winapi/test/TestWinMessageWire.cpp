/*
 * Checks the byte format in which window messages and their replies travel. A Request is encoded
 * into one frame, and a RequestReader takes the frame's bytes in pieces of any size, asking for
 * more until the request is complete or invalid. The tests compare what comes out with what went
 * in, and spoil valid frames to see them refused. Replies have a separate encoder and decoder
 * without a reader.
 */
#include "WinMessageWire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using winwire::Request;
using winwire::RequestReader;

// replyWanted keeps its default, which the first test sees arrive as true; a WM_COPYDATA frame
// without it is refused.
Request copyData(uint32_t dwData, std::string bytes)
{
    Request request;
    request.message = WM_COPYDATA;
    request.dwData = dwData;
    request.data = std::move(bytes);
    return request;
}

// EXPECT is used because googletest's ASSERT macros return without a value and so do not fit a
// function that returns one.
std::string frameOf(const Request& request)
{
    std::string frame;
    EXPECT_TRUE(winwire::encodeRequest(request, frame));
    return frame;
}

TEST(WinMessageWire, CopyDataTravelsByteForByteWhenFedInPieces)
{
    // A text without a NUL and with bytes of every kind.
    std::string bytes = "abc";
    // The length is given because the literal starts with a NUL, at which a plain C string would
    // end. The bytes are 00, FF and 0A.
    bytes += std::string("\0\xff\x0a", 3);
    const std::string frame = frameOf(copyData(0xFFFF0000u, bytes));
    RequestReader reader;
    for (char c : frame) {
        // Checked before every byte, so the request can become complete only with the very last
        // one.
        EXPECT_EQ(reader.state(), RequestReader::State::NeedMore);
        EXPECT_EQ(reader.feed(&c, 1), 1u);
    }
    ASSERT_EQ(reader.state(), RequestReader::State::Complete);
    EXPECT_EQ(reader.request().message, WM_COPYDATA);
    EXPECT_EQ(reader.request().dwData, 0xFFFF0000u);
    EXPECT_EQ(reader.request().data, bytes);
    EXPECT_TRUE(reader.request().replyWanted);
    // Bytes after the request are not taken.
    EXPECT_EQ(reader.feed("x", 1), 0u);
}

TEST(WinMessageWire, PlainMessagesCarryTheirNumbers)
{
    Request request;
    request.message = WM_USER + 3394;
    request.wParam = 7;
    // A negative value shows that the sign survives the trip.
    request.lParam = -5;
    request.replyWanted = false;
    const std::string frame = frameOf(request);
    RequestReader reader;
    EXPECT_EQ(reader.feed(frame.data(), frame.size()), frame.size());
    ASSERT_EQ(reader.state(), RequestReader::State::Complete);
    EXPECT_EQ(reader.request().message, WM_USER + 3394);
    EXPECT_EQ(reader.request().wParam, 7u);
    EXPECT_EQ(reader.request().lParam, -5);
    EXPECT_FALSE(reader.request().replyWanted);
}

TEST(WinMessageWire, RepliesRoundTripAndOthersAreRefused)
{
    const std::string reply = winwire::encodeReply(-99);
    LRESULT result = 0;
    ASSERT_TRUE(winwire::decodeReply(reply.data(), reply.size(), result));
    EXPECT_EQ(result, -99);
    std::string bad = reply;
    // A wrong first byte and, below, a reply one byte short must both be refused.
    bad[0] = 'X';
    EXPECT_FALSE(winwire::decodeReply(bad.data(), bad.size(), result));
    EXPECT_FALSE(winwire::decodeReply(reply.data(), reply.size() - 1, result));
}

TEST(WinMessageWire, TooMuchOrMisplacedDataIsNotEncoded)
{
    std::string frame;
    // One byte over the limit. The second request is small enough but carries data with a message
    // other than WM_COPYDATA, which is not allowed either.
    EXPECT_FALSE(winwire::encodeRequest(copyData(0, std::string(winwire::kMaxCopyDataBytes + 1, 'x')), frame));
    Request request;
    request.message = WM_USER;
    request.data = "x";
    EXPECT_FALSE(winwire::encodeRequest(request, frame));
}

// Frames that must be refused, as a change to a valid header.
struct Garbage {
    const char* name;
    void (*spoil)(std::string& frame);
};

// Copies the bytes because a position in a string need not be aligned for a 32-bit value. The
// caller keeps offset + 4 within the frame, as nothing is checked here.
void putU32(std::string& frame, size_t offset, uint32_t value)
{
    std::memcpy(frame.data() + offset, &value, sizeof(value));
}

class WinMessageWireGarbage : public ::testing::TestWithParam<Garbage>
{
};

TEST_P(WinMessageWireGarbage, IsRefusedWithoutReadingFurther)
{
    // Valid as it stands, so a refusal can only come from the one change made next.
    std::string frame = frameOf(copyData(1, "hello"));
    GetParam().spoil(frame);
    RequestReader reader;
    reader.feed(frame.data(), frame.size());
    EXPECT_EQ(reader.state(), RequestReader::State::Invalid);
    EXPECT_FALSE(reader.error().empty());
}

// The changes show the header's layout: magic at 0, flags at 4, message at 8, data count at 32 and
// a reserved word at 36. HugeCount has the largest 32-bit count, where adding a header size in 32
// bits would wrap round. The HTTP text is padded to 58 bytes, longer than those 40 header bytes,
// so it is refused for its content and not for being short.
INSTANTIATE_TEST_SUITE_P(
    Frames, WinMessageWireGarbage,
    ::testing::Values(
        Garbage{"WrongMagic", [](std::string& f) { f[0] = 'G'; }},
        Garbage{"UnknownFlags", [](std::string& f) { putU32(f, 4, 0x80000001u); }},
        Garbage{"ReservedWordSet", [](std::string& f) { putU32(f, 36, 1); }},
        Garbage{"OverLimit", [](std::string& f) { putU32(f, 32, winwire::kMaxCopyDataBytes + 1); }},
        Garbage{"HugeCount", [](std::string& f) { putU32(f, 32, 0xFFFFFFFFu); }},
        Garbage{"DataOnAnotherMessage", [](std::string& f) { putU32(f, 8, WM_USER); }},
        Garbage{"PostedCopyData", [](std::string& f) { putU32(f, 4, 0); }},
        Garbage{"TextInsteadOfFrame", [](std::string& f) { f = std::string("GET / HTTP/1.0\r\n\r\n") + std::string(40, ' '); }}),
    [](const ::testing::TestParamInfo<Garbage>& info) { return std::string(info.param.name); });

} // namespace
