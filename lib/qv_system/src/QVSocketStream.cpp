/*
 * Adapts a socket to the standard stream interface. Written bytes fill the put area and reach the
 * socket through overflow() or sync(); a read that runs dry goes through underflow() to
 * fillBuffer(), which repeats until bytes arrive or the receive throws. The two directions report
 * failure differently: a failed receive becomes the end of the stream, while a failed send passes
 * on as an exception.
 */
#include "QVSocketStream.h"

#include "OutputDebugString.h"
#include "QVException.h"

#include <algorithm>

namespace {
const int32_t FillWaitMs = 100;
}

QVSocketStreamBuffer::QVSocketStreamBuffer(IQVSocket* socket, int32_t size, bool ownsSocket)
    : m_size(std::max<int32_t>(size, 1)), m_data(new char[static_cast<size_t>(m_size)]), m_socket(socket),
      m_ownsSocket(ownsSocket)
{
    setp(m_data.get(), m_data.get() + m_size);
}

QVSocketStreamBuffer::~QVSocketStreamBuffer()
{
    OutputDebugStringA("«» ~QVSocketStreamBuffer called\n");
    if (m_ownsSocket)
        delete m_socket;
}

char* QVSocketStreamBuffer::getData()
{
    return m_data.get();
}

int32_t QVSocketStreamBuffer::fillBuffer()
{
    int32_t received = 0;
    m_socket->receive(FillWaitMs, m_data.get(), m_size, &received);
    return received;
}

int32_t QVSocketStreamBuffer::sendBuffer()
{
    return m_socket->send(pbase(), static_cast<int32_t>(pptr() - pbase()));
}

int QVSocketStreamBuffer::sync()
{
    // If the send throws, the put area is left as it was, so the pending bytes stay until
    // discardOutput() drops them.
    sendBuffer();
    discardOutput();
    return 0;
}

void QVSocketStreamBuffer::discardOutput()
{
    setp(m_data.get(), m_data.get() + m_size);
}

QVSocketStreamBuffer::int_type QVSocketStreamBuffer::overflow(int_type c)
{
    sync();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    // sync() has emptied the area and m_size is at least 1, so there is room for this character.
    m_data[0] = traits_type::to_char_type(c);
    pbump(1);
    return static_cast<unsigned char>(traits_type::to_char_type(c));
}

QVSocketStreamBuffer::int_type QVSocketStreamBuffer::underflow()
{
    if (m_ended)
        return traits_type::eof();
    try {
        int32_t count = 0;
        // A count of 0 means that nothing has come yet, not that the connection ended.
        while (count <= 0)
            count = fillBuffer();
        setg(m_data.get(), m_data.get(), m_data.get() + count);
        // Where char is signed, a byte 0xFF would become -1 without the cast and read as eof.
        return static_cast<unsigned char>(m_data[0]);
    } catch (const QVException&) {
        // A closed, reset or failed connection is the end of the stream.
        m_ended = true;
        setg(m_data.get(), m_data.get(), m_data.get());
        return traits_type::eof();
    }
}

QVSocketStreamBuffer::pos_type QVSocketStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which)
{
    // With 12 bytes written since the last flush, tellp() gets 12.
    if (offset == 0 && direction == std::ios_base::cur && which == std::ios_base::out)
        return pos_type(off_type(pptr() - pbase()));
    return pos_type(off_type(-1));
}

QVSocketStream::QVSocketStream(IQVSocket* socket, int32_t size, bool ownsSocket)
    : std::iostream(nullptr), m_buffer(std::make_unique<QVSocketStreamBuffer>(socket, size, ownsSocket))
{
    // The base was built without a buffer, which sets badbit. rdbuf() clears it, so it must run
    // before exceptions(), which would otherwise throw at once.
    rdbuf(m_buffer.get());
    // A failing send surfaces as the socket's own exception, not a mere flag.
    exceptions(std::ios_base::badbit);
}

QVSocketStream::~QVSocketStream()
{
    OutputDebugStringA("«» ~QVSocketStream called\n");
}

void QVSocketStream::reset()
{
    clear();
    m_buffer->discardOutput();
}

QVSocketStream& QVSocketStream::flush()
{
    m_buffer->pubsync();
    return *this;
}

QVSocketStreamBuffer* QVSocketStream::getBuffer()
{
    return m_buffer.get();
}

char* QVSocketStream::getData()
{
    return m_buffer->getData();
}

void QVSocketStream::readFully(char* destination, int32_t count)
{
    if (count <= 0)
        return;
    // A short read sets eofbit and failbit, which do not throw here, so the outcome is checked by
    // hand.
    read(destination, count);
    if (eof() || gcount() < count)
        throw QVNetworkException("Connection down", __FILE__, __LINE__);
}
