// The class library's thread: created suspended, run after Resume, ended
// unrun when never resumed, self-suspension, Synchronize on the GUI thread,
// and a WaitFor on the GUI thread that serves what the thread sends it.

#include "VclTestSupport.h"

#include "TThread.h"
#include "WinGuiThread.h"
#include "WinThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// A thread whose body is a given function.
class BodyThread : public TThread
{
public:
    explicit BodyThread(std::function<void(BodyThread&)> body) : m_body(std::move(body)) {}
    ~BodyThread() override { EndThread(); }

    using TThread::Synchronize;

protected:
    void Execute() override { m_body(*this); }

private:
    std::function<void(BodyThread&)> m_body;
};

namespace {

// The thread object's own unlimited wait, under a guard: a body that never
// ends fails the test instead of holding it.
template <class Thread>
void BoundedThreadWaitFor(Thread& thread)
{
    devodirtest::WaitGuard guard("the thread to end");
    thread.WaitFor();
}

} // namespace

TEST(TThreadTest, RunsItsBodyOnItsOwnThreadOnlyAfterResume)
{
    std::atomic<int> runs{0};
    std::atomic<DWORD> bodyThread{0};
    BodyThread thread([&](BodyThread&) {
        bodyThread = GetCurrentThreadId();
        ++runs;
    });
    EXPECT_TRUE(thread.Suspended());
    EXPECT_FALSE(thread.Finished());
    thread.Resume();
    EXPECT_FALSE(thread.Suspended());
    BoundedThreadWaitFor(thread);
    EXPECT_EQ(1, runs.load());
    EXPECT_TRUE(thread.Finished());
    EXPECT_NE(GetCurrentThreadId(), bodyThread.load());
    // A second resume or wait changes nothing.
    thread.Resume();
    BoundedThreadWaitFor(thread);
    EXPECT_EQ(1, runs.load());
}

TEST(TThreadTest, AThreadNeverResumedIsFreedWithoutRunningOrWaiting)
{
    std::atomic<int> runs{0};
    {
        BodyThread thread([&](BodyThread&) { ++runs; });
    }
    EXPECT_EQ(0, runs.load());
    // Waited for before it ran: it ends unrun, and a later resume cannot
    // start it any more.
    BodyThread waited([&](BodyThread&) { ++runs; });
    BoundedThreadWaitFor(waited);
    waited.Resume();
    BoundedThreadWaitFor(waited);
    EXPECT_EQ(0, runs.load());
    EXPECT_FALSE(waited.Finished());
}

TEST(TThreadTest, ASelfSuspendedThreadGoesOnOnlyWhenResumed)
{
    std::atomic<int> stage{0};
    BodyThread thread([&](BodyThread& self) {
        stage = 1;
        self.Suspend();
        stage = 2;
    });
    thread.Resume();
    ASSERT_TRUE(devodirtest::WaitUntil([&] { return stage.load() == 1 && thread.Suspended(); }));
    EXPECT_EQ(1, stage.load());
    thread.Resume();
    BoundedThreadWaitFor(thread);
    EXPECT_EQ(2, stage.load());
    // Suspend from another thread is not this thread's to do: nothing waits.
    thread.Suspend();
}

TEST(TThreadTest, TerminateEndsABodyThatPollsTheFlag)
{
    BodyThread thread([](BodyThread& self) {
        while (!self.Terminated())
            ::usleep(1000);
    });
    thread.Resume();
    thread.Terminate();
    BoundedThreadWaitFor(thread);
    EXPECT_TRUE(thread.Finished());
}

TEST(TThreadTest, SynchronizeRunsOnTheGuiThreadWhileItWaitsInWaitFor)
{
    ASSERT_TRUE(AttachGuiThread());
    const DWORD gui = GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    std::atomic<int> calls{0};
    BodyThread thread([&](BodyThread& self) {
        // Each call waits until the GUI thread has run it; the GUI thread
        // sits in WaitFor meanwhile and must serve them.
        for (int i = 0; i < 20; ++i)
            self.Synchronize([&] {
                ranOn = GetCurrentThreadId();
                ++calls;
            });
    });
    thread.Resume();
    BoundedThreadWaitFor(thread);
    EXPECT_EQ(20, calls.load());
    EXPECT_EQ(gui, ranOn.load());
}

} // namespace
