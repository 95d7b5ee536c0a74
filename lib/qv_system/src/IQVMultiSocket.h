#pragma once
// A set of sockets waited on together for incoming data. The set never owns
// its members.

#include "IQVSocket.h"

#include <cstdint>
#include <list>

class IQVMultiSocket
{
public:
    virtual void add(IQVSocket* socket) = 0;
    virtual void remove(IQVSocket* socket) = 0;
    // The members that became readable within the time (ms <= 0: without
    // limit), in member order; empty when the time ran out.
    virtual std::list<IQVSocket*> select(int32_t milliseconds) = 0;
    virtual ~IQVMultiSocket() = default;
};
