#pragma once
// The thread the system factory makes: runs its runnable on a new operating-
// system thread each time it is started while no run is under way.
//
// Lifetime rule: a thread object is never freed while its thread still runs.
// The destructor asks the work to stop and then waits, without a time limit,
// until the run has ended (the work must poll isStopRequested()). A
// self-deleting thread is freed by its own thread after the run and must not
// be deleted by anyone else.

#include "BQVThread.h"
#include "WinThread.h"

#include <atomic>
#include <memory>
#include <mutex>

class QVThread_Win32 : public BQVThread
{
public:
    QVThread_Win32(BQVRunnable* runnable, bool ownsRunnable, bool selfDeleting);
    ~QVThread_Win32() override;

    // Starts a run unless one is under way; throws QVSystemException when the
    // system refuses a new thread.
    void start() override;
    // There is no safe way to kill one thread of a process: logged and ignored.
    void terminate() override;

private:
    void threadProc();

    std::mutex m_handleLock;
    // The system thread of the current or the last run (joined before the
    // next run starts and on destruction); detached for a self-deleting one.
    std::unique_ptr<WinThread> m_handle;
    // Whether a run is under way: set by start, cleared by the run's end.
    bool m_handleHeld = false;
    std::atomic<bool> m_finished{false};
    const bool m_selfDeleting;
};
