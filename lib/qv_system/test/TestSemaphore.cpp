// Named semaphores between processes: a count of 1 refuses a second process
// until the first releases it or dies, the generated name, no leaked
// descriptors, failures reported as not entered.

#include "ProgramInfo.h"
#include "QVSemaphore_Win32.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace systemtest;

namespace {

// Every test works in a runtime folder of its own.
class SemaphoreTest : public ::testing::Test
{
protected:
    // Uses the path of m_folder, which is declared first and is therefore already constructed.
    SemaphoreTest() : m_runtime("XDG_RUNTIME_DIR", m_folder.path()) {}

    // The iterator itself holds a descriptor on the listed folder, so each count includes that one
    // too. Only the difference between two counts means anything.
    static size_t openDescriptors()
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    }

    TempFolder m_folder;
    ScopedEnv m_runtime;
};

// A second process that holds the semaphore X (count 1) until told to let go
// (byte 'r': it destroys the object and exits) or until it is killed.
class HolderProcess
{
public:
    // Two pipes join the processes: one carries the command to the child, the other its answer
    // back. The child never leaves this constructor.
    explicit HolderProcess(const char* name)
    {
        int toChild[2];
        int toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        // Each side closes the ends it does not use. If the child kept its copy of the command
        // pipe's writing end, its read would never see the end of the pipe when the parent goes
        // away.
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            char answer = 'n';
            {
                // The inner block makes the destructor run before _exit, which destroys nothing by
                // itself.
                QVSemaphore_Win32 semaphore(name, 1);
                answer = semaphore.enter(1000) ? 'y' : 'n';
                (void)!::write(toParent[1], &answer, 1);
                // Holds the semaphore until a byte arrives or the pipe closes; the value of the
                // byte is not looked at.
                char command = 0;
                (void)!::read(toChild[0], &command, 1);
            }
            // Unlike exit, this runs no exit handlers and flushes no buffers copied from the test
            // program by fork.
            _exit(answer == 'y' ? 0 : 1);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_toChild = toChild[1];
        m_fromChild = toParent[0];
    }
    ~HolderProcess()
    {
        // release and kill set the id to -1 once the child is collected. The check matters: kill
        // with -1 would signal every process the user may signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        ::close(m_toChild);
        ::close(m_fromChild);
    }

    // Whether the holder entered the semaphore.
    bool entered()
    {
        // Blocks until the child has made its attempt. A child that ends without an answer gives a
        // read of 0 bytes, which counts as not entered.
        char answer = 0;
        return ::read(m_fromChild, &answer, 1) == 1 && answer == 'y';
    }

    // Lets go normally and returns the exit status.
    int release()
    {
        const char command = 'r';
        (void)!::write(m_toChild, &command, 1);
        int status = 0;
        devodirtest::WaitForChild(m_pid, status, "the semaphore's holder process");
        m_pid = -1;
        // This is the raw wait status, to be taken apart with WIFEXITED and its kin.
        return status;
    }

    // SIGKILL leaves the child no chance to run a destructor, so only the system can free what it
    // held.
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        // Collecting the child makes sure it has ended before the test tries to enter.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

} // namespace

TEST_F(SemaphoreTest, CountOneRefusesASecondProcessUntilTheFirstReleases)
{
    HolderProcess holder("X");
    ASSERT_TRUE(holder.entered());

    OpenedLog log;
    QVSemaphore_Win32 second("X", 1);
    EXPECT_FALSE(second.enter(1));
    EXPECT_EQ(log.count("[TRACE]", "Could not enter semaphore: X"), 1u);

    // release returns only after the child has exited, so the count is free by the next line.
    ASSERT_TRUE(WIFEXITED(holder.release()));
    EXPECT_TRUE(second.enter(1));
    EXPECT_EQ(log.count("[TRACE]", "Successfully into semaphore: X"), 1u);
}

TEST_F(SemaphoreTest, CountOneGoesToTheNextProcessWhenTheHolderIsKilled)
{
    HolderProcess holder("X");
    ASSERT_TRUE(holder.entered());
    QVSemaphore_Win32 second("X", 1);
    // Shows that the count was really taken; otherwise entering after the kill would prove
    // nothing.
    EXPECT_FALSE(second.enter(1));

    holder.kill();
    EXPECT_TRUE(second.enter(1));
}

TEST_F(SemaphoreTest, DestroyingTheHolderReleasesItsCount)
{
    auto first = factory().createSemaphore("X", 1);
    // Two objects in one process compete just as two processes do.
    QVSemaphore_Win32 second("X", 1);
    EXPECT_TRUE(first->enter(1));
    EXPECT_FALSE(second.enter(1));
    first.reset();
    EXPECT_TRUE(second.enter(1));
}

TEST_F(SemaphoreTest, CountTwoAdmitsTwoHolders)
{
    QVSemaphore_Win32 a("pair", 2);
    QVSemaphore_Win32 b("pair", 2);
    QVSemaphore_Win32 c("pair", 2);
    EXPECT_TRUE(a.enter(0));
    EXPECT_TRUE(b.enter(0));
    EXPECT_FALSE(c.enter(0));
}

TEST_F(SemaphoreTest, EnteringTwiceDoesNotWaitAgain)
{
    OpenedLog log;
    QVSemaphore_Win32 semaphore("X", 1);
    EXPECT_TRUE(semaphore.enter(1));
    // The only count is already taken by this very object, so a true answer shows that it did not
    // try to take another.
    EXPECT_TRUE(semaphore.enter(1));
    EXPECT_EQ(log.count("[TRACE]", "Entered semaphore twice: X"), 1u);
    EXPECT_EQ(log.count("[TRACE]", "Successfully into semaphore: X"), 1u);
}

TEST_F(SemaphoreTest, TimedOutEntersLeakNoDescriptor)
{
    QVSemaphore_Win32 holder("X", 1);
    ASSERT_TRUE(holder.enter(0));
    // Counted after the holder has entered, so its open descriptor is part of the base.
    const size_t before = openDescriptors();
    {
        QVSemaphore_Win32 waiter("X", 1);
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(waiter.enter(0));
        // Checked while the waiter still exists: each failed enter has to clean up itself and not
        // leave it to the destructor.
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SemaphoreTest, DestructionClosesTheDescriptorOfAnEnteredSemaphore)
{
    const size_t before = openDescriptors();
    {
        QVSemaphore_Win32 semaphore("X", 1);
        ASSERT_TRUE(semaphore.enter(0));
        // An entered semaphore keeps exactly one descriptor open.
        EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SemaphoreTest, EmptyNameIsGeneratedFromTheFolderAndTheProgram)
{
    OpenedLog log;
    // Builds the expected name step by step: in the folder /tmp/a.b a program run-1 gives
    // /tmp/a.b/run-1, which becomes _tmp_a_b_run-1.
    TQVString expected = GetCurrentDirectoryA() + "/";
    const TQVString program = GetModuleFileNameA();
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is kept.
    expected += program.substr(program.rfind('/') + 1);
    for (char& c : expected) {
        if (c == '/' || c == '\\' || c == ':' || c == '.')
            c = '_';
    }

    QVSemaphore_Win32 semaphore("", 1);
    EXPECT_TRUE(semaphore.enter(0));
    EXPECT_EQ(semaphore.getName(), expected);
    // The folder is an absolute path, so its first slash turns into a leading underscore.
    EXPECT_EQ(semaphore.getName().rfind("_", 0), 0u);
    EXPECT_EQ(log.count("[FATAL]", "new semaphore name generated: " + expected), 1u);

    // A second instance of the same program in the same folder counts against it.
    QVSemaphore_Win32 other("", 1);
    EXPECT_FALSE(other.enter(0));
}

TEST_F(SemaphoreTest, CountBelowOneCannotBeCreated)
{
    OpenedLog log;
    QVSemaphore_Win32 semaphore("X", 0);
    // The constructor does not throw for a count of 0; the failure shows when entering.
    EXPECT_FALSE(semaphore.enter(0));
    EXPECT_EQ(log.count("[FATAL]", "Could not create semaphore: X"), 1u);
}

TEST_F(SemaphoreTest, FailedWaitIsNotReportedAsEntered)
{
    OpenedLog log;
    // The slot file cannot be opened: a folder stands in its place.
    auto probe = WinSemaphore::open("X", 1);
    ASSERT_TRUE(probe);
    // The probe is there to tell the path of slot 0, the only slot with a count of 1. A folder
    // cannot be opened for writing, so the attempt fails with an error instead of running out of
    // time.
    std::filesystem::create_directory(probe->slotPath(0));

    QVSemaphore_Win32 semaphore("X", 1);
    EXPECT_FALSE(semaphore.enter(0));
    EXPECT_FALSE(semaphore.isEntered());
    // Only the start of the line is compared, and it is an ERROR line, unlike the TRACE line of a
    // semaphore that is merely taken.
    EXPECT_EQ(log.countStartingWith("[ERROR]", "Could not enter semaphore: X"), 1u);
}
