// Threads created suspended: nothing runs before resume, a thread never
// resumed ends unrun, ids.

#include "DevodirTestSupport.h"
#include "WinThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <unistd.h>

TEST(WinThread, RoutineRunsOnlyAfterResumeOnTheThreadOfItsId)
{
    std::atomic<int> preparedBeforeRun{0};
    std::atomic<int> seen{-1};
    std::atomic<DWORD> ranOn{0};
    auto thread = WinThread::createSuspended([&]() {
        seen = preparedBeforeRun.load();
        ranOn = GetCurrentThreadId();
    });
    ASSERT_TRUE(thread);
    EXPECT_NE(thread->id(), 0u);
    EXPECT_NE(thread->id(), GetCurrentThreadId());
    preparedBeforeRun = 1;
    thread->resume();
    thread->join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ranOn, thread->id());
}

TEST(WinThread, ThreadNeverResumedEndsWithoutRunning)
{
    std::atomic<bool> ran{false};
    WinThread::createSuspended([&]() { ran = true; }).reset();
    EXPECT_FALSE(ran);
}

// What a thread and its test share; the thread holds it too, so a thread that
// outlives a failed test still finds it.
struct ThreadTestState
{
    std::atomic<bool> go{false};
    std::atomic<bool> ran{false};
    std::unique_ptr<WinThread> thread;
};

TEST(WinThread, DetachedThreadOutlivesItsObject)
{
    auto state = std::make_shared<ThreadTestState>();
    {
        auto thread = WinThread::createSuspended([state]() {
            while (!state->go)
                usleep(100);
            state->ran = true;
        });
        thread->resume();
        thread->detach();
    }
    // The object is gone and its thread has not run its routine yet.
    EXPECT_FALSE(state->ran);
    state->go = true;
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return state->ran.load(); }));
}

TEST(WinThread, ObjectDestroyedByItsOwnThreadDoesNotWaitForItself)
{
    auto state = std::make_shared<ThreadTestState>();
    state->thread = WinThread::createSuspended([state]() {
        while (!state->go)
            usleep(100);
        state->thread.reset();
        state->ran = true;
    });
    state->thread->resume();
    state->go = true;
    // A destructor that joined its own thread would never return.
    ASSERT_TRUE(devodirtest::WaitUntil([&] { return state->ran.load(); }));
    EXPECT_EQ(state->thread, nullptr);
}

TEST(WinThread, CurrentThreadIdIsTheKernelId)
{
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(gettid()));
}
