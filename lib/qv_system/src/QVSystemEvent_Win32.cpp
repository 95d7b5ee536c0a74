/*
 * Carries out the event operations on a WinEvent and turns their failures into exceptions. A
 * failed creation is just logged by the constructor, so the other operations test the handle and
 * throw at first use. Both wait() and isSet() end in waitFor, which maps the result to true, false
 * or an exception.
 */
#include "QVSystemEvent_Win32.h"

#include "QVException.h"
#include "QVLog.h"
#include "WinError.h"

QVSystemEvent_Win32::QVSystemEvent_Win32(bool manualReset, int32_t defaultTimeout, const TQVString& name)
    : BQVSystemEvent(manualReset, defaultTimeout, name), m_handle(WinEvent::create(manualReset))
{
    QV_LOG(QV_LOG_TRACE, "Create Event: " << static_cast<const void*>(m_handle.get()));
    if (!m_handle)
        QV_LOG(QV_LOG_ERROR, "Failed to create event [" << m_name << "]");
}

QVSystemEvent_Win32::~QVSystemEvent_Win32()
{
    QV_LOG(QV_LOG_TRACE, "Delete Event: " << static_cast<const void*>(m_handle.get()));
    m_handle.reset();
}

void QVSystemEvent_Win32::set()
{
    if (!m_handle || !m_handle->set()) {
        SetLastErrorFromErrno(EBADF);
        throw QVSystemException("Failed to set event", m_name, __FILE__, __LINE__);
    }
}

void QVSystemEvent_Win32::reset()
{
    if (!m_handle || !m_handle->reset()) {
        SetLastErrorFromErrno(EBADF);
        throw QVSystemException("Failed to reset event", m_name, __FILE__, __LINE__);
    }
}

void QVSystemEvent_Win32::pulse()
{
    if (!m_handle || !m_handle->pulse()) {
        SetLastErrorFromErrno(EBADF);
        throw QVSystemException("Failed to pulse event", m_name, __FILE__, __LINE__);
    }
}

// With a default of 500, wait(-1) gives 500 and wait(20) gives 20. With a default of -2, wait(20)
// has no limit.
DWORD QVSystemEvent_Win32::timeoutFor(int32_t ms) const
{
    if (ms == -1)
        return static_cast<DWORD>(m_defaultTimeout);
    if (m_defaultTimeout == -2)
        return INFINITE;
    return static_cast<DWORD>(ms);
}

bool QVSystemEvent_Win32::waitFor(DWORD ms)
{
    // A missing handle counts as a failed wait and so reaches the throw below.
    const DWORD result = m_handle ? m_handle->wait(ms) : WAIT_FAILED;
    if (result == WAIT_OBJECT_0)
        return true;
    if (result == WAIT_TIMEOUT)
        return false;
    SetLastErrorFromErrno(EBADF);
    throw QVSystemException("Failed to wait for event ", m_name, __FILE__, __LINE__);
}

bool QVSystemEvent_Win32::wait(int32_t ms)
{
    return waitFor(timeoutFor(ms));
}

bool QVSystemEvent_Win32::isSet()
{
    // Zero milliseconds makes this a poll, with the same exceptions as wait().
    return waitFor(0);
}
