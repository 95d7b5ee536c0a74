// Events between threads: manual and auto reset, pulse, time-outs, the wait pump.

#include "WinEvent.h"
#include "WinapiTestSupport.h"
#include "WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A zero time-out only asks for the state. Waits do not use up a manual-reset event's signal, so
// the second successful wait still finds it set, and only reset() ends that.
TEST(WinEvent, ManualResetReleasesEveryWaitUntilReset)
{
    auto event = WinEvent::create(true);
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
    event->set();
    EXPECT_EQ(event->wait(0), WAIT_OBJECT_0);
    {
        devodirtest::WaitGuard guard("the unlimited wait on a set manual-reset event");
        EXPECT_EQ(event->wait(INFINITE), WAIT_OBJECT_0);
    }
    event->reset();
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
}

// Signals are not counted: two sets before a wait leave one signal, which the first wait takes, so
// the second times out.
TEST(WinEvent, AutoResetReleasesOneWait)
{
    auto event = WinEvent::create(false);
    event->set();
    event->set();
    EXPECT_EQ(event->wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
}

TEST(WinEvent, TimedWaitRunsOut)
{
    auto event = WinEvent::create(true);
    EXPECT_EQ(event->wait(15), WAIT_TIMEOUT);
}

TEST(WinEvent, SetFromAnotherThreadEndsAnUnlimitedWait)
{
    auto event = WinEvent::create(false);
    std::thread setter([&event]() {
        // The pause makes it likely that the main thread is already waiting. The result does not
        // depend on it, as a set that comes first stays until the wait takes it.
        Sleep(20);
        event->set();
    });
    {
        devodirtest::WaitGuard guard("the unlimited wait to end at the other thread's set", [&] { event->set(); });
        EXPECT_EQ(event->wait(INFINITE), WAIT_OBJECT_0);
    }
    // The thread uses the local event by reference and has to end before the event goes out of
    // scope.
    setter.join();
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
}

TEST(WinEvent, AutoResetSetWakesExactlyOneOfTwoWaiters)
{
    auto event = WinEvent::create(false);
    std::atomic<int> waiting{0};
    std::atomic<int> released{0};
    auto waiter = [&]() {
        bool counted = false;
        // The pump runs only once a wait really blocks, so it serves as the sign that this thread
        // has begun to wait. It can run many times during one wait; the flag makes each thread
        // count once.
        SetThreadWaitPump([&]() {
            if (!counted) {
                counted = true;
                ++waiting;
            }
        });
        if (event->wait(INFINITE) == WAIT_OBJECT_0)
            ++released;
    };
    std::thread a(waiter);
    std::thread b(waiter);
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return waiting >= 2; })) << "both threads did not begin to wait";
    event->set();
    // The second set has to wait for this release. Two sets in quick succession could merge into
    // one signal and leave the other thread waiting.
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return released >= 1; })) << "the set released no waiting thread";
    // Had the first set released both, this one would stay signalled.
    event->set();
    {
        devodirtest::WaitGuard guard("both waiting threads to be released", [&] {
            event->set();
            event->set();
        });
        a.join();
        b.join();
    }
    EXPECT_EQ(released, 2);
    // Two sets and two released waits leave nothing over. A signal still here would mean that one
    // set had let both threads through.
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
}

TEST(WinEvent, WaitPumpServesTheWaitingThread)
{
    auto event = WinEvent::create(true);
    int calls = 0;
    auto previous = SetThreadWaitPump([&]() {
        // The pump runs on the waiting thread itself, so the third call can end the very wait that
        // called it. The exact count below shows that no further call follows the set.
        if (++calls == 3)
            event->set();
    });
    {
        devodirtest::WaitGuard guard("the unlimited wait to call its pump three times", [&] { event->set(); });
        EXPECT_EQ(event->wait(INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_EQ(calls, 3);
    // The pump refers to this test's locals, so it must be replaced before they go.
    SetThreadWaitPump(std::move(previous));
}

// Neither a zero time-out nor an event that is already set makes the thread block, so the count
// has to stay at zero.
TEST(WinEvent, WaitPumpIsNotCalledForATestWithoutWaiting)
{
    auto event = WinEvent::create(true);
    int calls = 0;
    auto previous = SetThreadWaitPump([&]() { ++calls; });
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
    event->set();
    {
        devodirtest::WaitGuard guard("the unlimited wait on a set event");
        EXPECT_EQ(event->wait(INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_EQ(calls, 0);
    SetThreadWaitPump(std::move(previous));
}

TEST(WinEvent, ManualPulseReleasesTheWaitersOfThatMomentOnly)
{
    auto event = WinEvent::create(true);
    // This second event reports from inside the first one's wait. The pulse must not come earlier,
    // because with nobody waiting it would be lost and the thread would wait on.
    auto waiting = WinEvent::create(true);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&]() {
        SetThreadWaitPump([&]() { waiting->set(); });
        result = event->wait(INFINITE);
    });
    devodirtest::WaitGuard guard("the pulse to release the waiting thread", [&] { event->set(); });
    EXPECT_EQ(waiting->wait(DWORD(std::chrono::milliseconds(devodirtest::WaitBound).count())), WAIT_OBJECT_0)
        << "the other thread did not begin to wait";
    event->pulse();
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    // A wait that starts after the pulse is not released by it.
    EXPECT_EQ(event->wait(10), WAIT_TIMEOUT);
}

TEST(WinEvent, AutoPulseWithoutWaitersLeavesNothingBehind)
{
    auto event = WinEvent::create(false);
    event->pulse();
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
    // A pulse also takes away a signal that was already pending: set, then pulse, leaves the event
    // unsignalled.
    event->set();
    event->pulse();
    EXPECT_EQ(event->wait(0), WAIT_TIMEOUT);
}
