#include "QVThread_Win32.h"

#include "OutputDebugString.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"

#include <exception>
#include <string>

QVThread_Win32::QVThread_Win32(BQVRunnable* runnable, bool ownsRunnable, bool selfDeleting)
    : BQVThread(runnable, ownsRunnable), m_selfDeleting(selfDeleting)
{
}

QVThread_Win32::~QVThread_Win32()
{
    bool held;
    {
        std::lock_guard<std::mutex> hold(m_handleLock);
        held = m_handleHeld;
    }
    if (held) {
        requestStop();
        // Never free the object under a running thread: wait for the run's end.
        while (!wait(-1)) {
        }
    }
    {
        std::lock_guard<std::mutex> hold(m_handleLock);
        m_handle.reset(); // joins the finished system thread
    }
    OutputDebugStringA(("-T" + std::to_string(getThreadId())).c_str());
}

void QVThread_Win32::start()
{
    // A self-deleting thread may free this object as soon as the lock is
    // released, so everything said after that comes from locals.
    uint32_t threadId = 0;
    {
        std::lock_guard<std::mutex> hold(m_handleLock);
        if (!m_handleHeld) {
            // The previous run has ended; let its system thread go before the next.
            m_handle.reset();
            std::unique_ptr<WinThread> thread = WinThread::createSuspended([this]() { threadProc(); });
            if (!thread) {
                throw QVSystemException(
                    "Failed to start thread (CreateThread returned NULL) GLE:" + GetErrorText(GetLastError()), __FILE__,
                    __LINE__);
            }
            m_threadId.store(thread->id());
            m_finished.store(false);
            // Not running until reset, and reset before the routine can run,
            // so a run that ends at once still leaves the event signalled.
            m_finishedEvent->reset();
            m_handleHeld = true;
            m_handle = std::move(thread);
            m_handle->resume();
        }
        threadId = m_threadId.load();
    }
    OutputDebugStringA(("+T" + std::to_string(threadId)).c_str());
}

void QVThread_Win32::terminate()
{
    QV_LOG(QV_LOG_ERROR, "Thread " << getThreadId() << " cannot be terminated; it ends when its work returns");
}

void QVThread_Win32::threadProc()
{
    try {
        if (m_runnable != nullptr)
            m_runnable->run(this);
        else
            QV_LOG(QV_LOG_ERROR, "Thread " << getThreadId() << " has no work to run");
    } catch (const QVException&) {
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Thread " << getThreadId() << " ended by an exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Thread " << getThreadId() << " ended by an unknown exception");
    }
    m_finished.store(true);
    const bool selfDeleting = m_selfDeleting;
    {
        std::lock_guard<std::mutex> hold(m_handleLock);
        m_handleHeld = false;
        // Nobody will wait for a thread whose object frees itself.
        if (selfDeleting && m_handle)
            m_handle->detach();
    }
    // From here on the owner may free this object: touch nothing after set()
    // unless this thread frees it itself.
    try {
        m_finishedEvent->set();
    } catch (...) {
    }
    if (selfDeleting) {
        try {
            delete this;
        } catch (...) {
        }
    }
}
