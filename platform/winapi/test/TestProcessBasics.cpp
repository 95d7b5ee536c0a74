// Debugger output, time, the program's own file and folder.

#include "OutputDebugString.h"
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

TEST(ProgramInfo, ProgramFileAndCurrentFolder)
{
    const TQVString program = GetModuleFileNameA();
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "winapi_tests");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(GetCurrentDirectoryA(), std::string(cwd));
}
