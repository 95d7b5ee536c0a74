// The single-instance check of the process entry, in this process: a running
// instance is waited for pass by pass, each pass probing the mutex again, and
// a start that waits holds nothing and gives up after the bound.

#include "ProcessEntry.h"

#include "TestShellSupport.h"

#include <filesystem>

using namespace shelltest;

namespace {

size_t openDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

HWND fakeWindow()
{
    return reinterpret_cast<HWND>(intptr_t(0x4321));
}

class DecisionTest : public ::testing::Test
{
protected:
    InstanceWaitOptions options()
    {
        InstanceWaitOptions o;
        o.findRunningWindow = [this]() -> HWND {
            ++lookups;
            return windowAfterLookups > 0 && lookups >= windowAfterLookups ? fakeWindow() : nullptr;
        };
        o.sleep = [this](DWORD ms) {
            now += ms;
            ++sleeps;
            if (onSleep)
                onSleep();
        };
        o.tickCount = [this] { return now; };
        return o;
    }

    TempFolder runtime;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};
    DWORD now = 0xFFFFF000u; // wraps during the wait
    int lookups = 0;
    int windowAfterLookups = 0;
    int sleeps = 0;
    std::function<void()> onSleep;
};

TEST_F(DecisionTest, FirstStartBecomesTheInstanceAndHoldsTheMutex)
{
    InstanceDecision decision = DecideInstance(false, options());
    EXPECT_TRUE(decision.startApplication);
    ASSERT_TRUE(decision.mutex);
    EXPECT_FALSE(decision.mutex->existedBefore());
    EXPECT_TRUE(NamedInstanceMutex::exists(InstanceMutexName));
    EXPECT_EQ(lookups, 0);
}

TEST_F(DecisionTest, RunningInstanceWithWindowGetsTheParameters)
{
    auto running = NamedInstanceMutex::create(InstanceMutexName);
    windowAfterLookups = 1;
    InstanceDecision decision = DecideInstance(false, options());
    EXPECT_FALSE(decision.startApplication);
    EXPECT_EQ(decision.runningWindow, fakeWindow());
    EXPECT_FALSE(decision.mutex);
    EXPECT_EQ(sleeps, 0);
}

TEST_F(DecisionTest, ForceSwitchStartsASecondHolder)
{
    auto running = NamedInstanceMutex::create(InstanceMutexName);
    windowAfterLookups = 1;
    InstanceDecision decision = DecideInstance(true, options());
    EXPECT_TRUE(decision.startApplication);
    ASSERT_TRUE(decision.mutex);
    EXPECT_TRUE(decision.mutex->existedBefore());
    // The first holder ends; the forced one keeps the mutex alive.
    running.reset();
    EXPECT_TRUE(NamedInstanceMutex::exists(InstanceMutexName));
}

TEST_F(DecisionTest, WaitingStartSeesTheInstanceWindowOnALaterPass)
{
    auto running = NamedInstanceMutex::create(InstanceMutexName);
    windowAfterLookups = 4;
    InstanceDecision decision = DecideInstance(false, options());
    EXPECT_FALSE(decision.startApplication);
    EXPECT_EQ(decision.runningWindow, fakeWindow());
    EXPECT_EQ(sleeps, 3);
}

TEST_F(DecisionTest, InstanceThatEndsWithoutWindowFreesTheWaitingStart)
{
    auto running = NamedInstanceMutex::create(InstanceMutexName);
    onSleep = [&] {
        if (sleeps == 3)
            running.reset(); // the starting instance died before it showed a window
    };
    const size_t before = openDescriptors();
    InstanceDecision decision = DecideInstance(false, options());
    EXPECT_TRUE(decision.startApplication);
    EXPECT_FALSE(decision.gaveUpWaiting);
    ASSERT_TRUE(decision.mutex);
    EXPECT_FALSE(decision.mutex->existedBefore());
    EXPECT_EQ(sleeps, 3);
    decision.mutex.reset();
    EXPECT_EQ(openDescriptors(), before - 1); // the test's own share is gone too
}

TEST_F(DecisionTest, InstanceWithoutWindowIsWaitedForOnlyUpToTheBound)
{
    auto running = NamedInstanceMutex::create(InstanceMutexName);
    const size_t before = openDescriptors();
    InstanceDecision decision = DecideInstance(false, options());
    EXPECT_TRUE(decision.startApplication);
    EXPECT_TRUE(decision.gaveUpWaiting);
    EXPECT_TRUE(decision.mutex);
    // 500 ms passes up to the 60 s bound.
    EXPECT_EQ(sleeps, 120);
    EXPECT_EQ(lookups, 121);
    // Nothing of the passes is left open.
    decision.mutex.reset();
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
