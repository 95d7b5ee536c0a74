#include "SleepMicroseconds.h"

#include "QVLastError.h"

#include <cerrno>
#include <ctime>

int32_t SleepMicroseconds(int32_t microseconds)
{
    if (microseconds <= 0)
        return 0;

    // An absolute deadline: waking up for a signal and sleeping again does not
    // add up rounding or lose the time already waited.
    timespec deadline{};
    if (clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) {
        SetLastError(static_cast<uint32_t>(errno));
        return -1;
    }
    deadline.tv_sec += microseconds / 1000000;
    deadline.tv_nsec += static_cast<long>(microseconds % 1000000) * 1000;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    for (;;) {
        // clock_nanosleep returns the error number instead of setting errno.
        const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc == 0)
            return 0;
        if (rc != EINTR) {
            SetLastError(static_cast<uint32_t>(rc));
            return -1;
        }
    }
}
