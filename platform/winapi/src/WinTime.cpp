#include "WinTime.h"

#include "WinError.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <time.h>
#include <unistd.h>

void Sleep(DWORD ms)
{
    if (ms == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    // sleep_for resumes after signals until the whole time has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD GetTickCount()
{
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        SetLastErrorFromErrno();
        return 0;
    }
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

int64_t ProcessStartTicks(const std::string& statLine)
{
    // The fields after the command name start with field 3 (the state).
    const size_t nameEnd = statLine.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(statLine.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number)
        if (!(fields >> field))
            return -1;
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos || field.size() > 18)
        return -1;
    return std::strtoll(field.c_str(), nullptr, 10);
}

namespace {

// The process's start in milliseconds of CLOCK_BOOTTIME; -1 when the kernel
// does not tell. Read from /proc once per process (the start log asks for
// it at every phase); a forked child reads its own. The process id and the
// start are kept in one word: the process id in the upper 22 bits (Linux's
// largest is 2^22), the start below it, so that no lock is needed.
int64_t processStartMs()
{
    constexpr int StartBits = 42;
    constexpr uint64_t StartMask = (uint64_t{1} << StartBits) - 1;
    static std::atomic<uint64_t> kept{0};
    const auto self = static_cast<uint64_t>(::getpid());
    const uint64_t word = kept.load(std::memory_order_relaxed);
    if (word != 0 && (word >> StartBits) == self)
        return static_cast<int64_t>(word & StartMask);
    std::ifstream stat("/proc/self/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const int64_t startTicks = ProcessStartTicks(line);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (startTicks < 0 || ticksPerSecond <= 0)
        return -1;
    const int64_t startMs = startTicks * 1000 / ticksPerSecond;
    if (static_cast<uint64_t>(startMs) <= StartMask && self < (uint64_t{1} << (64 - StartBits)))
        kept.store((self << StartBits) | static_cast<uint64_t>(startMs), std::memory_order_relaxed);
    return startMs;
}

} // namespace

int64_t MillisecondsSinceProcessStart()
{
    const int64_t startMs = processStartMs();
    timespec now{};
    if (startMs < 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return nowMs >= startMs ? nowMs - startMs : 0;
}
