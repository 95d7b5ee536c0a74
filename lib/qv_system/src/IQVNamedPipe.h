#pragma once
// A named pipe that carries one message from a client per connection: the
// server creates it and reads one message per read(); a client call()s with
// one message and disconnects.

#include <sstream>

class IQVNamedPipe
{
public:
    // Server side: makes the pipe; QVSystemException on failure.
    virtual void create() = 0;
    // Server side: waits for the next client and returns its whole message
    // once the client has closed its end. The caller deletes the stream.
    virtual std::stringstream* read() = 0;
    // Client side: connects, sends the whole text of message, disconnects.
    virtual void call(const std::stringstream& message) = 0;
    virtual ~IQVNamedPipe() = default;
};
