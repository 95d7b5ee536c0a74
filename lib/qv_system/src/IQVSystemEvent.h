#pragma once
// An event between threads: signalled or not, waited on with a time-out.

#include <cstdint>

class IQVSystemEvent
{
public:
    virtual ~IQVSystemEvent() = default;
    virtual void set() = 0;
    virtual void reset() = 0;
    // Releases the threads waiting now and leaves the event not signalled.
    virtual void pulse() = 0;
    // ms: -1 uses the event's default time-out; with a default of -2 every
    // other value waits without limit; any other negative value is an
    // unsigned millisecond count. True when signalled in time.
    virtual bool wait(int32_t ms) = 0;
    // A wait of 0 ms (which consumes the signal of an auto-reset event).
    virtual bool isSet() = 0;
};
