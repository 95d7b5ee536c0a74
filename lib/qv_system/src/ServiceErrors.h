#pragma once
// The service framework's one way to fail on a system error: the error is
// made the thread's last error and thrown with the system tool's text for it.

#include "QVException.h"
#include "QVLastError.h"
#include "QVSystemTool_Win32.h"

#include <cerrno>
#include <cstdint>

[[noreturn]] inline void raiseLastError(int error, const char* file, int line)
{
    SetLastError(static_cast<uint32_t>(error));
    errno = error;
    throw QVSystemException(QVSystemToolHolder::Instance().getLastErrorText(), file, line);
}
