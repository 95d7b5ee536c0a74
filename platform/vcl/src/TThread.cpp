/*
 * Runs Execute on a system thread created suspended, and coordinates its start, its
 * self-suspension and its end. Resume and WaitFor decide under m_lock whether the body starts or
 * ends unrun, so whichever comes first wins. Afterwards run logs what Execute throws and signals
 * m_done, on which WaitFor waits before it joins.
 */
#include "TThread.h"

#include "QVLog.h"
#include "WinEvent.h"
#include "WinGuiThread.h"
#include "WinThread.h"
#include "WinTypes.h"

#include <exception>
#include <stdexcept>

TThread::TThread() : m_done(WinEvent::create(true))
{
    m_thread = WinThread::createSuspended([this] { run(); });
    if (!m_thread)
        throw std::runtime_error("TThread: the system refuses a new thread");
}

TThread::~TThread()
{
    EndThread();
}

void TThread::run()
{
    try {
        Execute();
    } catch (const std::exception& error) {
        QV_LOG(QV_LOG_ERROR, "Thread exception: " << error.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Thread exception");
    }
    // Set before the event, so that a waiter released by it already finds Finished true. A body
    // that threw counts as finished too.
    m_finished.store(true);
    m_done->set();
}

void TThread::Resume()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_endedUnrun)
        return;
    if (!m_started) {
        m_started = true;
        m_thread->resume();
        return;
    }
    if (m_selfSuspended) {
        m_selfSuspended = false;
        m_wake.notify_all();
    }
}

void TThread::Suspend()
{
    if (m_thread == nullptr || m_thread->id() != GetCurrentThreadId())
        return;
    std::unique_lock<std::mutex> hold(m_lock);
    m_selfSuspended = true;
    // The flag is the condition, so a spurious wake-up goes back to waiting until Resume clears
    // it.
    m_wake.wait(hold, [this] { return !m_selfSuspended; });
}

bool TThread::Suspended() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_started || m_selfSuspended;
}

void TThread::WaitFor()
{
    if (m_thread->id() == GetCurrentThreadId())
        return;
    bool started = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // A thread never resumed may not start any more: it ends unrun.
        if (!m_started)
            m_endedUnrun = true;
        started = m_started;
    }
    // On the GUI thread the event's wait serves sent work meanwhile.
    if (started)
        m_done->wait(INFINITE);
    m_thread->join();
}

void TThread::EndThread()
{
    if (m_ended.exchange(true))
        return;
    WaitFor();
}

void TThread::Synchronize(const std::function<void()>& method)
{
    if (!method)
        return;
    if (!CallOnGuiThread(method))
        method();
}
