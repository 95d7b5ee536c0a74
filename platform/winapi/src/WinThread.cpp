/*
 * Gives std::thread a suspended start. The new thread publishes its id in the shared Control and
 * waits there until resume() or join() changes the start state; createSuspended() returns only
 * once the id is known. Control::lock guards the state, and one condition variable serves both
 * directions. The start state leaves Suspended once and never returns to it.
 */
#include "WinThread.h"

#include "WinError.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

DWORD GetCurrentThreadId()
{
    // The kernel's thread id, the same number WinMutex stores as owner.
    return static_cast<DWORD>(gettid());
}

// Shared by the object and its thread, so either may go first.
struct WinThread::Control
{
    enum class Start { Suspended, Resumed, Cancelled };

    std::mutex lock;
    std::condition_variable changed;
    Start start = Start::Suspended;
    bool idKnown = false;
    DWORD id = 0;
};

struct WinThread::Impl
{
    std::thread thread;
};

std::unique_ptr<WinThread> WinThread::createSuspended(std::function<void()> routine)
{
    std::unique_ptr<WinThread> result(new WinThread);
    result->m_control = std::make_shared<Control>();
    result->m_impl = std::make_unique<Impl>();
    // The thread captures its own share of Control, not the object, so it can still use it after
    // the WinThread is gone.
    std::shared_ptr<Control> control = result->m_control;
    try {
        result->m_impl->thread = std::thread([control, routine = std::move(routine)]() {
            Control::Start start;
            {
                std::unique_lock<std::mutex> hold(control->lock);
                control->id = GetCurrentThreadId();
                control->idKnown = true;
                control->changed.notify_all();
                // The predicate covers a resume() that comes before this wait as well as spurious
                // wake-ups.
                control->changed.wait(hold, [&] { return control->start != Control::Start::Suspended; });
                start = control->start;
            }
            // A cancelled thread ends here without calling the routine.
            if (start == Control::Start::Resumed && routine)
                routine();
        });
    } catch (const std::system_error& e) {
        SetLastErrorFromErrno(e.code().value());
        return nullptr;
    }
    std::unique_lock<std::mutex> hold(control->lock);
    control->changed.wait(hold, [&] { return control->idKnown; });
    result->m_id = control->id;
    return result;
}

WinThread::~WinThread()
{
    // The routine may drop the last reference to its own object. A thread cannot join itself, and
    // destroying a joinable std::thread would terminate the program, so it is detached.
    if (m_impl->thread.joinable() && m_impl->thread.get_id() == std::this_thread::get_id())
        m_impl->thread.detach();
    else
        join();
}

void WinThread::resume()
{
    std::lock_guard<std::mutex> hold(m_control->lock);
    // Only the first call has an effect; after a cancel or an earlier resume this does nothing.
    if (m_control->start == Control::Start::Suspended) {
        m_control->start = Control::Start::Resumed;
        m_control->changed.notify_all();
    }
}

void WinThread::join()
{
    if (!m_impl->thread.joinable() || m_impl->thread.get_id() == std::this_thread::get_id())
        return;
    {
        // Nobody resumes a thread that is being waited for: it ends unrun.
        std::lock_guard<std::mutex> hold(m_control->lock);
        if (m_control->start == Control::Start::Suspended) {
            m_control->start = Control::Start::Cancelled;
            m_control->changed.notify_all();
        }
    }
    // Joined with the lock released: the woken thread needs it to get out of its wait, so holding
    // it here would block both.
    m_impl->thread.join();
}

void WinThread::detach()
{
    if (m_impl->thread.joinable())
        m_impl->thread.detach();
}
