#pragma once
// The program's own start, marked by main(): what the program's start-up
// took is counted from there. The kernel's start of the process is earlier
// whenever a script runs first in the same process and then execs the
// program (scripts/run builds the program first when it is missing).

#include "WinTime.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace programclock
{

// Nanoseconds of the steady clock at the mark; -1 until main() marks it.
inline std::atomic<int64_t>& startMark()
{
    static std::atomic<int64_t> mark{-1};
    return mark;
}

inline int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace programclock

// Called first thing in main().
inline void MarkProgramStart()
{
    programclock::startMark().store(programclock::steadyNanoseconds());
}

// Milliseconds since main() marked the program's start; without a mark (a
// test program that never marked) since the process started.
inline int64_t MillisecondsSinceProgramStart()
{
    const int64_t mark = programclock::startMark().load();
    if (mark < 0)
        return MillisecondsSinceProcessStart();
    return (programclock::steadyNanoseconds() - mark) / 1000000;
}
