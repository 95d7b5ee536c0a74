#pragma once
// The lock of the whole system: a re-entrant mutex. The owning thread may
// enter again and leaves as often as it entered; when an owner thread ends
// while holding it, the next thread to enter owns it.
//
// enter() returns only with the lock held. A lock that cannot be taken at all
// (it was never made, or the system refuses the wait) is logged at ERROR and
// then raises QVSystemException "Failed to enter critical section", so no
// caller, and no guard, ever runs unprotected as if it held the lock.

#include "IQVCriticalSection.h"
#include "WinMutex.h"

#include <memory>

class QVCriticalSection_Win32 : public BQVCriticalSection
{
public:
    QVCriticalSection_Win32();
    // Takes over a mutex made elsewhere (null: a lock whose mutex could not
    // be made, which every enter refuses).
    explicit QVCriticalSection_Win32(std::unique_ptr<WinMutex> mutex);
    ~QVCriticalSection_Win32() override;

    QVCriticalSection_Win32(const QVCriticalSection_Win32&) = delete;
    QVCriticalSection_Win32& operator=(const QVCriticalSection_Win32&) = delete;

    void enter() override;
    void leave() override;

private:
    std::unique_ptr<WinMutex> m_handle;
};
