#pragma once
// An unnamed kernel mutex as the locks of the system use it: re-entrant (the
// owner may take it again and leaves it as often), and released as abandoned
// when its owner thread ends while holding it.

#include "WinTypes.h"

#include <atomic>
#include <memory>
#include <pthread.h>
#include <sys/types.h>

class WinMutex
{
public:
    // CreateMutexA(NULL, FALSE, NULL): unnamed and not owned. Null, with the
    // last error set, when the system cannot make one.
    static std::unique_ptr<WinMutex> create();

    // Closes the mutex (see close()).
    ~WinMutex();

    WinMutex(const WinMutex&) = delete;
    WinMutex& operator=(const WinMutex&) = delete;

    // WaitForSingleObject(h, INFINITE). WAIT_OBJECT_0: the caller owns it.
    // WAIT_ABANDONED: its previous owner thread ended holding it; the mutex is
    // made consistent and the caller owns it (last error EOWNERDEAD).
    // WAIT_FAILED: the caller does not own it (last error set).
    DWORD wait();

    // ReleaseMutex: leaves one level. False (last error EPERM) when the
    // caller does not own it.
    bool release();

    // CloseHandle. A mutex the calling thread still holds is left first; one
    // that another living thread holds cannot be destroyed under it: false
    // (last error EBUSY), and its storage is kept for that thread (a robust
    // mutex stays linked to its owner until the owner leaves it or ends).
    bool close();

private:
    WinMutex() = default;

    pthread_mutex_t* m_mutex = nullptr;
    std::atomic<pid_t> m_owner{0};
    // Levels the owner has entered; only the owner touches it.
    uint32_t m_depth = 0;
};
