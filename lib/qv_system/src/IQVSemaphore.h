#pragma once
// A named semaphore shared between processes, entered once per object and
// released when the object is destroyed.

#include <cstdint>

class IQVSemaphore
{
public:
    // Takes one count within ms milliseconds (-1: without limit); true when
    // this object holds a count.
    virtual bool enter(int32_t ms) = 0;
    virtual ~IQVSemaphore() = default;
};
