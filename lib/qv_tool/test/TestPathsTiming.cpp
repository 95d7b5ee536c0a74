/*
 * Checks a stopwatch and a microsecond sleep against real waits. Lower bounds are exact, since a
 * wait may run long but must not end early; upper bounds are a full minute or absent, so a busy
 * machine does not fail a case. The sleep cases take their times from steady_clock, independently
 * of the stopwatch.
 */
#include "QVStopWatch.h"
#include "SleepMicroseconds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/time.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

int64_t microsecondsSince(std::chrono::steady_clock::time_point start)
{
    // The cast truncates, so 1499.9 reads as 1499 and rounding cannot satisfy a lower bound.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(PathsStopWatch, NeverStartedReadsZero)
{
    QVStopWatch watch;
    EXPECT_EQ(watch.getElapsed(), 0);
    EXPECT_EQ(watch.getElapsed(), 0);
}

TEST(PathsStopWatch, MeasuresAtLeastTheWaitAndKeepsTheValueTakenAtStop)
{
    QVStopWatch watch;
    watch.start();
    std::this_thread::sleep_for(50ms);
    const int64_t running = watch.getElapsed();
    EXPECT_GE(running, 50000);

    watch.stop();
    const int64_t atStop = watch.getElapsed();
    EXPECT_GE(atStop, running);
    std::this_thread::sleep_for(5ms);
    // A watch still counting after stop() would read at least 5000 more here.
    EXPECT_EQ(watch.getElapsed(), atStop);
}

TEST(PathsStopWatch, MeasuresRightAfterStartAreSmallAndNeverGoBack)
{
    QVStopWatch watch;
    watch.start();
    const int64_t first = watch.measure();
    const int64_t second = watch.measure();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, first);
    // Far below any wrap-correction value: a minute is a generous bound.
    EXPECT_LT(second, 60LL * 1000 * 1000);
}

TEST(PathsStopWatch, RestartMeasuresFromTheNewStart)
{
    QVStopWatch watch;
    watch.start();
    std::this_thread::sleep_for(30ms);
    watch.stop();
    ASSERT_GE(watch.getElapsed(), 30000);

    watch.start();
    // The old value stays until the next measurement.
    EXPECT_GE(watch.measure(), 0);
    EXPECT_LT(watch.getElapsed(), 60LL * 1000 * 1000);
}

TEST(PathsSleepMicroseconds, WaitsAtLeastTheGivenTime)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SleepMicroseconds(1500), 0);
    EXPECT_GE(microsecondsSince(start), 1500);
}

TEST(PathsSleepMicroseconds, ZeroAndNegativeReturnZero)
{
    EXPECT_EQ(SleepMicroseconds(0), 0);
    EXPECT_EQ(SleepMicroseconds(-1), 0);
    // INT32_MIN has no positive counterpart in int32_t, so negating it would overflow.
    EXPECT_EQ(SleepMicroseconds(INT32_MIN), 0);
}

TEST(PathsSleepMicroseconds, SignalsDoNotCutTheWaitShort)
{
    // Static, so the handler lambda needs no capture and converts to the plain function pointer
    // sa_handler takes.
    static volatile sig_atomic_t alarms = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { alarms = alarms + 1; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the sleep sees EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    itimerval timer{};
    timer.it_value.tv_usec = 2000;
    // Repeats the alarm every 2 ms, so the 30 ms sleep has to resume many times, not once.
    timer.it_interval.tv_usec = 2000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

    const auto start = std::chrono::steady_clock::now();
    const int32_t result = SleepMicroseconds(30000);
    const int64_t waited = microsecondsSince(start);

    // A zero it_value disarms the timer. This comes before the old handler returns, because
    // SIGALRM's default action ends the process.
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(result, 0);
    EXPECT_GE(waited, 30000);
    // Without a delivered alarm the checks above would prove nothing about interruption.
    EXPECT_GT(alarms, 0);
}

TEST(PathsSleepMicroseconds, MoreThanOneSecondSplitsIntoSecondsAndMicroseconds)
{
    const auto start = std::chrono::steady_clock::now();
    // The smallest value with both parts: 1 s and 1 microsecond left over.
    EXPECT_EQ(SleepMicroseconds(1000001), 0);
    EXPECT_GE(microsecondsSince(start), 1000001);
}
