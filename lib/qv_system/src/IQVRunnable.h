#pragma once
// A unit of work that a thread runs.

#include <cstdint>

class IQVThread;

class IQVRunnable
{
public:
    virtual ~IQVRunnable() = default;
    // Does the work on behalf of the thread; the result is the thread's exit code.
    virtual int32_t run(IQVThread* thread) = 0;
};
