/*
 * Converts between byte streams and protocol frames, in both directions. Reading is layered: whole
 * frames and handshakes are built from length-checked blocks, and those from exact reads that loop
 * over a source which may deliver less than asked. Broken input ends in a ZazProtocolError, while
 * the header read last and the byte count stay available for the report. Writing appends
 * little-endian fields to strings and needs no state. A reader keeps its place in the stream, so
 * its calls must follow the order in which the frames arrive.
 */
#include "ZazWire.h"

#include <algorithm>
#include <cstring>

namespace zaz {

namespace {

// What this server takes and sends, announced in its handshake answer.
constexpr uint16_t kServerClasses[] = {ClassFileRequest,   ClassQuery,         ClassSqlStatement, ClassVersionQuery,
                                       ClassReportQuery,   ClassHl7Request,    ClassShownStudy,   ClassFileAnswer,
                                       ClassQueryAnswer,   ClassServerMessage, ClassVersionAnswer, ClassDataHandshake};

uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 unsigned bits before its shift; a top byte of 0x80 or more shifted by
// 24 as a plain int would run into the sign bit.
uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Once all bytes are handed out n is 0, which the reader takes as the end of the stream. The copy
// is skipped then, as an empty view may have a null data pointer.
size_t ZazMemorySource::readSome(uint8_t* data, size_t size)
{
    const size_t n = std::min(size, m_bytes.size() - m_pos);
    if (n > 0)
        std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

bool ZazFrameReader::readExactly(uint8_t* data, size_t size, bool atFrameStart)
{
    size_t got = 0;
    while (got < size) {
        const size_t n = m_source.readSome(data + got, size - got);
        if (n == 0) {
            // An end of stream is clean only before the first byte of a frame. After even one
            // byte, or inside a later field, the same end is an error.
            if (got == 0 && atFrameStart)
                return false;
            throw ZazProtocolError("frame cut short");
        }
        got += n;
        // Counted per piece, so bytes of a frame that is later cut short are included.
        m_bytesRead += n;
    }
    return true;
}

uint32_t ZazFrameReader::readLength(const char* which)
{
    uint8_t bytes[4];
    readExactly(bytes, 4, false);
    const uint32_t length = u32At(bytes);
    // The limit itself is allowed: 16777216 passes and 16777217 throws, before the block is
    // resized.
    if (length > kMaxBlockLength)
        throw ZazProtocolError(std::string(which) + " length " + std::to_string(length) + " over " +
                               std::to_string(kMaxBlockLength));
    return length;
}

void ZazFrameReader::readBlock(std::string& block, const char* which)
{
    // The block grows with the bytes that arrive: a peer that announces much
    // and sends little costs no more than it sent.
    constexpr size_t kPiece = 256 * 1024;
    const uint32_t length = readLength(which);
    block.clear();
    while (block.size() < length) {
        const size_t done = block.size();
        // A block of 600 KiB is read in pieces of 256, 256 and 88 KiB. A length of 0 skips the
        // loop and leaves the block empty.
        const size_t piece = std::min<size_t>(kPiece, length - done);
        block.resize(done + piece);
        readExactly(reinterpret_cast<uint8_t*>(block.data()) + done, piece, false);
    }
}

bool ZazFrameReader::readFrame(ZazFrame& frame)
{
    uint8_t header[6];
    // Cleared first, so that an error inside the next header is not reported with the previous
    // frame's values. It is filled again before the blocks are read, so a bad block length is
    // reported with its own header.
    m_last = ZazHeader{};
    if (!readExactly(header, 1, true))
        return false;
    readExactly(header + 1, 5, false);
    m_last = {u16At(header), u16At(header + 2), u16At(header + 4)};
    frame.header = m_last;
    readBlock(frame.block1, "block 1");
    readBlock(frame.block2, "block 2");
    return true;
}

ZazClientHello ZazFrameReader::readClientHello()
{
    ZazFrame frame;
    // A clean end, which readFrame reports as false, is an error here because a handshake is
    // required.
    if (!readFrame(frame))
        throw ZazProtocolError("connection closed before the handshake");
    if (frame.header.frameClass != ClassHandshake)
        throw ZazProtocolError("handshake of class " + std::to_string(frame.header.frameClass));
    if (frame.block1.size() % 4 != 0)
        throw ZazProtocolError("feature block of " + std::to_string(frame.block1.size()) +
                               " bytes, not a multiple of 4");
    ZazClientHello hello;
    hello.header = frame.header;
    const auto* p = reinterpret_cast<const uint8_t*>(frame.block1.data());
    // Each 4 bytes make one pair, version first: 01 00 03 00 becomes (1, 3). The multiple-of-4
    // check above keeps p + i + 2 inside the block.
    for (size_t i = 0; i < frame.block1.size(); i += 4)
        hello.features.emplace_back(u16At(p + i), u16At(p + i + 2));
    hello.identification = std::move(frame.block2);
    return hello;
}

uint16_t ZazFrameReader::readDataHandshake()
{
    uint8_t header[6];
    // False comes back only when the peer sent nothing; a header cut after 1 to 5 bytes throws
    // from readExactly itself.
    if (!readExactly(header, 6, true))
        throw ZazProtocolError("connection closed before the handshake");
    m_last = {u16At(header), u16At(header + 2), u16At(header + 4)};
    if (m_last.frameClass != ClassDataHandshake)
        throw ZazProtocolError("data handshake of class " + std::to_string(m_last.frameClass));
    // Both blocks must be empty: no length is taken on trust here.
    for (const char* which : {"block 1", "block 2"}) {
        uint8_t bytes[4];
        readExactly(bytes, 4, false);
        if (u32At(bytes) != 0)
            throw ZazProtocolError(std::string("data handshake ") + which + " length " +
                                   std::to_string(u32At(bytes)) + ", not empty");
    }
    return m_last.clientId;
}

void AppendU16(std::string& out, uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

// Lowest byte first: 258 is written as 02 01 00 00.
void AppendU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

std::string EncodeHeader(uint16_t version, uint16_t clientId, uint16_t frameClass)
{
    std::string out;
    AppendU16(out, version);
    AppendU16(out, clientId);
    AppendU16(out, frameClass);
    return out;
}

// The result is 14 bytes longer than the two blocks together: 6 for the header and 4 for each
// count. An empty block still gets its zero count. kMaxBlockLength is not applied here, and the
// counts hold only for blocks below 4 GiB.
std::string EncodeFrame(uint16_t version, uint16_t clientId, uint16_t frameClass, std::string_view block1,
                        std::string_view block2)
{
    std::string out = EncodeHeader(version, clientId, frameClass);
    AppendU32(out, uint32_t(block1.size()));
    out.append(block1);
    AppendU32(out, uint32_t(block2.size()));
    out.append(block2);
    return out;
}

std::string EncodeServerHello(uint16_t clientId, std::string_view text)
{
    // Every class is announced with version 1 as a (version, class) pair, the layout
    // readClientHello expects. The 12 classes make a block of 48 bytes.
    std::string features;
    for (uint16_t frameClass : kServerClasses) {
        AppendU16(features, 1);
        AppendU16(features, frameClass);
    }
    return EncodeFrame(1, clientId, ClassHandshake, features, text);
}

std::string HexToBytes(std::string_view hex)
{
    std::string out;
    // Holds the first digit of a pair until the second arrives, -1 meaning none is waiting. For
    // "4A", 4 is kept and then joined with 10 to 0x4A. Blanks do not touch it, so "4 A" gives the
    // same byte.
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\t')
            continue;
        const int digit = hexDigit(c);
        if (digit < 0)
            throw std::invalid_argument(std::string("not a hex digit: ") + c);
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(char(high << 4 | digit));
            high = -1;
        }
    }
    // A digit still waiting at the end has no partner. Empty or blank text passes and gives no
    // bytes.
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

} // namespace zaz
