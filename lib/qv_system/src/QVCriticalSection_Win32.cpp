#include "QVCriticalSection_Win32.h"

#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "WinError.h"

namespace {

// Set while this thread writes the failure lines of a lock. Should the log's
// own lock be the one failing, its lines would fail again inside; they are
// then skipped instead of recursing.
thread_local bool t_reportingLockFailure = false;

class FailureReport
{
public:
    FailureReport() : m_outer(!t_reportingLockFailure) { t_reportingLockFailure = true; }
    ~FailureReport()
    {
        if (m_outer)
            t_reportingLockFailure = false;
    }
    bool mayLog() const { return m_outer; }

private:
    bool m_outer;
};

} // namespace

QVCriticalSection_Win32::QVCriticalSection_Win32() : QVCriticalSection_Win32(WinMutex::create())
{
}

QVCriticalSection_Win32::QVCriticalSection_Win32(std::unique_ptr<WinMutex> mutex) : m_handle(std::move(mutex))
{
    QV_LOG(QV_LOG_TRACE, "Mutex created - handle = " << static_cast<const void*>(m_handle.get()));
}

QVCriticalSection_Win32::~QVCriticalSection_Win32()
{
    QV_LOG(QV_LOG_TRACE, "Mutex deleted - handle = " << static_cast<const void*>(m_handle.get()));
    if (m_handle && !m_handle->close()) {
        // Another thread still holds it; its storage stays with that thread.
        QV_LOG(QV_LOG_ERROR, "Destruction of mutex failed - handle = " << static_cast<const void*>(m_handle.get()));
    }
}

void QVCriticalSection_Win32::enter()
{
    DWORD result = WAIT_FAILED;
    if (m_handle) {
        result = m_handle->wait();
    } else {
        SetLastErrorFromErrno(EBADF);
    }
    if (result == WAIT_OBJECT_0)
        return;

    const uint32_t error = GetLastError();
    FailureReport report;
    if (report.mayLog()) {
        try {
            QV_LOG(QV_LOG_ERROR, "Failed to enter critical section- handle = "
                                     << static_cast<const void*>(m_handle.get()) << " Result: " << result);
            QV_LOG(QV_LOG_ERROR, "GetLastError = " << GetErrorText(error));
        } catch (...) {
            // The log's own lock is the one failing: the exception below still tells.
        }
    }
    // An abandoned lock is owned by the caller now: go on protected.
    if (result == WAIT_ABANDONED)
        return;
    SetLastError(error);
    // Inside the report of a failing lock (the log's own lock failing under
    // the line of the exception below) a plain exception, which writes no
    // line, ends the nesting; the outer exception still reaches the caller.
    if (!report.mayLog())
        throw QVException("Failed to enter critical section", __FILE__, __LINE__);
    throw QVSystemException("Failed to enter critical section", __FILE__, __LINE__);
}

void QVCriticalSection_Win32::leave()
{
    if (m_handle && m_handle->release())
        return;
    if (!m_handle)
        SetLastErrorFromErrno(EBADF);
    const uint32_t error = GetLastError();
    FailureReport report;
    if (report.mayLog()) {
        try {
            QV_LOG(QV_LOG_ERROR, "Failed to leave critical section- handle = " << static_cast<const void*>(m_handle.get()));
            QV_LOG(QV_LOG_ERROR, "GetLastError = " << GetErrorText(error));
        } catch (...) {
            // A failing leave is reported, never raised.
        }
    }
}
