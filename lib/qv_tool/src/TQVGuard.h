#pragma once
// Holds a lock for the extent of a block. Every guard in the system is built
// as (lock, false, true): it neither owns the lock nor waits to take it.

#include "IQVCriticalSection.h"

template <class Lock>
class TQVGuard
{
public:
    TQVGuard(Lock* lock, bool ownsLock, bool lockAtConstruction)
        : m_lock(lock), m_ownsLock(ownsLock), m_lockAtConstruction(lockAtConstruction)
    {
        if (m_lockAtConstruction)
            acquire();
    }

    ~TQVGuard()
    {
        if (m_locked)
            release();
        if (m_ownsLock && m_lock != nullptr)
            delete m_lock;
    }

    TQVGuard(const TQVGuard&) = delete;
    TQVGuard& operator=(const TQVGuard&) = delete;

    void acquire()
    {
        if (!m_locked && m_lock != nullptr) {
            m_lock->enter();
            m_locked = true;
        }
    }

    void release()
    {
        if (m_locked) {
            m_lock->leave();
            m_locked = false;
        }
    }

    bool isLocked() const { return m_locked; }

private:
    Lock* m_lock;
    bool m_ownsLock;
    bool m_lockAtConstruction;
    bool m_locked = false;
};

using QVGuard = TQVGuard<IQVCriticalSection>;
