#pragma once
// An operating-system thread made the way the thread objects need it: created
// suspended, so the owner can prepare its state (reset the finished event)
// before the routine can run, then resumed.

#include "WinTypes.h"

#include <functional>
#include <memory>

// The kernel's id of the calling thread (gettid), as the log and the debugger
// output print it.
DWORD GetCurrentThreadId();

class WinThread
{
public:
    // CreateThread with CREATE_SUSPENDED: the thread exists (its id is known)
    // but runs the routine only after resume(). Null, with the last error set,
    // when the system refuses a new thread.
    static std::unique_ptr<WinThread> createSuspended(std::function<void()> routine);

    // Joins the thread. A thread that was never resumed ends without running
    // its routine; a detached thread is left alone; destroying the object from
    // its own thread detaches it (a thread cannot wait for itself).
    ~WinThread();

    WinThread(const WinThread&) = delete;
    WinThread& operator=(const WinThread&) = delete;

    DWORD id() const { return m_id; }

    // ResumeThread: lets the routine run. Later calls do nothing.
    void resume();

    // Waits until the routine has returned (at once when it already has, or
    // when the thread is detached or is the calling thread). A thread that was
    // never resumed ends without running its routine.
    void join();

    // Lets the thread go on alone: nothing waits for it any more.
    void detach();

private:
    struct Control;
    WinThread() = default;

    std::shared_ptr<Control> m_control;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    DWORD m_id = 0;
};
