#include "WinTime.h"

#include "WinError.h"

#include <chrono>
#include <thread>
#include <time.h>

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
