#pragma once
// Sleeping and the millisecond tick count.

#include "WinTypes.h"

// Suspends the calling thread for ms milliseconds (INFINITE: for good).
// A signal does not cut the sleep short.
void Sleep(DWORD ms);

// Milliseconds since the system started, suspend time included
// (CLOCK_BOOTTIME), wrapping at 2^32 like the Windows tick count.
DWORD GetTickCount();
