#pragma once
// Sleeping and the millisecond tick count.

#include "WinTypes.h"

#include <cstdint>
#include <string>

// Suspends the calling thread for ms milliseconds (INFINITE: for good).
// A signal does not cut the sleep short.
void Sleep(DWORD ms);

// Milliseconds since the system started, suspend time included
// (CLOCK_BOOTTIME), wrapping at 2^32 like the Windows tick count.
DWORD GetTickCount();

// Milliseconds since this process started: the kernel's start time of the
// process against CLOCK_BOOTTIME (the clock of GetTickCount), so loading the
// program and its libraries counts. -1 when the kernel does not tell.
int64_t MillisecondsSinceProcessStart();

// The start time (clock ticks since boot, field 22) of a line of
// /proc/<pid>/stat; -1 when the line is not one. The command name in
// parentheses may itself hold blanks and parentheses.
int64_t ProcessStartTicks(const std::string& statLine);
