// Debugger output, time, the program's own file and folder.

#include "OutputDebugString.h"
#include "ProgramClock.h"
#include "ProgramInfo.h"
#include "WinTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

TEST(DebugOutput, GoesToTheInstalledSinkOnly)
{
    OutputDebugStringA("nobody listens");
    std::vector<std::string> texts;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { texts.push_back(text); });
    OutputDebugStringA("+T12");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("«» BQVThread called\n");
    SetDebugOutputSink(std::move(previous));
    OutputDebugStringA("after");
    EXPECT_EQ(texts, (std::vector<std::string>{"+T12", "«» BQVThread called\n"}));
}

TEST(Time, TickCountIsBootTimeInMilliseconds)
{
    timespec before{};
    clock_gettime(CLOCK_BOOTTIME, &before);
    const DWORD ticks = GetTickCount();
    timespec after{};
    clock_gettime(CLOCK_BOOTTIME, &after);
    const auto ms = [](const timespec& t) {
        return static_cast<DWORD>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
    };
    EXPECT_LE(static_cast<DWORD>(ticks - ms(before)), static_cast<DWORD>(ms(after) - ms(before)));
}

TEST(Time, SleepWaitsAtLeastTheTime)
{
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    Sleep(20);
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double elapsedMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_GE(elapsedMs, 20.0);
}

namespace {

int64_t bootMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// When this test program's static objects were made: after the kernel
// started the process and loaded its libraries.
const int64_t StaticInitialisationMs = bootMilliseconds();

} // namespace

TEST(Time, ProcessStartCountsFromTheKernelsStartOfTheProcess)
{
    const int64_t sinceInitialisation = bootMilliseconds() - StaticInitialisationMs;
    const int64_t first = MillisecondsSinceProcessStart();
    // The kernel keeps the start in clock ticks (10 ms at 100 Hz).
    const int64_t tick = 1000 / sysconf(_SC_CLK_TCK) + 1;
    EXPECT_GE(first, sinceInitialisation - tick);
    EXPECT_LT(first, 3600 * 1000);
    Sleep(120);
    const int64_t second = MillisecondsSinceProcessStart();
    EXPECT_GE(second - first, 120 - tick);
    // Far above any wait of a loaded machine, far below a count in microseconds.
    EXPECT_LT(second - first, 120 + 60000);
}

// A script that runs first and then execs the program (scripts/run builds
// first) is the same process: the program's start-up counts from main()'s
// mark, not from the kernel's start of the process.
TEST(Time, TheProgramsStartCountsFromMainsMarkNotFromTheProcess)
{
    Sleep(300);
    MarkProgramStart();
    const int64_t sinceMark = MillisecondsSinceProgramStart();
    const int64_t sinceProcess = MillisecondsSinceProcessStart();
    EXPECT_GE(sinceMark, 0);
    // The process ran 300 ms and more before the mark.
    EXPECT_LE(sinceMark + 300 - 20, sinceProcess);
    Sleep(120);
    const int64_t later = MillisecondsSinceProgramStart();
    EXPECT_GE(later - sinceMark, 120 - 1);
    EXPECT_LT(later - sinceMark, 120 + 60000);
}

TEST(Time, ProcessStartTicksAreField22OfTheStatLine)
{
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4711 19 20";
    EXPECT_EQ(ProcessStartTicks("123 (devodir)" + tail), 4711);
    EXPECT_EQ(ProcessStartTicks("123 (a) (b c) d)" + tail), 4711);
    EXPECT_EQ(ProcessStartTicks("123 (devodir) S 1 2 3"), -1);
    EXPECT_EQ(ProcessStartTicks("123 devodir" + tail), -1);
    EXPECT_EQ(ProcessStartTicks("123 (devodir) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 19"), -1);
    EXPECT_EQ(ProcessStartTicks(""), -1);
}

TEST(ProgramInfo, ProgramFileAndCurrentFolder)
{
    const TQVString program = GetModuleFileNameA();
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "winapi_tests");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(GetCurrentDirectoryA(), std::string(cwd));
}
