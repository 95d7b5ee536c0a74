#pragma once
// A byte buffer that knows its length. Raw bytes (NULs, blanks, line ends)
// travel in it; a NUL always follows the bytes so the block reads as a C string.
// Its stream form is "<size> <bytes>", the sized text of events and headers.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class TQVString;

class QVSizedChar
{
public:
    // The largest size the stream reader accepts. Sized texts come from other
    // programs and from media; anything larger is refused rather than allocated.
    static constexpr int32_t MaxStreamSize = 16 * 1024 * 1024;

    QVSizedChar() = default;
    QVSizedChar(const QVSizedChar& other);
    QVSizedChar(QVSizedChar&& other) noexcept = default;
    explicit QVSizedChar(const TQVString& text);
    virtual ~QVSizedChar() = default;

    QVSizedChar& operator=(const QVSizedChar& other);
    QVSizedChar& operator=(QVSizedChar&& other) noexcept = default;

    // Replaces the content with `count` bytes (a negative count empties it) and
    // returns the new size.
    int32_t set(const char* bytes, const int& count);
    // Frees the block: no data, size 0.
    void clear();

    // Null when the buffer was never filled.
    const char* getData() const { return m_data.get(); }
    int32_t getSize() const { return m_size; }

private:
    std::unique_ptr<char[]> m_data;
    int32_t m_size = 0;
};

// "<size> " then the raw bytes.
std::ostream& operator<<(std::ostream& os, const QVSizedChar& buffer);
// Reads "<size>", one separator byte, then exactly size bytes. A stream at its
// end gives an empty buffer quietly. A negative or oversized size, or fewer
// bytes than announced, fails the stream (failbit) and leaves the buffer empty;
// nothing beyond the announced bytes is ever read.
std::istream& operator>>(std::istream& is, QVSizedChar& buffer);
