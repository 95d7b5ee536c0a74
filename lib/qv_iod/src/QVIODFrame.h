#pragma once
// The frame every image server message uses, in both directions: little
// endian u16 version, u16 client id, u16 message class, then two blocks, each
// a u32 byte count followed by its bytes. Here are the pieces the handlers and
// the connections build frames from, and the bounds on what a peer may announce.

#include "QVException.h"
#include "TQVString.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

class QVSocketStream;

namespace qviod {

// Every frame this client writes carries version 1.
constexpr uint16_t FrameVersion = 1;
// A header is three u16 fields; the shortest frame (two empty blocks) is 14 bytes.
constexpr int32_t HeaderSize = 6;
// The largest block taken from the server, except the content of a file.
constexpr uint32_t MaxBlockLength = 16u * 1024u * 1024u;
// File content is read in steps of at most this many bytes.
constexpr uint32_t FileContentStep = 62914560u;
// File content that cannot be held is dropped in pieces of this size.
constexpr uint32_t FileDropPiece = 51200u;
// Discarded blocks are dropped in pieces of this size.
constexpr uint32_t DiscardPiece = 65536u;

// The handler key of a message class: version << 16 | class.
constexpr uint32_t ident(uint16_t version, uint16_t messageClass)
{
    return (uint32_t(version) << 16) | messageClass;
}

// A frame the server sent that breaks the protocol, or a connection that
// ended inside a frame. The text names class, block and length. Not a
// network exception: the socket's own failure, when there was one, has
// already said that the connection went, and a frame that breaks the
// protocol is no lost connection.
class QVIODFrameError : public QVException
{
public:
    QVIODFrameError(const TQVString& reason, const TQVString& file, int32_t line) : QVException(reason, file, line)
    {
    }
    // The connection ended before the first byte of a frame's header: the
    // server closed it between frames, as a server that stops does.
    bool EndedBetweenFrames = false;
};

struct FrameHeader {
    uint16_t version = 0;
    uint16_t clientId = 0;
    uint16_t messageClass = 0;
};

void writeU16(std::ostream& os, uint16_t value);
void writeU32(std::ostream& os, uint32_t value);
void writeHeader(std::ostream& os, uint16_t version, uint16_t clientId, uint16_t messageClass);
// A block: its byte count, then the bytes.
void writeBlock(std::ostream& os, std::string_view bytes);

// The client id as a frame carries it (a store without an id gives 0).
uint16_t wireClientId(int clientId);

// A text as the wire carries it (Windows-1252); characters the code page
// lacks are replaced and logged at WARN.
std::string wireText(const TQVString& text);
// A text from the wire back to the program's UTF-8.
TQVString textFromWire(std::string_view bytes);

// The three header fields; a connection that ends first throws QVIODFrameError.
FrameHeader readHeader(QVSocketStream& stream);
// A u32 in a frame of the class (block 1 or 2 named for the error text).
uint32_t readU32(QVSocketStream& stream, uint16_t messageClass, int block, const char* what);
// A block's byte count, refused (QVIODFrameError) past `bound` before
// anything is allocated.
uint32_t readBlockLength(QVSocketStream& stream, uint16_t messageClass, int block,
                         uint32_t bound = MaxBlockLength);
// A whole block (its byte count within MaxBlockLength).
std::string readBlock(QVSocketStream& stream, uint16_t messageClass, int block);
// Exactly `count` bytes into `destination`.
void readBytes(QVSocketStream& stream, char* destination, uint32_t count, uint16_t messageClass, int block,
               uint32_t length);
// Reads and drops `count` bytes in pieces of `piece` bytes.
void dropBytes(QVSocketStream& stream, uint64_t count, uint32_t piece, uint16_t messageClass, int block,
               uint32_t length);
// Reads and drops a whole block of any announced length up to MaxBlockLength.
void dropBlock(QVSocketStream& stream, uint16_t messageClass, int block);

// The most content bytes a file answer to the request may carry: the size a
// request names ("name|expected size", a partial "name|120000") or the
// length of a byte range ("name|length|offset"); none for a request without
// a size (a plain name, "name|OFFSETS").
std::optional<uint32_t> requestedFileBound(std::string_view request);

// "class 19 block 1 length 12", the context of every frame error.
TQVString blockContext(uint16_t messageClass, int block, uint32_t length);

} // namespace qviod
