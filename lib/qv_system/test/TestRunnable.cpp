// A unit of work and what its run reports: the result, the log line of each
// kind of exception, the synchronous run without a thread.

#include "BQVRunnable.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVThread_Win32.h"
#include "SystemTestSupport.h"
#include "WinThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

using namespace systemtest;

namespace {

// An unlimited wait of the object under test, under a guard: one that never
// ends fails the test instead of holding it.
template <class Waiting>
bool UnlimitedRunWait(Waiting& waiting)
{
    // The guard spans the whole wait. For a thread or runnable, true means that it has ended.
    devodirtest::WaitGuard guard("the thread to end");
    return waiting.wait(-1);
}

enum class Throws { QVSystem, QV, Runtime, Other, Nothing };

class ThrowingRunnable : public BQVRunnable
{
public:
    explicit ThrowingRunnable(Throws kind) : m_kind(kind) {}

protected:
    // Throws the chosen kind or returns 5, a value that cannot be confused with the -1 that run
    // gives for an exception.
    int32_t doRun() override
    {
        switch (m_kind) {
        case Throws::QVSystem:
            // Both error stores get the same code before the throw, so the system error in the log
            // lines is known in advance.
            errno = ENOENT;
            SetLastError(ENOENT);
            throw QVSystemException("sys reason", "sys info", "f.cpp", 7);
        case Throws::QV:
            throw QVException("qv reason", "qv info", "g.cpp", 9);
        case Throws::Runtime:
            throw std::runtime_error("boom");
        case Throws::Other:
            // An int is no std::exception, so only a handler for everything can catch it.
            throw 42;
        case Throws::Nothing:
            break;
        }
        return 5;
    }

private:
    Throws m_kind;
};

struct ExceptionCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    Throws kind;
    // The ERROR line of run, and the ERROR line the exception writes when made (or "").
    std::string runLine;
    std::string constructionLine;
};

class RunnableExceptionTest : public ::testing::TestWithParam<ExceptionCase>
{
};

// The expected text is asked from the system instead of being written out, since its wording can
// differ between systems.
std::string systemText(int code)
{
    return GetErrorText(static_cast<uint32_t>(code));
}

} // namespace

TEST_P(RunnableExceptionTest, RunReturnsMinusOneAndLogsOneErrorLine)
{
    OpenedLog log;
    const ExceptionCase& c = GetParam();
    ThrowingRunnable runnable(c.kind);

    // No thread is passed, so the work runs right here and its log lines are complete when run
    // returns.
    EXPECT_EQ(runnable.run(nullptr), -1);

    const std::vector<std::string> errors = log.messages("[ERROR]");
    std::vector<std::string> expected;
    // The exception writes its line when it is made, which is before run can catch it, so that
    // line comes first. The whole list is compared, which also rules out extra error lines.
    if (!c.constructionLine.empty())
        expected.push_back(c.constructionLine);
    expected.push_back(c.runLine);
    EXPECT_EQ(errors, expected);
}

TEST_P(RunnableExceptionTest, ThreadFinishesNormallyAfterTheException)
{
    OpenedLog log;
    const ExceptionCase& c = GetParam();
    // Handed to the thread and never deleted here.
    auto* runnable = new ThrowingRunnable(c.kind);
    std::unique_ptr<IQVThread> thread = factory().createThread(runnable, true, false);

    thread->start();
    // An exception in the work must not escape the thread, which would end the whole program; the
    // wait sees an ordinary end.
    EXPECT_TRUE(UnlimitedRunWait(*thread));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(log.count("[ERROR]", c.runLine), 1u);
}

// Throws::Nothing is missing from the list because it returns 5 and logs no error; it has a test
// of its own further down.
INSTANTIATE_TEST_SUITE_P(
    EachKind, RunnableExceptionTest,
    ::testing::Values(
        ExceptionCase{"QVSystemException", Throws::QVSystem,
                      "SystemException caught while performing doRun() System Exception - Reason: sys reason "
                      "Additional Info: sys info System Error #" +
                          std::to_string(ENOENT) + " Windows Error: " + systemText(ENOENT),
                      "System Exception was generated - reason [sys reason] Sys Error[" + systemText(ENOENT) + "]"},
        ExceptionCase{"QVException", Throws::QV,
                      "QVException caught while performing doRun() QVExeption --- reason [qv reason] info [qv info] "
                      "in: g.cpp LINE 9",
                      ""},
        ExceptionCase{"RuntimeError", Throws::Runtime, "Runtime Error caught while performing doRun() boom", ""},
        ExceptionCase{"Other", Throws::Other, "Unknown Exception caught while performing doRun() ", ""}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) { return std::string(info.param.name); });

TEST(Runnable, ReturnsTheResultOfItsWork)
{
    ThrowingRunnable runnable(Throws::Nothing);
    EXPECT_EQ(runnable.run(nullptr), 5);
}

namespace {

class RecordingRunnable : public BQVRunnable
{
public:
    using BQVRunnable::BQVRunnable;
    // Written by whichever thread runs the work; a test with a second thread must wait for its end
    // before reading it.
    DWORD ranOn = 0;
    int runs = 0;

protected:
    int32_t doRun() override
    {
        ranOn = GetCurrentThreadId();
        ++runs;
        return 0;
    }
};

} // namespace

TEST(Runnable, WithoutThreadStartRunsTheWorkAtOnceOnTheCaller)
{
    RecordingRunnable runnable;
    EXPECT_FALSE(runnable.isRunning());
    EXPECT_FALSE(runnable.isStopRequested());

    runnable.start();

    // Checked straight after start with no wait in between, which shows that the work was done
    // inside the call.
    EXPECT_EQ(runnable.runs, 1);
    EXPECT_EQ(runnable.ranOn, GetCurrentThreadId());
    // With no thread there is nothing to wait for, so both waits report the end at once.
    EXPECT_TRUE(runnable.wait(5000));
    EXPECT_TRUE(UnlimitedRunWait(runnable));
    EXPECT_FALSE(runnable.isRunning());
    runnable.requestStop();
    runnable.terminate();
    // A stop request is not remembered when there is no thread to take it.
    EXPECT_FALSE(runnable.isStopRequested());
}

TEST(Runnable, WithThreadForwardsTheThreadQuestions)
{
    auto* runnable = new RecordingRunnable;
    std::unique_ptr<IQVThread> thread = factory().createThread(runnable, true, false);
    // run() stores the thread that runs it.
    thread->start();
    // Only after this wait may the fields of the runnable be read, as the other thread wrote them.
    ASSERT_TRUE(UnlimitedRunWait(*thread));
    EXPECT_EQ(runnable->runs, 1);
    EXPECT_NE(runnable->ranOn, GetCurrentThreadId());

    EXPECT_FALSE(runnable->isStopRequested());
    runnable->requestStop();
    // Requested on the runnable, seen on the thread: the runnable passes the request on and keeps
    // no state apart from it.
    EXPECT_TRUE(thread->isStopRequested());
    EXPECT_TRUE(runnable->isStopRequested());
    EXPECT_FALSE(runnable->isRunning());
    EXPECT_TRUE(runnable->wait(0));

    // start through the runnable starts the thread again.
    runnable->start();
    // The second run has to end as well before its count is read.
    ASSERT_TRUE(UnlimitedRunWait(*thread));
    EXPECT_EQ(runnable->runs, 2);
}
