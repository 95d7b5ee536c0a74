#pragma once
// A connected TCP stream socket. Made by the system factory; the caller owns
// it, unless it hands it to a socket stream, whose buffer then owns it.

#include "TQVString.h"

#include <cstdint>

class QVSocketStream;

class IQVSocket
{
public:
    virtual const TQVString& getHost() const = 0;
    // The descriptor; -1 when there is no socket (descriptor 0 is a valid one).
    virtual int getSocketHandle() const = 0;
    virtual int32_t getPort() const = 0;
    // 0 on success; failures throw QVSystemException.
    virtual int32_t connect() = 0;
    // Takes what is waiting without blocking and waits at most about 100 ms
    // when nothing is. With a buffer: up to size bytes, the count in
    // *received, null returned. Without a buffer (null): up to 32768 bytes in
    // a new stream over this socket that does not own it (the caller deletes
    // the stream; null when nothing came). Failures throw QVNetworkException.
    virtual QVSocketStream* receive(int32_t ignored, char* buffer, int32_t size, int32_t* received) = 0;
    // Sends all length bytes, waiting while the system takes none.
    virtual int32_t send(const char* data, int32_t length) = 0;
    virtual const TQVString& getLocalAddress() = 0;
    virtual const TQVString& getPeerAddress() = 0;
    virtual ~IQVSocket() = default;
    // Ends both directions at once (another thread's blocked read then ends
    // as a closed connection); the descriptor stays until the object goes.
    virtual void shutdown() {}
    virtual void setOptions(int32_t sendBuffer, int32_t receiveBuffer, bool keepAlive)
    {
        (void)sendBuffer;
        (void)receiveBuffer;
        (void)keepAlive;
    }
};
