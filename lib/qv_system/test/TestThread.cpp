// The thread object under real threads: its states, start twice, restart,
// stop requests, the debugger output, destruction of a running thread and the
// self-deleting thread.

#include "BQVRunnable.h"
#include "QVThread_Win32.h"
#include "SystemTestSupport.h"
#include "WinEvent.h"
#include "WinThread.h"
#include "WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

using namespace systemtest;

namespace {

// Work that runs until the test opens its gate or a stop is requested.
class GatedRunnable : public BQVRunnable
{
public:
    // The tests count on a set event staying set: one opening of the gate lets two runs through in
    // the restart test.
    GatedRunnable() : gate(WinEvent::create(true)), entered(WinEvent::create(true)) {}

    std::unique_ptr<WinEvent> gate;
    std::unique_ptr<WinEvent> entered;
    // Counts entries into the work, not ends. Atomic, as are the flags below, because the worker
    // writes it while the test thread may read it.
    std::atomic<int> runs{0};
    std::atomic<bool> sawStop{false};
    // Falls back to false at the start of each run, so it speaks of the latest run only.
    std::atomic<bool> done{false};

protected:
    // Waits on the gate in slices of 5 ms, so a stop request is noticed about one slice later. The
    // gate is looked at first: with an open gate the run ends without asking for a stop, and
    // sawStop stays as it was. The run is counted before entered is set, so a test that has waited
    // for entered finds it in runs.
    int32_t doRun() override
    {
        done = false;
        ++runs;
        entered->set();
        while (gate->wait(5) != WAIT_OBJECT_0) {
            if (isStopRequested()) {
                sawStop = true;
                break;
            }
        }
        done = true;
        return 0;
    }
};

// The tests' bound for a wait on an event of theirs, as an event's wait takes it.
constexpr uint32_t ThreadBoundMilliseconds = uint32_t(std::chrono::milliseconds(devodirtest::WaitBound).count());

// The thread's own unlimited wait, under a guard: a thread that never ends
// fails the test instead of holding it.
bool UnlimitedThreadWait(IQVThread& thread)
{
    // Lives until the function returns, so it covers the whole wait.
    devodirtest::WaitGuard guard("the thread to end");
    return thread.wait(-1);
}

// Builds the text expected from the debugger output: "+T" and 17 give "+T17", with no blank and no
// line break.
std::string tag(const char* prefix, uint32_t id)
{
    return prefix + std::to_string(id);
}

} // namespace

TEST(Thread, CreatedStateIsNotRunningAndWaitsReturnAtOnce)
{
    GatedRunnable runnable;
    // The first flag hands the runnable over to the thread, which then deletes it; the second
    // makes the thread delete itself. A runnable on the stack needs the first one false.
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    EXPECT_FALSE(thread->isRunning());
    EXPECT_FALSE(thread->isStopRequested());
    // A thread that was never started counts as ended for both kinds of wait, so a caller may wait
    // without knowing whether start was called.
    EXPECT_TRUE(thread->wait(0));
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_EQ(runnable.runs, 0);
}

TEST(Thread, RunningThenFinished)
{
    GatedRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);

    thread->start();
    // Holds the test until the work is inside doRun. With the gate still closed the work cannot
    // leave, so the two checks below cannot race with its end.
    ASSERT_EQ(runnable.entered->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not begin";
    EXPECT_TRUE(thread->isRunning());
    EXPECT_FALSE(thread->wait(0));

    runnable.gate->set();
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_TRUE(thread->wait(0));
    EXPECT_EQ(runnable.runs, 1);
}

TEST(Thread, WorkThatEndsAtOnceLeavesTheThreadFinished)
{
    GatedRunnable runnable;
    // Opened before the start, so the work may be over before start has even returned to the test;
    // the state must come out as finished either way.
    runnable.gate->set();
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    thread->start();
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(runnable.runs, 1);
}

TEST(Thread, SecondStartWhileRunningStartsNothingAndWritesPlusTAgain)
{
    DebugCapture debug;
    GatedRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    // The thread id is read through the concrete class. The assertion ends the test before a null
    // pointer could be used.
    auto* win32 = dynamic_cast<QVThread_Win32*>(thread.get());
    ASSERT_NE(win32, nullptr);

    thread->start();
    ASSERT_EQ(runnable.entered->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not begin";
    const uint32_t id = win32->getThreadId();
    EXPECT_NE(id, 0u);
    // The gate is closed, so this call surely meets a run in progress. It must leave both the id
    // and the run count alone.
    thread->start();
    EXPECT_EQ(win32->getThreadId(), id);

    runnable.gate->set();
    ASSERT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_EQ(runnable.runs, 1);
    // Two starts write the same tag twice although the work ran once: the text marks the call of
    // start, not a new thread.
    EXPECT_EQ(debug.count(tag("+T", id)), 2u);
}

TEST(Thread, StartAfterFinishRunsTheWorkAgainOnANewThread)
{
    GatedRunnable runnable;
    runnable.gate->set();
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);

    thread->start();
    // The second start must meet a finished thread; during a run it would add no run and the count
    // would stay at 1.
    ASSERT_TRUE(UnlimitedThreadWait(*thread));
    thread->start();
    ASSERT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_EQ(runnable.runs, 2);
    EXPECT_FALSE(thread->isRunning());
}

TEST(Thread, RequestStopEndsPollingWorkAndStaysSet)
{
    GatedRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    thread->start();
    ASSERT_EQ(runnable.entered->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not begin";

    // Nobody opens the gate in this test, so the stop request is the only way out of the work's
    // loop.
    thread->requestStop();
    EXPECT_TRUE(thread->isStopRequested());
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_TRUE(runnable.sawStop);

    // The request is never cleared: a new run sees it at once.
    runnable.sawStop = false;
    // sawStop was reset, so a true value afterwards can come from this run alone. If start cleared
    // the request, this run would poll on behind the closed gate until the guard stepped in.
    thread->start();
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_TRUE(runnable.sawStop);
    EXPECT_EQ(runnable.runs, 2);
}

TEST(Thread, DebugOutputOfConstructionAndDestruction)
{
    // Must exist before the thread does, since the first expected text is written during
    // construction.
    DebugCapture debug;
    GatedRunnable runnable;
    runnable.gate->set();
    // Kept outside the inner scope because the expected texts are built after the thread object is
    // gone. The id can still be read once the run has finished.
    uint32_t id = 0;
    {
        std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
        thread->start();
        ASSERT_TRUE(UnlimitedThreadWait(*thread));
        id = dynamic_cast<QVThread_Win32&>(*thread).getThreadId();
    }
    // "-T" belongs to the destruction of the object, not to the end of the work, and comes before
    // the "~BQVThread" text.
    const std::vector<std::string> expected = {"«» BQVThread called\n", tag("+T", id), tag("-T", id),
                                               "«» ~BQVThread called\n"};
    EXPECT_EQ(debug.texts(), expected);
}

TEST(Thread, NeverStartedThreadWritesMinusTZero)
{
    DebugCapture debug;
    GatedRunnable runnable;
    // Creates and destroys the object in one statement. Without a start there is no "+T", and the
    // id in "-T" is still 0.
    factory().createThread(&runnable, false, false).reset();
    const std::vector<std::string> expected = {"«» BQVThread called\n", "-T0", "«» ~BQVThread called\n"};
    EXPECT_EQ(debug.texts(), expected);
}

TEST(Thread, DeletingARunningThreadWaitsForTheWorkToReturn)
{
    DebugCapture debug;
    GatedRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    thread->start();
    ASSERT_EQ(runnable.entered->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not begin";
    // Read now, because the object no longer exists when the "-T" text is checked.
    const uint32_t id = dynamic_cast<QVThread_Win32&>(*thread).getThreadId();

    // The gate stays closed, so this returns only if destruction itself requests the stop and then
    // waits. The flags can be read afterwards because the runnable belongs to the test.
    thread.reset();

    EXPECT_TRUE(runnable.done);
    EXPECT_TRUE(runnable.sawStop);
    EXPECT_EQ(debug.count(tag("-T", id)), 1u);
}

namespace {

// Work that ignores the stop request until the test lets it go.
class StubbornRunnable : public BQVRunnable
{
public:
    StubbornRunnable() : gate(WinEvent::create(true)), stopSeen(WinEvent::create(true)) {}
    std::unique_ptr<WinEvent> gate;
    std::unique_ptr<WinEvent> stopSeen;
    std::atomic<bool> done{false};

protected:
    // Runs in two stages: it polls until the stop request arrives and reports it, then holds on
    // until the gate opens or the bound runs out. done is set in both cases, just before the
    // return.
    int32_t doRun() override
    {
        while (!isStopRequested())
            Sleep(1);
        stopSeen->set();
        // A test that fails before it opens the gate still ends.
        gate->wait(ThreadBoundMilliseconds);
        done = true;
        return 0;
    }
};

} // namespace

// A run that outlasts any fixed grace period must not have its thread object
// freed under it: the destructor waits for it to end.
TEST(Thread, DeletingNeverFreesTheObjectUnderWorkThatOutlastsTwoSeconds)
{
    StubbornRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    thread->start();

    // The test thread is blocked in reset() meanwhile, so another thread has to open the gate. It
    // counts its 2500 ms from the moment the work saw the stop, which puts the end of the work
    // beyond two seconds of waiting.
    std::thread opener([&runnable]() {
        EXPECT_EQ(runnable.stopSeen->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not see the stop";
        Sleep(2500);
        runnable.gate->set();
    });
    thread.reset();
    // A check that lets the test go on, since leaving before join() would destroy a joinable
    // std::thread and end the program. The join also keeps runnable alive for the lambda, which
    // holds a reference to it.
    EXPECT_TRUE(runnable.done);
    opener.join();
}

namespace {

// Makes its own deletion visible by setting an event in the destructor. The event is held by
// reference and must outlive the runnable, so the tests create it first.
class SignallingRunnable : public BQVRunnable
{
public:
    explicit SignallingRunnable(WinEvent& destroyed) : m_destroyed(destroyed) {}
    ~SignallingRunnable() override { m_destroyed.set(); }

protected:
    int32_t doRun() override { return 0; }

private:
    WinEvent& m_destroyed;
};

} // namespace

TEST(Thread, SelfDeletingThreadFreesItselfAndItsRunnable)
{
    DebugCapture debug;
    std::unique_ptr<WinEvent> destroyed = WinEvent::create(true);
    std::unique_ptr<IQVThread> thread =
        factory().createThread(new SignallingRunnable(*destroyed), true, true);
    // Without release() the unique_ptr would delete an object that also deletes itself.
    IQVThread* self = thread.release(); // it owns itself from here
    // From this call on the object may vanish at any moment, so self is not used again; the id is
    // taken from the captured "+T" text instead.
    self->start();
    ASSERT_EQ(destroyed->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the thread did not free its runnable";
    // The runnable is deleted inside ~BQVThread, after "-T".
    std::string plusT;
    bool minusT = false;
    for (const std::string& text : debug.texts()) {
        // rfind with position 0 matches only at the start of the text, so a tag in the middle of
        // another message does not count.
        if (text.rfind("+T", 0) == 0)
            plusT = text;
        minusT = minusT || text.rfind("-T", 0) == 0;
    }
    EXPECT_TRUE(minusT);
    // The system thread itself ends too.
    ASSERT_FALSE(plusT.empty());
    // Drops the two characters of the tag: "+T4711" leads to "/proc/self/task/4711". Linux keeps
    // such an entry for each thread of the process until that thread is gone.
    const std::string task = "/proc/self/task/" + plusT.substr(2);
    while (std::filesystem::exists(task))
        Sleep(1);
}

TEST(Thread, OwnedRunnableIsDeletedWithTheThread)
{
    std::unique_ptr<WinEvent> destroyed = WinEvent::create(true);
    std::unique_ptr<IQVThread> thread = factory().createThread(new SignallingRunnable(*destroyed), true, false);
    thread->start();
    ASSERT_TRUE(UnlimitedThreadWait(*thread));
    // The end of the run alone must not delete the runnable; only the destruction of the thread
    // object below does.
    EXPECT_EQ(destroyed->wait(0), WAIT_TIMEOUT);
    thread.reset();
    EXPECT_EQ(destroyed->wait(0), WAIT_OBJECT_0);
}

TEST(Thread, TerminateIsLoggedAndTheWorkRunsOn)
{
    OpenedLog log;
    GatedRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    thread->start();
    ASSERT_EQ(runnable.entered->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not begin";

    // Leaves the thread running and writes one error entry. The done flag at the end shows that
    // the work went on to its normal return.
    thread->terminate();
    EXPECT_TRUE(thread->isRunning());
    EXPECT_EQ(log.countStartingWith("[ERROR]", "Thread "), 1u);

    runnable.gate->set();
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_TRUE(runnable.done);
}

TEST(Thread, WaitTimesOutOnRunningWork)
{
    GatedRunnable runnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(&runnable, false, false);
    thread->start();
    ASSERT_EQ(runnable.entered->wait(ThreadBoundMilliseconds), WAIT_OBJECT_0) << "the work did not begin";
    // The closed gate keeps the work from ending within the 20 ms. A wait that times out leaves
    // the thread as it was, so a later wait can still succeed.
    EXPECT_FALSE(thread->wait(20));
    runnable.gate->set();
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
}

TEST(Thread, WithoutRunnableTheRunIsLoggedAndEnds)
{
    OpenedLog log;
    // A null runnable is accepted here and at start; the run writes one error entry and ends, so
    // waiting works as usual.
    std::unique_ptr<IQVThread> thread = factory().createThread(nullptr, false, false);
    thread->start();
    EXPECT_TRUE(UnlimitedThreadWait(*thread));
    EXPECT_EQ(log.countStartingWith("[ERROR]", "Thread "), 1u);
}
