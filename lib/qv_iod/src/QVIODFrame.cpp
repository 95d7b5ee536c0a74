/*
 * Converts integers, headers, blocks and text to the protocol's little-endian bytes and back. The
 * readers all go through readOrThrow, so a broken read surfaces as a QVIODFrameError that says
 * where in the frame it happened. Block readers take the u32 length first and check it against a
 * bound before they allocate or read the content. readBlock and dropBlock both consume the whole
 * block, which leaves the stream at the field after it.
 */
#include "QVIODFrame.h"

#include "Cp1252.h"
#include "QVLog.h"
#include "QVSocketStream.h"

#include <algorithm>
#include <vector>

namespace qviod {

namespace {

// readFully's own failure says only "Connection down"; the frame error names
// where the frame broke off.
void readOrThrow(QVSocketStream& stream, char* destination, int32_t count, const TQVString& where,
                 bool frameStart = false)
{
    // A QVIODFrameError passes through unchanged; other QVExceptions are replaced by one that
    // names the place.
    try {
        stream.readFully(destination, count);
    } catch (const QVIODFrameError&) {
        throw;
    } catch (const QVException&) {
        QVIODFrameError error("frame cut short: " + where, __FILE__, __LINE__);
        // Only readHeader passes frameStart, so an end inside a block never counts as one between
        // frames.
        error.EndedBetweenFrames = frameStart && stream.gcount() == 0;
        throw error;
    }
}

} // namespace

// Shifting makes the byte order independent of the host: 0x1234 goes out as 34 12.
void writeU16(std::ostream& os, uint16_t value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    os.write(bytes, 2);
}

void writeU32(std::ostream& os, uint32_t value)
{
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char(value >> 24)};
    os.write(bytes, 4);
}

void writeHeader(std::ostream& os, uint16_t version, uint16_t clientId, uint16_t messageClass)
{
    writeU16(os, version);
    writeU16(os, clientId);
    writeU16(os, messageClass);
}

void writeBlock(std::ostream& os, std::string_view bytes)
{
    // An empty block is still sent, as four zero bytes of length.
    writeU32(os, uint32_t(bytes.size()));
    if (!bytes.empty())
        os.write(bytes.data(), std::streamsize(bytes.size()));
}

uint16_t wireClientId(int clientId)
{
    // Ids that do not fit 16 bits are sent as 0, so -1 and 65536 both give 0.
    return clientId < 0 || clientId > 0xFFFF ? 0 : uint16_t(clientId);
}

std::string wireText(const TQVString& text)
{
    size_t unencodable = 0;
    std::string bytes = Utf8ToCp1252(text, &unencodable);
    // Characters that cannot be encoded are logged but do not stop the message.
    if (unencodable > 0)
        QV_LOG(QV_LOG_WARN, "ZAZ text has " << unencodable << " characters outside Windows-1252: " << text);
    return bytes;
}

TQVString textFromWire(std::string_view bytes)
{
    return Cp1252ToUtf8(bytes);
}

namespace {

// A size field of a request: decimal digits only, within 32 bits.
std::optional<uint32_t> sizeField(std::string_view text)
{
    // Ten digits hold any 32-bit number, and the limit keeps the uint64_t sum from overflowing.
    // 4294967295 passes; 4294967296 is refused after the loop.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return uint32_t(value);
}

} // namespace

// "a|500|1000" and "a|500" both give 500, while "a" and "a|b" give nothing.
std::optional<uint32_t> requestedFileBound(std::string_view request)
{
    const size_t last = request.rfind('|');
    if (last == std::string_view::npos)
        return std::nullopt;
    const std::string_view head = request.substr(0, last);
    const size_t before = head.rfind('|');
    if (before != std::string_view::npos) {
        // name|length|offset: the range's length bounds the answer.
        const std::optional<uint32_t> length = sizeField(head.substr(before + 1));
        // Both fields must be numbers to count as a range. Otherwise the last field alone is taken
        // as the size, so "a|b|500" gives 500.
        if (length && sizeField(request.substr(last + 1)))
            return length;
    }
    return sizeField(request.substr(last + 1));
}

TQVString blockContext(uint16_t messageClass, int block, uint32_t length)
{
    return "class " + TQVString(int(messageClass)) + " block " + TQVString(block) + " length " +
           TQVString(std::to_string(length));
}

FrameHeader readHeader(QVSocketStream& stream)
{
    unsigned char bytes[HeaderSize];
    readOrThrow(stream, reinterpret_cast<char*>(bytes), HeaderSize, "header", true);
    FrameHeader header;
    header.version = uint16_t(bytes[0] | (bytes[1] << 8));
    header.clientId = uint16_t(bytes[2] | (bytes[3] << 8));
    header.messageClass = uint16_t(bytes[4] | (bytes[5] << 8));
    return header;
}

uint32_t readU32(QVSocketStream& stream, uint16_t messageClass, int block, const char* what)
{
    unsigned char bytes[4];
    readOrThrow(stream, reinterpret_cast<char*>(bytes), 4,
                "class " + TQVString(int(messageClass)) + " block " + TQVString(block) + " " + what);
    // Each byte is widened before its shift, as a top byte from 0x80 up would otherwise reach the
    // sign bit of an int.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

uint32_t readBlockLength(QVSocketStream& stream, uint16_t messageClass, int block, uint32_t bound)
{
    const uint32_t length = readU32(stream, messageClass, block, "length");
    // A length equal to the bound is accepted.
    if (length > bound)
        throw QVIODFrameError("block past its bound: " + blockContext(messageClass, block, length), __FILE__,
                              __LINE__);
    return length;
}

void readBytes(QVSocketStream& stream, char* destination, uint32_t count, uint16_t messageClass, int block,
               uint32_t length)
{
    if (count == 0)
        return;
    // The count must fit an int32_t. It may be just one piece of the block, so the declared length
    // is passed separately for the error text.
    readOrThrow(stream, destination, int32_t(count), blockContext(messageClass, block, length));
}

std::string readBlock(QVSocketStream& stream, uint16_t messageClass, int block)
{
    const uint32_t length = readBlockLength(stream, messageClass, block);
    std::string bytes(length, '\0');
    readBytes(stream, bytes.data(), length, messageClass, block, length);
    return bytes;
}

void dropBytes(QVSocketStream& stream, uint64_t count, uint32_t piece, uint16_t messageClass, int block,
               uint32_t length)
{
    if (count == 0)
        return;
    // The buffer never exceeds one piece, however much is dropped: a count of 10 with a piece of 4
    // reads 4, 4 and 2. The piece must be above zero, or count would never shrink.
    std::vector<char> buffer(size_t(std::min<uint64_t>(count, piece)));
    while (count > 0) {
        const uint32_t now = uint32_t(std::min<uint64_t>(count, buffer.size()));
        readBytes(stream, buffer.data(), now, messageClass, block, length);
        count -= now;
    }
}

void dropBlock(QVSocketStream& stream, uint16_t messageClass, int block)
{
    // The bound holds for dropped blocks too, so an oversized one throws instead of being skipped.
    const uint32_t length = readBlockLength(stream, messageClass, block);
    dropBytes(stream, length, DiscardPiece, messageClass, block, length);
}

} // namespace qviod
