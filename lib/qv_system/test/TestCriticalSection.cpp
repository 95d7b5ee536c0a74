// The system's lock and its guard: re-entry, mutual exclusion, the abandoned
// lock, failures that never let the caller run unprotected, and the log's
// lock handed over by the factory.

#include "QVCriticalSection_Win32.h"
#include "QVException.h"
#include "QVLastError.h"
#include "SystemTestSupport.h"
#include "TQVGuard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

using namespace systemtest;

namespace {

// Counts the calls a guard makes and notes its own destruction.
class CountingLock : public BQVCriticalSection
{
public:
    // The counters live in the test and are held by reference, so they can still be read after a
    // guard has deleted the lock.
    CountingLock(int& enters, int& leaves, bool& destroyed) : m_enters(enters), m_leaves(leaves), m_destroyed(destroyed)
    {
    }
    ~CountingLock() override { m_destroyed = true; }
    void enter() override { ++m_enters; }
    void leave() override
    {
        ++m_leaves;
        // A guard that owns the lock leaves it before deleting it.
        EXPECT_FALSE(m_destroyed);
    }

private:
    int& m_enters;
    int& m_leaves;
    bool& m_destroyed;
};

// One row of the table: the name, four settings for the guard, then the enters, leaves and
// deletion expected once it is gone.
struct GuardCase
{
    const char* name;
    bool ownsLock;
    bool lockAtConstruction;
    int extraAcquires;
    bool releaseEarly;
    int enters;
    int leaves;
    bool lockDeleted;
};

class GuardTest : public ::testing::TestWithParam<GuardCase>
{
};

} // namespace

TEST_P(GuardTest, EntersAndLeavesOnce)
{
    const GuardCase& c = GetParam();
    int enters = 0;
    int leaves = 0;
    bool destroyed = false;
    auto* lock = new CountingLock(enters, leaves, destroyed);
    {
        // The inner block ends the guard's life before the counts are checked, so the leave made
        // by its destructor is included.
        TQVGuard<IQVCriticalSection> guard(lock, c.ownsLock, c.lockAtConstruction);
        for (int i = 0; i < c.extraAcquires; ++i)
            guard.acquire();
        if (c.releaseEarly)
            guard.release();
    }
    EXPECT_EQ(enters, c.enters);
    EXPECT_EQ(leaves, c.leaves);
    EXPECT_EQ(destroyed, c.lockDeleted);
    // Only a guard that owns the lock deletes it; in the other rows the test has to, and a second
    // delete is avoided by asking the flag.
    if (!destroyed)
        delete lock;
}

// LateAcquire calls acquire() twice and expects one enter, so acquiring a held guard does nothing.
// ReleasedEarly expects one leave, so the destructor must not leave again after release().
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardTest,
    ::testing::Values(GuardCase{"LockedNotOwned", false, true, 0, false, 1, 1, false},
                      GuardCase{"LockedOwned", true, true, 0, false, 1, 1, true},
                      GuardCase{"AcquireTwice", false, true, 1, false, 1, 1, false},
                      GuardCase{"LateAcquire", false, false, 2, false, 1, 1, false},
                      GuardCase{"NeverLocked", false, false, 0, false, 0, 0, false},
                      GuardCase{"ReleasedEarly", false, true, 0, true, 1, 1, false}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST(CriticalSection, CreationAndDeletionAreLoggedAtTrace)
{
    OpenedLog log;
    // The returned pointer is a temporary, and resetting it destroys the lock at once, which
    // brings both messages into the log.
    factory().createCriticalSection().reset();
    EXPECT_EQ(log.countStartingWith("[TRACE]", "Mutex created - handle = 0x"), 1u);
    EXPECT_EQ(log.countStartingWith("[TRACE]", "Mutex deleted - handle = 0x"), 1u);
}

TEST(CriticalSection, SameThreadEntersTwiceWithoutDeadlockOrError)
{
    OpenedLog log;
    std::unique_ptr<IQVCriticalSection> lock = factory().createCriticalSection();
    lock->enter();
    lock->enter();
    lock->leave();
    lock->leave();
    // Left as often as entered: another thread gets it.
    std::thread other([&lock]() {
        // A second thread is needed because the first could enter again even with a level left
        // over. If one were, this enter would block and the join would hang.
        lock->enter();
        lock->leave();
    });
    other.join();
    EXPECT_EQ(log.messages("[ERROR]").size(), 0u);
}

TEST(CriticalSection, GuardsKeepThreadsApart)
{
    std::unique_ptr<IQVCriticalSection> lock = factory().createCriticalSection();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&]() {
            for (int i = 0; i < 20000; ++i) {
                TQVGuard<IQVCriticalSection> guard(lock.get(), false, true);
                // The read and the write are separate statements, so two threads inside the block
                // together could lose an update. With 4 threads of 20000 rounds each, a total
                // below 80000 shows that.
                const long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(CriticalSection, LockOfAThreadThatEndedHoldingItGoesToTheNextThread)
{
    OpenedLog log;
    std::unique_ptr<IQVCriticalSection> lock = factory().createCriticalSection();
    std::thread owner([&lock]() {
        lock->enter();
        lock->enter(); // ends holding two levels
    });
    owner.join();

    // The enter succeeds although it logs an error: EOWNERDEAD tells that the previous owner ended
    // while holding the lock, and the new owner has it all the same.
    lock->enter(); // abandoned: the caller owns it with one level
    EXPECT_EQ(log.countStartingWith("[ERROR]", "Failed to enter critical section- handle = 0x"), 1u);
    EXPECT_EQ(log.count("[ERROR]", "GetLastError = " + GetErrorText(EOWNERDEAD)), 1u);

    // One leave must be enough, since the two levels of the ended thread do not carry over.
    // Otherwise the next thread would block in enter().
    lock->leave();
    std::thread next([&lock]() {
        lock->enter();
        lock->leave();
    });
    next.join();
    EXPECT_EQ(log.countStartingWith("[ERROR]", "Failed to leave"), 0u);
}

TEST(CriticalSection, LeaveWithoutEnterIsLoggedNotThrown)
{
    OpenedLog log;
    std::unique_ptr<IQVCriticalSection> lock = factory().createCriticalSection();
    EXPECT_NO_THROW(lock->leave());
    EXPECT_EQ(log.countStartingWith("[ERROR]", "Failed to leave critical section- handle = 0x"), 1u);
    // EPERM is the error for unlocking a mutex that the calling thread does not own.
    EXPECT_EQ(log.count("[ERROR]", "GetLastError = " + GetErrorText(EPERM)), 1u);
}

TEST(CriticalSection, LockThatCannotBeTakenNeverReturnsAsIfHeld)
{
    OpenedLog log;
    // A lock built around no mutex at all makes every enter fail, which is why the message shows
    // handle 0.
    QVCriticalSection_Win32 broken{std::unique_ptr<WinMutex>()};
    EXPECT_THROW(broken.enter(), QVSystemException);
    EXPECT_EQ(log.count("[ERROR]", "Failed to enter critical section- handle = 0 Result: 4294967295"), 1u);

    // A guard on it is never made, so no block runs as if protected.
    bool ranProtected = false;
    try {
        // The exception leaves the guard's constructor, so the flag below is not set and no
        // destructor runs that would leave a lock never entered.
        TQVGuard<IQVCriticalSection> guard(&broken, false, true);
        ranProtected = true;
    } catch (const QVSystemException& e) {
        EXPECT_STREQ(e.what(), "Failed to enter critical section");
    }
    EXPECT_FALSE(ranProtected);
}

TEST(CriticalSection, LockHeldByTheDeletingThreadIsLeftAndDestroyedQuietly)
{
    OpenedLog log;
    auto lock = factory().createCriticalSection();
    lock->enter();
    // The lock is destroyed one level deep by its own holder; neither the leave nor the deletion
    // may log an error.
    lock.reset();
    EXPECT_EQ(log.messages("[ERROR]").size(), 0u);
}

TEST(CriticalSection, TheLogWritesWithTheFactoryLockAlsoWhileTheWriterHoldsIt)
{
    OpenedLog log;
    {
        // The guard borrows the log's lock without owning it, so the log keeps it afterwards.
        // Logging inside the block enters the same lock again on the same thread, which works only
        // because the lock allows re-entry.
        TQVGuard<IQVCriticalSection> guard(LogLock, false, true);
        QV_LOG(QV_LOG_INFO, "inside the log lock");
    }
    std::vector<std::thread> writers;
    // Four writers with 100 lines each make the 400 expected below; a line lost or broken at its
    // start by another writer lowers the count.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t]() {
            for (int i = 0; i < 100; ++i)
                QV_LOG(QV_LOG_INFO, "writer " << t << " line " << i);
        });
    }
    for (std::thread& w : writers)
        w.join();
    EXPECT_EQ(log.count("[INFO ]", "inside the log lock"), 1u);
    // Every line arrived whole.
    EXPECT_EQ(log.countStartingWith("[INFO ]", "writer "), 400u);
}
