#pragma once
// A microsecond stopwatch for frame pacing and timing of work. It reads the
// monotonic 64-bit clock of the system, so readings never wrap or jump with
// changes of the wall clock, whatever the uptime.

#include <cstdint>

class QVStopWatch
{
public:
    QVStopWatch() = default;
    virtual ~QVStopWatch() = default;

    void start();
    void stop();
    // While running, measures first; a stopped watch keeps the value taken at stop.
    int64_t getElapsed();
    // Takes the clock and sets the elapsed time to now - start time.
    int64_t measure();

private:
    static int64_t now();

    int32_t m_running = 0;
    int64_t m_startTime = 0;
    int64_t m_elapsedTime = 0;
    int64_t m_lastReading = 0;
};
