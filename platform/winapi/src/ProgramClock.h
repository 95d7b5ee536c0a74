#pragma once
// The program's own start, marked by main(): what the program's start-up
// took is counted from there. The kernel's start of the process is earlier
// whenever a script runs first in the same process and then execs the
// program (scripts/run builds the program first when it is missing).

#include "WinTime.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace programclock
{

// Nanoseconds of the steady clock at the mark; -1 until main() marks it.
inline std::atomic<int64_t>& startMark()
{
    static std::atomic<int64_t> mark{-1};
    return mark;
}

// Nanoseconds of the steady clock when the latest study call came in; -1
// until one comes.
inline std::atomic<int64_t>& callMark()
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

// Called where a call from outside asks the running program for a study (the
// HTTP call server's and the RIS link's calls, a second start's hand-over): a
// program in database mode waits for its calls, and that wait is no part of
// what showing the called study took.
inline void MarkStudyCall()
{
    programclock::callMark().store(programclock::steadyNanoseconds());
}

// Milliseconds since the latest study call came in; none before the first
// (a study given on the program's own command line is counted from the start).
inline std::optional<int64_t> MillisecondsSinceStudyCall()
{
    const int64_t mark = programclock::callMark().load();
    if (mark < 0)
        return std::nullopt;
    return (programclock::steadyNanoseconds() - mark) / 1000000;
}
