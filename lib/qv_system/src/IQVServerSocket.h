#pragma once
// A listening TCP socket: connect() binds and listens, accept() hands out the
// connections that arrive.

#include "IQVSocket.h"

class IQVServerSocket : public virtual IQVSocket
{
public:
    // A new connection when one arrives within the time (ms <= 0: without
    // limit), else null. The caller owns the result.
    virtual IQVSocket* accept(int32_t milliseconds) = 0;
    virtual ~IQVServerSocket() = default;
};
