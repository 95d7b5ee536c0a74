#pragma once
// A named mutex shared by the processes of one user, as the single-instance
// check uses it: it exists while any process holds it. Every holder keeps a
// shared flock on one file in the runtime folder; "it exists" is a failed
// non-blocking exclusive probe of that file. So an instance started with the
// force switch keeps the mutex alive after the first instance ends, and a
// process that ends for any reason lets go of it.

#include "TQVString.h"

#include <memory>

class NamedInstanceMutex
{
public:
    // CreateMutexA(NULL, TRUE, name): holds the mutex until the object is
    // destroyed. existedBefore() tells whether another holder had it; the
    // last error is EEXIST then and 0 otherwise, as the caller's check of
    // GetLastError expects. Null, with the last error set and an ERROR line,
    // for a name that is empty, holds "/" or a control character, or when the
    // runtime folder cannot be used.
    static std::unique_ptr<NamedInstanceMutex> create(const TQVString& name);

    // Whether any process holds the mutex, without taking it.
    static bool exists(const TQVString& name);

    // Lets go of the mutex.
    ~NamedInstanceMutex();

    NamedInstanceMutex(const NamedInstanceMutex&) = delete;
    NamedInstanceMutex& operator=(const NamedInstanceMutex&) = delete;

    bool existedBefore() const { return m_existedBefore; }

private:
    NamedInstanceMutex() = default;

    int m_fd = -1;
    bool m_existedBefore = false;
};
