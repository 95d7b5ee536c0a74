#pragma once
// The thread's last operating-system error, as GetLastError reports it. The
// platform layer sets it from errno (or a code of its own) after each failing
// call; the exceptions read it when they are made.

#include "TQVString.h"

#include <cstdint>

uint32_t GetLastError();
void SetLastError(uint32_t code);
// strerror_r text of a code, without a trailing line break; empty for 0.
TQVString GetErrorText(uint32_t code);
