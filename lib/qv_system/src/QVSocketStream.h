#pragma once
// A standard input-output stream over a socket. One data area serves both
// directions: output written after a partial read overwrites the unread
// input, so a protocol reads each answer completely before it writes the
// next message. Writes collect in the area until it is full or flushed;
// reads poll the socket in steps of 100 ms until data comes or it fails.

#include "IQVSocket.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>

class QVSocketStreamBuffer : public std::streambuf
{
public:
    // The buffer deletes the socket unless ownsSocket is false.
    QVSocketStreamBuffer(IQVSocket* socket, int32_t size, bool ownsSocket = true);
    ~QVSocketStreamBuffer() override;

    QVSocketStreamBuffer(const QVSocketStreamBuffer&) = delete;
    QVSocketStreamBuffer& operator=(const QVSocketStreamBuffer&) = delete;

    virtual char* getData();
    // Receives into the data area; the byte count.
    virtual int32_t fillBuffer();
    // Sends what was written since the put area was last set.
    virtual int32_t sendBuffer();
    // Throws away what was written but not sent: the put position returns to
    // the start of the data area.
    void discardOutput();

    // While bounded, a read that receives nothing for the stall limit ends
    // the stream (as a closed connection does) and marks it stalled. A limit
    // of 0 or less waits for ever, as unbounded reads always do.
    void setStallLimit(int32_t milliseconds) { m_stallLimitMs = milliseconds; }
    int32_t stallLimit() const { return m_stallLimitMs; }
    void setBounded(bool bounded) { m_bounded = bounded; }
    bool stalled() const { return m_stalled; }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int sync() override;
    // Only the current put position is reported (tellp: the bytes waiting).
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;

private:
    int32_t m_size;
    std::unique_ptr<char[]> m_data;
    IQVSocket* m_socket;
    bool m_ownsSocket;
    // A receive failed (the peer closed, reset or the connection failed):
    // the stream has ended for good, and the socket is not asked again, so
    // one lost connection makes one receive failure, not one per read.
    bool m_ended = false;
    int32_t m_stallLimitMs = 0;
    bool m_bounded = false;
    bool m_stalled = false;
};

// Bounds the reads of a socket stream by its stall limit while it lives: the
// body of an answer whose sender stops in the middle ends instead of waiting
// for ever, while the wait for the next answer stays unbounded.
class StallBoundedReads
{
public:
    explicit StallBoundedReads(QVSocketStreamBuffer* buffer) : m_buffer(buffer)
    {
        if (m_buffer != nullptr)
            m_buffer->setBounded(true);
    }
    ~StallBoundedReads()
    {
        if (m_buffer != nullptr)
            m_buffer->setBounded(false);
    }
    StallBoundedReads(const StallBoundedReads&) = delete;
    StallBoundedReads& operator=(const StallBoundedReads&) = delete;

private:
    QVSocketStreamBuffer* m_buffer;
};

class QVSocketStream : public std::iostream
{
public:
    // Takes over the socket unless ownsSocket is false. Failures of sends
    // leave write() and flush() as the socket's QVNetworkException.
    QVSocketStream(IQVSocket* socket, int32_t size, bool ownsSocket = true);
    ~QVSocketStream() override;

    QVSocketStream(const QVSocketStream&) = delete;
    QVSocketStream& operator=(const QVSocketStream&) = delete;

    // Clears the state flags and drops the output written since the last
    // flush; input already buffered stays readable.
    virtual void reset();
    // Sends the pending output.
    virtual QVSocketStream& flush();
    virtual QVSocketStreamBuffer* getBuffer();
    virtual char* getData();

    // Reads exactly count bytes; "Connection down" when the connection ends
    // first (the bytes read so far stay in destination).
    void readFully(char* destination, int32_t count);

private:
    std::unique_ptr<QVSocketStreamBuffer> m_buffer;
};
