#pragma once
// Waits with sub-millisecond resolution (the cine threads pace frames with it).

#include <cstdint>

// Waits n microseconds on the monotonic clock; a signal does not cut the wait
// short. Returns 0 after the full wait (at once for n <= 0), -1 when the
// system refuses to wait (the thread's last error is set). Safe from any thread.
int32_t SleepMicroseconds(int32_t microseconds);
