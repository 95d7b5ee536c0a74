// The re-entrant, robust mutex: re-entry, ownership, the abandoned case and
// closing while held.

#include "QVLastError.h"
#include "WinEvent.h"
#include "WinMutex.h"
#include "WinapiTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

// Exercises a mutex that its owner may enter again, that reports an owner that ended while holding
// it, and that refuses to close while another thread owns it. The tests use short-lived threads as
// second owners and join them before they check what is left behind. Refusals are read from the
// return value and from GetLastError straight after the call.
TEST(WinMutex, OwnerMayEnterAgainAndLeavesAsOften)
{
    auto mutex = WinMutex::create();
    ASSERT_TRUE(mutex);
    EXPECT_EQ(mutex->wait(), WAIT_OBJECT_0);
    EXPECT_EQ(mutex->wait(), WAIT_OBJECT_0);
    EXPECT_TRUE(mutex->release());
    EXPECT_TRUE(mutex->release());
    // Two waits were matched by two releases, so the third finds the mutex not owned.
    EXPECT_FALSE(mutex->release());
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EPERM));
}

TEST(WinMutex, OnlyTheOwnerReleases)
{
    auto mutex = WinMutex::create();
    ASSERT_EQ(mutex->wait(), WAIT_OBJECT_0);
    // Starts as true so that only the refused call can make it false.
    bool released = true;
    uint32_t error = 0;
    std::thread other([&]() {
        released = mutex->release();
        // Read on the thread whose call failed, directly after it.
        error = GetLastError();
    });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, static_cast<uint32_t>(EPERM));
    EXPECT_TRUE(mutex->release());
}

TEST(WinMutex, AbandonedMutexIsOwnedByTheNextWaiter)
{
    auto mutex = WinMutex::create();
    std::thread owner([&]() {
        // The thread ends two levels deep and without a release, which abandons the mutex.
        mutex->wait();
        mutex->wait();
    });
    owner.join();

    // WAIT_ABANDONED still grants ownership, which is why the release below succeeds.
    EXPECT_EQ(mutex->wait(), WAIT_ABANDONED);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EOWNERDEAD));
    // One level is held, whatever the dead owner had.
    EXPECT_TRUE(mutex->release());
    EXPECT_FALSE(mutex->release());
    // The abandoned state is reported once; after the release the mutex works normally again.
    EXPECT_EQ(mutex->wait(), WAIT_OBJECT_0);
    EXPECT_TRUE(mutex->release());
}

// The tests' bound for a wait on another thread, as an event's wait takes it.
constexpr DWORD MutexBoundMilliseconds = DWORD(std::chrono::milliseconds(devodirtest::WaitBound).count());

TEST(WinMutex, CloseRefusesWhileAnotherLivingThreadHoldsIt)
{
    auto mutex = WinMutex::create();
    auto held = WinEvent::create(true);
    auto letGo = WinEvent::create(true);
    std::thread owner([&]() {
        mutex->wait();
        // Set only once the mutex is owned, so the close below cannot come too early and succeed.
        held->set();
        // A test that fails before it lets go still ends.
        letGo->wait(MutexBoundMilliseconds);
        mutex->release();
    });
    // The callback lets the owner thread go on, so it is not left waiting for letGo.
    devodirtest::WaitGuard guard("the owner thread to let the mutex go", [&] { letGo->set(); });
    EXPECT_EQ(held->wait(MutexBoundMilliseconds), WAIT_OBJECT_0) << "the owner thread did not take the mutex";
    EXPECT_FALSE(mutex->close());
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EBUSY));
    letGo->set();
    owner.join();
    EXPECT_TRUE(mutex->close());
    // A closed mutex can no longer be waited for.
    EXPECT_EQ(mutex->wait(), WAIT_FAILED);
}

TEST(WinMutex, CloseByTheHoldingThreadLeavesItFirst)
{
    auto mutex = WinMutex::create();
    // Two levels are held, and close has to leave both of them, not just one.
    mutex->wait();
    mutex->wait();
    EXPECT_TRUE(mutex->close());
}

TEST(WinMutex, CloseOfAnAbandonedMutexSucceeds)
{
    auto mutex = WinMutex::create();
    std::thread owner([&]() { mutex->wait(); });
    owner.join();
    // The dead owner does not count as a holder, so this close is not refused as busy.
    EXPECT_TRUE(mutex->close());
}
