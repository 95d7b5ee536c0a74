#pragma once
// The frames of the image server protocol as the server reads and writes them:
// little endian u16 version, u16 client id, u16 class, then two blocks of a u32
// byte count followed by the bytes. The reader takes its bytes from a
// ZazByteSource, so the socket and the fuzz target's memory buffer share it.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zaz {

// Largest block the server takes in; a longer announced length is refused
// before anything is allocated.
constexpr uint32_t kMaxBlockLength = 16u * 1024u * 1024u;

enum FrameClass : uint16_t {
    ClassHandshake = 0,
    ClassFileRequest = 1,
    ClassQuery = 3,
    ClassSqlStatement = 4,
    ClassVersionQuery = 8,
    ClassFileAnswer = 17,
    ClassQueryAnswer = 19,
    ClassReportQuery = 21,
    ClassServerMessage = 23,
    ClassVersionAnswer = 24,
    ClassHl7Request = 25,
    ClassDataHandshake = 32,
    ClassShownStudy = 34,
};

// A frame the peer sent that breaks the protocol, or a connection that ended
// inside a frame. The text names the reason.
class ZazProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Where the reader's bytes come from.
class ZazByteSource
{
public:
    virtual ~ZazByteSource() = default;
    // Reads up to `size` bytes; 0 at the end of the stream.
    virtual size_t readSome(uint8_t* data, size_t size) = 0;
};

// A byte source over memory (the fuzz target and the unit tests).
class ZazMemorySource : public ZazByteSource
{
public:
    explicit ZazMemorySource(std::string_view bytes) : m_bytes(bytes) {}
    size_t readSome(uint8_t* data, size_t size) override;

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

struct ZazHeader {
    uint16_t version = 0;
    uint16_t clientId = 0;
    uint16_t frameClass = 0;
};

struct ZazFrame {
    ZazHeader header;
    std::string block1;
    std::string block2;
};

// The client's control handshake: its feature list as (version, class) pairs
// and its identification text (Windows-1252 bytes as sent).
struct ZazClientHello {
    ZazHeader header;
    std::vector<std::pair<uint16_t, uint16_t>> features;
    std::string identification;
};

class ZazFrameReader
{
public:
    explicit ZazFrameReader(ZazByteSource& source) : m_source(source) {}

    // Reads one whole frame. Returns false when the stream ends cleanly before
    // the first byte of a frame; throws ZazProtocolError for a frame cut short
    // or a block over kMaxBlockLength.
    bool readFrame(ZazFrame& frame);
    // The first frame of a control connection: class 0 with a feature block
    // (a byte count that is a multiple of 4) and a text.
    ZazClientHello readClientHello();
    // The first frame of a data connection: class 32 and two empty blocks.
    // Returns the client id it names.
    uint16_t readDataHandshake();

    // The header of the frame being read (for error reports).
    const ZazHeader& lastHeader() const { return m_last; }
    // Bytes taken from the source so far (0: the peer sent nothing at all).
    uint64_t bytesRead() const { return m_bytesRead; }

private:
    bool readExactly(uint8_t* data, size_t size, bool atFrameStart);
    uint32_t readLength(const char* which);
    void readBlock(std::string& block, const char* which);

    ZazByteSource& m_source;
    ZazHeader m_last;
    uint64_t m_bytesRead = 0;
};

// Little-endian building of outgoing frames.
void AppendU16(std::string& out, uint16_t value);
void AppendU32(std::string& out, uint32_t value);
std::string EncodeHeader(uint16_t version, uint16_t clientId, uint16_t frameClass);
std::string EncodeFrame(uint16_t version, uint16_t clientId, uint16_t frameClass, std::string_view block1,
                        std::string_view block2);
// The server's answer to a control handshake: the same layout with the given
// id, the server's own feature block and text.
std::string EncodeServerHello(uint16_t clientId, std::string_view text);

// Hexadecimal text (blanks allowed between byte pairs) to bytes; throws
// std::invalid_argument for anything else.
std::string HexToBytes(std::string_view hex);

} // namespace zaz
