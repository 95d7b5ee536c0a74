#pragma once
// Records a failing platform call as the thread's last error (see QVLastError.h).

#include "QVLastError.h"

#include <cerrno>

// Stores the given errno value (or the current errno) as the last error and
// returns it, so a failing call can end with `return failWith(...)`-style code.
inline int SetLastErrorFromErrno(int error = errno)
{
    SetLastError(static_cast<uint32_t>(error));
    return error;
}
