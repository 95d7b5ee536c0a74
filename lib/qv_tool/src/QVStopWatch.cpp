#include "QVStopWatch.h"

#include <chrono>

int64_t QVStopWatch::now()
{
    // steady_clock is CLOCK_MONOTONIC on Linux: 64-bit nanoseconds, no wrap,
    // no overflow when converted to microseconds.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QVStopWatch::start()
{
    m_startTime = now();
    m_running = 1;
}

void QVStopWatch::stop()
{
    measure();
    m_running = 0;
}

int64_t QVStopWatch::getElapsed()
{
    if (m_running != 0)
        measure();
    return m_elapsedTime;
}

int64_t QVStopWatch::measure()
{
    m_lastReading = now();
    m_elapsedTime = m_lastReading - m_startTime;
    return m_elapsedTime;
}
