// Threads created suspended: nothing runs before resume, a thread never
// resumed ends unrun, ids.

#include "WinThread.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(WinThread, DetachedThreadOutlivesItsObject)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> go{false};
    {
        auto thread = WinThread::createSuspended([&]() {
            while (!go)
                usleep(100);
            ran = true;
        });
        thread->resume();
        thread->detach();
    }
    go = true;
    while (!ran)
        usleep(100);
    SUCCEED();
}

TEST(WinThread, ObjectDestroyedByItsOwnThreadDoesNotWaitForItself)
{
    std::unique_ptr<WinThread> thread;
    std::atomic<bool> done{false};
    std::atomic<bool> go{false};
    thread = WinThread::createSuspended([&]() {
        while (!go)
            usleep(100);
        thread.reset();
        done = true;
    });
    thread->resume();
    go = true;
    while (!done)
        usleep(100);
    SUCCEED();
}

TEST(WinThread, CurrentThreadIdIsTheKernelId)
{
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(gettid()));
}
