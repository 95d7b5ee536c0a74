/*
 * Enters a named counting semaphore at most once per object and holds that entry until the object
 * is destroyed. enter() settles the name, opens the handle on first use and then waits on it.
 * m_entered records the outcome, and the destructor reads it to decide whether a count must be
 * given back.
 */
#include "QVSemaphore_Win32.h"

#include "ProgramInfo.h"
#include "QVLastError.h"
#include "QVLog.h"

QVSemaphore_Win32::QVSemaphore_Win32(const TQVString& name, int32_t count) : BQVSemaphore(name, count)
{
}

QVSemaphore_Win32::~QVSemaphore_Win32()
{
    // Only a successful enter() took a count, so a release after a time-out would give back one
    // that was never taken.
    if (m_entered && m_handle)
        m_handle->release();
    m_handle.reset();
}

TQVString QVSemaphore_Win32::generateName()
{
    TQVString folder = GetCurrentDirectoryA();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    TQVString program = GetModuleFileNameA();
    const size_t slash = program.find_last_of('/');
    if (slash != TQVString::npos)
        program = TQVString(program.substr(slash + 1));
    // For example, the folder "/opt/app/" and the program "tool.bin" give "_opt_app_tool_bin".
    TQVString name = folder + program;
    name.replaceAll("\\", "_");
    name.replaceAll("/", "_");
    name.replaceAll(":", "_");
    name.replaceAll(".", "_");
    return name;
}

bool QVSemaphore_Win32::enter(int32_t ms)
{
    if (m_name.empty()) {
        m_name = generateName();
        QV_LOG(QV_LOG_FATAL, "new semaphore name generated: " << m_name);
    }
    if (m_entered) {
        QV_LOG(QV_LOG_TRACE, "Entered semaphore twice: " << m_name);
        return true;
    }
    // Opened once and kept: a later enter after a time-out waits on the same
    // semaphore instead of opening another.
    if (!m_handle)
        m_handle = WinSemaphore::open(m_name, m_count);
    if (!m_handle) {
        QV_LOG(QV_LOG_FATAL, "Could not create semaphore: " << m_name);
        return false;
    }
    // A negative ms turns into a huge unsigned value: -1 becomes 4294967295.
    const DWORD result = m_handle->wait(static_cast<DWORD>(ms));
    if (result == WAIT_OBJECT_0) {
        QV_LOG(QV_LOG_TRACE, "Successfully into semaphore: " << m_name);
        m_entered = true;
    } else if (result == WAIT_TIMEOUT) {
        QV_LOG(QV_LOG_TRACE, "Could not enter semaphore: " << m_name);
        m_entered = false;
    } else {
        // A failed wait holds nothing: it is not reported as entered.
        QV_LOG(QV_LOG_ERROR, "Could not enter semaphore: " << m_name << " GetLastError = " << GetErrorText(GetLastError()));
        m_entered = false;
    }
    return m_entered;
}
