#pragma once
// What every semaphore knows: its name and its count (initial and maximum).

#include "IQVSemaphore.h"
#include "TQVString.h"

#include <cstdint>

class BQVSemaphore : public IQVSemaphore
{
public:
    BQVSemaphore(const TQVString& name, int32_t count) : m_name(name), m_count(count) {}

    const TQVString& getName() const { return m_name; }
    int32_t getCount() const { return m_count; }

protected:
    TQVString m_name;
    int32_t m_count;
};
