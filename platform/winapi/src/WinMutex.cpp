/*
 * Wraps a heap-allocated pthread mutex, recursive and robust, and keeps the owner's thread id and
 * depth beside it for its own checks. wait() sets both, release() checks them before it unlocks,
 * and close() leaves the caller's levels and then destroys the mutex unless another thread holds
 * it. The pthread calls return their error code instead of setting errno, so that code is passed
 * on to the last error.
 */
#include "WinMutex.h"

#include "WinError.h"
#include "WinThread.h"

#include <cerrno>

std::unique_ptr<WinMutex> WinMutex::create()
{
    pthread_mutexattr_t attributes;
    int result = pthread_mutexattr_init(&attributes);
    if (result != 0) {
        SetLastErrorFromErrno(result);
        return nullptr;
    }
    // Recursive lets the owner lock again instead of blocking on itself; robust gives the next
    // locker EOWNERDEAD instead of an endless wait when the owner died.
    result = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (result == 0)
        result = pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    std::unique_ptr<pthread_mutex_t> mutex;
    if (result == 0) {
        mutex = std::make_unique<pthread_mutex_t>();
        result = pthread_mutex_init(mutex.get(), &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
    if (result != 0) {
        SetLastErrorFromErrno(result);
        return nullptr;
    }
    std::unique_ptr<WinMutex> created(new WinMutex);
    created->m_mutex = mutex.release();
    return created;
}

WinMutex::~WinMutex()
{
    // When close() refuses, m_mutex is deliberately left allocated: the thread
    // holding it keeps a kernel-visible link to it until it leaves or ends.
    close();
}

DWORD WinMutex::wait()
{
    if (m_mutex == nullptr) {
        SetLastErrorFromErrno(EBADF);
        return WAIT_FAILED;
    }
    const pid_t self = static_cast<pid_t>(GetCurrentThreadId());
    const int result = pthread_mutex_lock(m_mutex);
    if (result == 0) {
        // Two waits by one thread give depth 1, then 2; two releases bring it back to 0.
        if (m_owner.load() == self) {
            ++m_depth;
        } else {
            m_owner.store(self);
            m_depth = 1;
        }
        return WAIT_OBJECT_0;
    }
    // The lock is held here although the call reports an error. Unlocking it without
    // pthread_mutex_consistent() would make the mutex unusable for good.
    if (result == EOWNERDEAD) {
        // The dead owner's levels are gone with it; the caller holds one level.
        pthread_mutex_consistent(m_mutex);
        m_owner.store(self);
        m_depth = 1;
        SetLastErrorFromErrno(EOWNERDEAD);
        return WAIT_ABANDONED;
    }
    SetLastErrorFromErrno(result);
    return WAIT_FAILED;
}

bool WinMutex::release()
{
    const pid_t self = static_cast<pid_t>(GetCurrentThreadId());
    if (m_mutex == nullptr) {
        SetLastErrorFromErrno(EBADF);
        return false;
    }
    if (m_owner.load() != self || m_depth == 0) {
        SetLastErrorFromErrno(EPERM);
        return false;
    }
    // Cleared while the lock is still held: after the unlock the next owner may already have
    // stored its id, and a late 0 would wipe it out.
    if (--m_depth == 0)
        m_owner.store(0);
    const int result = pthread_mutex_unlock(m_mutex);
    if (result != 0) {
        SetLastErrorFromErrno(result);
        return false;
    }
    return true;
}

bool WinMutex::close()
{
    if (m_mutex == nullptr)
        return true;
    const pid_t self = static_cast<pid_t>(GetCurrentThreadId());
    if (m_owner.load() == self) {
        while (m_depth > 0)
            release();
    }
    // The caller's own levels are gone by now, so EBUSY means another thread holds the mutex. A
    // lock gained here is left again before the destroy, as destroying a locked mutex is
    // undefined.
    int result = pthread_mutex_trylock(m_mutex);
    if (result == EOWNERDEAD) {
        pthread_mutex_consistent(m_mutex);
        result = 0;
    }
    if (result != 0) {
        SetLastErrorFromErrno(result == EBUSY ? EBUSY : result);
        return false;
    }
    pthread_mutex_unlock(m_mutex);
    pthread_mutex_destroy(m_mutex);
    delete m_mutex;
    m_mutex = nullptr;
    m_owner.store(0);
    return true;
}
