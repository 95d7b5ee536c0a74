// Events under real threads: the time-out rules, manual and auto reset,
// pulse, set from a second thread.

#include "QVSystemEvent_Win32.h"
#include "SystemTestSupport.h"
#include "WinEvent.h"
#include "WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace systemtest;

namespace {

struct TimeoutCase
{
    int32_t defaultTimeout;
    int32_t ms;
    DWORD expected;
};

class EventTimeoutTest : public ::testing::TestWithParam<TimeoutCase>
{
};

} // namespace

TEST_P(EventTimeoutTest, ChoosesTheWaitTime)
{
    const TimeoutCase& c = GetParam();
    QVSystemEvent_Win32 event(false, c.defaultTimeout, "");
    EXPECT_EQ(event.timeoutFor(c.ms), c.expected);
}

// A wait of -1 asks for the default, and a default of -1 means no limit. A default of -2 makes
// waits of 0 and 10 unlimited, but a wait of -1 then passes on -2 itself as an unsigned number:
// 4294967296 - 2 = 4294967294, one below INFINITE. With a default of -1, other negative waits
// convert the same way, so -5 gives 4294967291.
INSTANTIATE_TEST_SUITE_P(Rules, EventTimeoutTest,
                         ::testing::Values(TimeoutCase{-1, -1, INFINITE}, TimeoutCase{-1, 0, 0},
                                           TimeoutCase{-1, 10, 10}, TimeoutCase{-1, -2, 4294967294u},
                                           TimeoutCase{-1, -5, 4294967291u}, TimeoutCase{-2, 10, INFINITE},
                                           TimeoutCase{-2, 0, INFINITE}, TimeoutCase{-2, -1, 4294967294u},
                                           TimeoutCase{500, -1, 500}, TimeoutCase{500, 20, 20}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             // Test names take only letters, digits and underscores, so a minus
                             // sign becomes "m": the case -2, 10 is named Defaultm2_Wait10.
                             const auto part = [](int32_t v) {
                                 // Widened before the sign changes, because the lowest 32-bit
                                 // value has no positive counterpart in 32 bits.
                                 return v < 0 ? "m" + std::to_string(-static_cast<int64_t>(v)) : std::to_string(v);
                             };
                             return "Default" + part(info.param.defaultTimeout) + "_Wait" + part(info.param.ms);
                         });

TEST(SystemEvent, StartsNotSignalledAndWaitZeroReturnsAtOnce)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(true, -1, "");
    EXPECT_FALSE(event->wait(0));
    EXPECT_FALSE(event->isSet());
}

TEST(SystemEvent, ManualResetStaysSignalledUntilReset)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(true, -1, "");
    event->set();
    EXPECT_TRUE(event->wait(0));
    devodirtest::WaitGuard guard("the unlimited wait on a set event");
    EXPECT_TRUE(event->wait(-1));
    EXPECT_TRUE(event->isSet());
    // The second look shows that asking does not use up the signal of a manual reset event.
    EXPECT_TRUE(event->isSet());
    event->reset();
    EXPECT_FALSE(event->isSet());
}

TEST(SystemEvent, AutoResetLetsOneWaitThrough)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(false, -1, "");
    event->set();
    {
        devodirtest::WaitGuard guard("the unlimited wait on a set event");
        EXPECT_TRUE(event->wait(-1));
    }
    // The wait above took the signal, so a wait of zero now fails at once.
    EXPECT_FALSE(event->wait(0));
    event->set();
    EXPECT_TRUE(event->isSet()); // consumes the signal
    EXPECT_FALSE(event->isSet());
}

TEST(SystemEvent, WaitWithoutLimitIsReleasedBySetFromASecondThread)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(false, -1, "");
    std::thread setter([&event]() {
        // The pause lets the main thread get into its wait first. If it does not, the test still
        // holds, since the signal stays until a wait takes it.
        Sleep(50);
        event->set();
    });
    devodirtest::WaitGuard guard("the unlimited wait to end at the other thread's set", [&] { event->set(); });
    EXPECT_TRUE(event->wait(-1));
    // Joined before the event goes out of scope, since the setter works on it by reference.
    setter.join();
}

// With a default of -2, a wait of 10 ms waits without limit: the set that
// comes well after 10 ms still ends it with true.
TEST(SystemEvent, DefaultMinusTwoMakesEveryWaitUnlimited)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(true, -2, "");
    std::thread setter([&event]() {
        Sleep(200);
        event->set();
    });
    devodirtest::WaitGuard guard("the unlimited wait to end at the other thread's set", [&] { event->set(); });
    EXPECT_TRUE(event->wait(10));
    setter.join();
}

TEST(SystemEvent, DefaultMinusOneWaitOfTenMsTimesOut)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(true, -1, "");
    // A default of -1 stands in only for a wait of -1, so these 10 ms stay 10 ms.
    EXPECT_FALSE(event->wait(10));
}

namespace {

// The tests' bound for a wait on an event of theirs, as an event's wait takes it.
constexpr uint32_t EventBoundMilliseconds = uint32_t(std::chrono::milliseconds(devodirtest::WaitBound).count());

// Waits on the event in its own thread; `waiting` is set once the wait is
// under way (the thread's wait pump runs inside the wait).
struct Waiter
{
    // The thread is declared last, so the event and the flags it uses are built before it starts.
    // The pump is set inside the new thread because it belongs to the thread that waits.
    explicit Waiter(IQVSystemEvent& event)
        : waiting(WinEvent::create(true)), thread([this, &event]() {
              SetThreadWaitPump([this]() { waiting->set(); });
              result = event.wait(-1);
              // Set after the result, so whoever sees it true can read the final result.
              done = true;
          })
    {
    }
    ~Waiter()
    {
        if (thread.joinable())
            thread.join();
    }

    // Manual reset, so it stays set however often the pump runs and whenever the test looks.
    std::unique_ptr<WinEvent> waiting;
    std::atomic<bool> result{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

} // namespace

TEST(SystemEvent, PulseOfAManualResetEventReleasesEveryWaiterAndLeavesItReset)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(true, -1, "");
    Waiter a(*event);
    Waiter b(*event);
    devodirtest::WaitGuard guard("the waiters to be released", [&] { event->set(); });
    ASSERT_EQ(a.waiting->wait(EventBoundMilliseconds), WAIT_OBJECT_0) << "the first waiter did not begin to wait";
    ASSERT_EQ(b.waiting->wait(EventBoundMilliseconds), WAIT_OBJECT_0) << "the second waiter did not begin to wait";

    // A pulse reaches just the threads that wait at that moment, so both had to be seen waiting
    // first.
    event->pulse();
    a.thread.join();
    b.thread.join();
    EXPECT_TRUE(a.result);
    EXPECT_TRUE(b.result);
    EXPECT_FALSE(event->isSet());
}

TEST(SystemEvent, PulseOfAnAutoResetEventReleasesOneWaiter)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(false, -1, "");
    Waiter a(*event);
    Waiter b(*event);
    devodirtest::WaitGuard guard("the waiters to be released", [&] { event->set(); });
    ASSERT_EQ(a.waiting->wait(EventBoundMilliseconds), WAIT_OBJECT_0) << "the first waiter did not begin to wait";
    ASSERT_EQ(b.waiting->wait(EventBoundMilliseconds), WAIT_OBJECT_0) << "the second waiter did not begin to wait";

    event->pulse();
    // One waiter ends; the other still waits, so the next set is consumed by it.
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return a.done || b.done; })) << "the pulse released no waiter";
    // Given after one waiter has ended, so that it releases the one left. Both signals are then
    // used up, and the event ends reset.
    event->set();
    a.thread.join();
    b.thread.join();
    EXPECT_TRUE(a.result);
    EXPECT_TRUE(b.result);
    EXPECT_FALSE(event->isSet());
}

TEST(SystemEvent, PulseWithoutWaitersOnlyResets)
{
    std::unique_ptr<IQVSystemEvent> event = factory().createSystemEvent(true, -1, "");
    event->set();
    // The pulse also clears the signal given by the set before it.
    event->pulse();
    EXPECT_FALSE(event->isSet());
}

TEST(SystemEvent, CreationAndDeletionAreLoggedAtTrace)
{
    OpenedLog log;
    // This reset belongs to the smart pointer and deletes the event; it is not the event's own.
    factory().createSystemEvent(true, -1, "named").reset();
    EXPECT_EQ(log.countStartingWith("[TRACE]", "Create Event: 0x"), 1u);
    EXPECT_EQ(log.countStartingWith("[TRACE]", "Delete Event: 0x"), 1u);
    EXPECT_EQ(log.messages("[ERROR]").size(), 0u);
}
