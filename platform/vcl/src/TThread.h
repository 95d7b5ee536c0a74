#pragma once
// The class library's thread: a thread object whose body is the virtual
// Execute. It is created suspended and runs Execute only after Resume. The
// thread may suspend itself (Suspend) until somebody resumes it, and asks
// for work on the GUI thread with Synchronize. Terminate only sets the flag
// that Execute polls.
//
// WaitFor waits for Execute to return; on the GUI thread it keeps serving the
// work other threads send to it (SendMessage, Synchronize), so a thread that
// reports to the GUI while the GUI waits for it never deadlocks. A thread
// that was never resumed is not started by WaitFor or by destruction: it ends
// without running Execute, and neither waits for it.
//
// A derived class whose Execute reaches its own members calls EndThread()
// first in its destructor: the base part cannot wait for a body that runs in
// a part already destroyed.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class WinEvent;
class WinThread;

class TThread
{
public:
    // The thread exists at once but runs Execute only after Resume.
    TThread();
    // Ends the thread as EndThread does.
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a thread that was never resumed, or wakes one that suspended
    // itself. Does nothing for a thread that runs, has ended or was ended
    // before it ran.
    void Resume();
    // On the thread itself: waits until another thread calls Resume. On any
    // other thread it does nothing (only a thread may suspend itself here).
    void Suspend();
    // Not resumed yet, or suspended by itself.
    bool Suspended() const;

    // Sets Terminated; Execute decides when to look at it.
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }

    // Waits until Execute has returned (see the file comment). A thread that
    // was never resumed is ended unrun and WaitFor returns at once; from the
    // thread itself it returns at once.
    void WaitFor();
    // Execute has returned (false for a thread ended unrun).
    bool Finished() const { return m_finished.load(); }

protected:
    // The thread's body.
    virtual void Execute() = 0;
    // Runs method on the GUI thread and returns when it has run; without a
    // GUI thread (no application) it runs here.
    void Synchronize(const std::function<void()>& method);
    // Ends the thread: one never resumed is ended unrun, one that runs is
    // waited for (WaitFor). Safe to call more than once.
    void EndThread();

private:
    void run();

    std::unique_ptr<WinThread> m_thread;
    std::unique_ptr<WinEvent> m_done;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    // Resume was called once (the body may run).
    bool m_started = false;
    // The body waits in Suspend.
    bool m_selfSuspended = false;
    // The thread was ended before it ran.
    bool m_endedUnrun = false;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_ended{false};
};
