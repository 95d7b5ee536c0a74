// Child processes: starting, waiting, stopping with their children, finding
// a running instance.

#include "QVException.h"
#include "QVProcess_Win32.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

using namespace socketstest;
namespace fs = std::filesystem;

namespace {

// The unlimited wait of the process object, under a guard: a child that
// never ends fails the test instead of holding it.
template <class Waiting>
bool UnlimitedProcessWait(Waiting& waiting)
{
    // The guard lives until the return, so it spans the whole wait. A process wait answers true
    // while the process still runs and false once it has ended.
    devodirtest::WaitGuard guard("the child process to end");
    return waiting.wait(-1);
}


// Makes a /bin/sh object for the script without starting it, so that a test can look at the state
// before start.
std::unique_ptr<QVProcess_Win32> shell(const std::string& script, const std::string& folder = "",
                                       uint16_t options = 0)
{
    // The script is one argument by the Windows rules: quotes inside doubled.
    std::string quoted;
    // For example, echo "a" becomes echo ""a"", and the command line is then -c "echo ""a""",
    // which the shell receives as two arguments.
    for (char c : script) {
        if (c == '"')
            quoted += "\"\"";
        else
            quoted += c;
    }
    return std::make_unique<QVProcess_Win32>("/bin/sh", false, "-c \"" + quoted + "\"", options, folder);
}

} // namespace

TEST(Process, StartingAProgramThatDoesNotExistThrowsTheSystemsText)
{
    QVProcess_Win32 process("/no/such/program", false, "", 0, "");
    std::string info;
    // The failure to run the file has to reach the caller of start itself, not show up later as an
    // exit code.
    EXPECT_EQ("No such file or directory", systemReason([&] { process.start(); }, &info));
    EXPECT_EQ("/no/such/program", info);
    // A failed start leaves no process id behind.
    EXPECT_EQ(0u, process.getProcessId());
}

TEST(Process, WaitTellsRunningFromEndedAndTheExitCodeFollows)
{
    TempFolder temp;
    const std::string go = temp / "go";
    // The child runs until the file "go" appears, so the test decides when it ends. The loop gives
    // up after 6000 turns of 0.01 seconds, about a minute, so a failed test leaves no shell
    // looping for good. Exit code 3 cannot be mistaken for a plain success.
    auto process = shell("n=0; while [ ! -e '" + go + "' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done; exit 3");
    process->start();
    EXPECT_NE(0u, process->getProcessId());
    // A wait of 0 only asks: true means still running.
    EXPECT_TRUE(process->wait(0));
    EXPECT_EQ(QVProcess_Win32::StillActive, process->getExitCode());
    writeFile(go, "");
    EXPECT_FALSE(UnlimitedProcessWait(*process));
    EXPECT_EQ(3, process->getExitCode());
    // The wait that saw the end closes the matter: another wait throws, while the exit code can
    // still be read.
    EXPECT_EQ("Failed to wait for process because it has not started and/or terminated yet",
              systemReason([&] { process->wait(0); }));
}

TEST(Process, WaitWithATimeSeesTheEnd)
{
    auto process = shell("exit 0");
    process->start();
    // Each wait returns true when its time runs out first, so it is repeated until one reports the
    // end.
    EXPECT_TRUE(eventually([&] { return !process->wait(100); }));
    EXPECT_EQ(0, process->getExitCode());
}

TEST(Process, WaitBeforeStartAndAfterStopThrows)
{
    auto process = shell("sleep 30");
    const char* text = "Failed to wait for process because it has not started and/or terminated yet";
    std::string info;
    // The same text covers both states, not started yet and already stopped; the info names the
    // program.
    EXPECT_EQ(text, systemReason([&] { process->wait(0); }, &info));
    EXPECT_EQ("/bin/sh", info);
    process->start();
    process->stop(false);
    EXPECT_EQ(text, systemReason([&] { process->wait(0); }));
}

TEST(Process, StopWithChildrenEndsTheProcessAndItsChild)
{
    // The shell puts sleep in the background and waits for it, which keeps the shell alive as the
    // parent of exactly one child. Without the wait it would exit at once and leave the sleep
    // without its parent.
    auto process = shell("sleep 60 & wait");
    process->start();
    const pid_t pid = static_cast<pid_t>(process->getProcessId());
    std::vector<pid_t> children;
    // The child exists only after the shell has got as far as starting it, so the list is polled.
    // Its id must be taken now: once the shell is gone, it no longer leads to the child.
    ASSERT_TRUE(eventually([&] {
        children = GetChildProcesses(pid);
        return children.size() == 1;
    }));
    process->stop(true);
    EXPECT_TRUE(processGone(pid));
    // The sleep is the shell's child, not this process's, so its disappearance is given some time,
    // while the shell must be gone when stop returns.
    EXPECT_TRUE(eventually([&] { return processGone(children[0]); }));
    // A stopped process reports -1 as its exit code and 0 as its id.
    EXPECT_EQ(-1, process->getExitCode());
    EXPECT_EQ(0u, process->getProcessId());
}

TEST(Process, StopWithoutChildrenLeavesTheChildRunning)
{
    auto process = shell("sleep 60 & wait");
    process->start();
    const pid_t pid = static_cast<pid_t>(process->getProcessId());
    std::vector<pid_t> children;
    ASSERT_TRUE(eventually([&] {
        children = GetChildProcesses(pid);
        return children.size() == 1;
    }));
    process->stop(false);
    EXPECT_TRUE(processGone(pid));
    // The sleep outlives its shell, so the test has to kill it afterwards; otherwise it would
    // linger for up to 60 seconds.
    EXPECT_FALSE(processGone(children[0]));
    ::kill(children[0], SIGKILL);
}

TEST(Process, TheChildHoldsNoDescriptorAboveTwo)
{
    Fd leaky(::open("/dev/null", O_RDONLY)); // opened without close-on-exec
    // If a standard descriptor had been closed, open would have returned its number, and the set
    // expected below could not tell a leak.
    ASSERT_GT(leaky.get(), 2);
    QVProcess_Win32 process("/bin/sleep", false, "30", 0, "");
    process.start();
    const pid_t pid = static_cast<pid_t>(process.getProcessId());
    // Once the program runs, the descriptors are those it was started with.
    ASSERT_TRUE(eventually([&] {
        // With an error code, read_symlink returns an empty path instead of throwing, so an
        // unreadable link just means another try.
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == "sleep";
    }));
    // The loader opens and closes files while the program starts; what
    // stays open then is what the child was given.
    EXPECT_TRUE(eventually([&] { return openDescriptors(pid) == std::set<int>{0, 1, 2}; }))
        << ::testing::PrintToString(openDescriptors(pid));
}

TEST(Process, ArgumentsAreSplitByTheWindowsRulesAndReachTheProgramUnexpanded)
{
    TempFolder temp;
    const std::string out = temp / "out";
    // After C++ unescaping the last two arguments are "a b" and "$HOME \"q\"", where a backslash
    // before a quote makes it a plain character. The shell hands what follows the script to it as
    // $0 and $1. $HOME arrives as an argument and not as script text, so it is printed as it
    // stands.
    QVProcess_Win32 process("/bin/sh", false,
                            "-c \"printf '%s|' \\\"$0\\\" \\\"$1\\\" > '" + out + "'\" \"a b\" \"$HOME \\\"q\\\"\"", 0,
                            "");
    process.start();
    EXPECT_FALSE(UnlimitedProcessWait(process));
    EXPECT_EQ("a b|$HOME \"q\"|", readFile(out));
}

TEST(Process, RunsInItsWorkingFolder)
{
    TempFolder temp;
    QVProcess_Win32 process("/bin/sleep", false, "30", 0, temp.path());
    process.start();
    const pid_t pid = static_cast<pid_t>(process.getProcessId());
    // The directory is reported with a slash at its end. Polling allows for the moment before the
    // child has changed into it.
    EXPECT_TRUE(eventually([&] { return GetProcessCurrentDirectory(pid) == temp.path() + "/"; }));
}

TEST(Process, ABareProgramNameIsFoundOnThePath)
{
    // A fixed PATH keeps the lookup independent of the environment the tests run in.
    ScopedEnv path("PATH", std::string("/usr/bin:/bin"));
    QVProcess_Win32 process("true", false, "", 0, "");
    process.start();
    EXPECT_FALSE(UnlimitedProcessWait(process));
    EXPECT_EQ(0, process.getExitCode());
}

TEST(Process, DestroyingTheObjectEndsTheProcessUnlessToldToLeaveItRunning)
{
    // Declared outside the block because the id is needed after the process object is gone.
    pid_t stopped = 0;
    {
        QVProcess_Win32 process("/bin/sleep", false, "30", 0, "");
        process.start();
        stopped = static_cast<pid_t>(process.getProcessId());
    }
    EXPECT_TRUE(processGone(stopped));

    pid_t left = 0;
    {
        QVProcess_Win32 process("/bin/sleep", false, "30", QVProcess_Win32::LeaveRunning, "");
        process.start();
        left = static_cast<pid_t>(process.getProcessId());
    }
    // LeaveRunning is the only difference to the first half; the test then has to end the sleep
    // itself.
    EXPECT_FALSE(processGone(left));
    ::kill(left, SIGKILL);
    EXPECT_TRUE(eventually([&] { return processGone(left); }));
}

TEST(Process, AttachFindsTheRunningInstanceOfTheProgramInItsFolder)
{
    TempFolder here;
    TempFolder there;
    QVProcess_Win32 running("/bin/sleep", false, "30", 0, here.path());
    running.start();
    const pid_t pid = static_cast<pid_t>(running.getProcessId());
    // attach goes by program and folder, so both must be in place first: until the child has
    // changed folder and become sleep, there is no instance to find.
    ASSERT_TRUE(eventually([&] { return GetProcessCurrentDirectory(pid) == here.path() + "/"; }));
    ASSERT_TRUE(eventually([&] {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == "sleep";
    }));

    // The same program in another folder is not a match.
    QVProcess_Win32 elsewhere("sleep", false, "", 0, there.path());
    EXPECT_FALSE(elsewhere.attach());

    // The slash at the end must not matter: the running process was given the same folder without
    // it.
    QVProcess_Win32 found("sleep", false, "", 0, here.path() + "/");
    ASSERT_TRUE(found.attach());
    EXPECT_EQ(static_cast<uint32_t>(pid), found.getProcessId());
    EXPECT_EQ(QVProcess_Win32::StillActive, found.getExitCode());
    // After attaching, the object answers like one that started the process itself: id, exit code
    // and wait all work.
    EXPECT_TRUE(found.wait(0));
    // An object that runs a process attaches to nothing else.
    EXPECT_FALSE(found.attach());
    EXPECT_FALSE(running.attach());
}

TEST(Process, KillingARunningProgramEndsItOnlyWhileItRunsThatFile)
{
    TempFolder temp;
    // The listed file is compared with this path as text, so symbolic links in the temporary
    // folder's path are resolved beforehand.
    const std::string file = fs::canonical(temp.path()).string() + "/sleeper";
    fs::copy_file("/bin/sleep", file);
    QVProcess_Win32 running(file, false, "30", 0, "");
    running.start();
    const pid_t pid = static_cast<pid_t>(running.getProcessId());
    // Looks the process up by its id and gives an empty string when it is not listed, so that
    // polling can simply compare.
    auto listed = [&] {
        for (const RunningProgram& program : GetRunningPrograms())
            if (program.ProcessId == pid)
                return program.ProgramFile;
        return std::string();
    };
    ASSERT_TRUE(eventually([&] { return listed() == file; }));
    // A program whose file was replaced keeps the name it was started under.
    fs::copy_file("/bin/sleep", file + ".new");
    // Renaming puts a new file under the old name while the process keeps running the old one.
    // Linux then adds a "(deleted)" mark to the process's exe link, which must not show in the
    // listed name.
    fs::rename(file + ".new", file);
    EXPECT_EQ(file, listed());

    // The id stands for another program now: left alone.
    EXPECT_FALSE(KillRunningProgram(RunningProgram{pid, file + "2"}, 0));
    // Still running: the refused call did not touch the process.
    EXPECT_TRUE(running.wait(0));
    EXPECT_TRUE(KillRunningProgram(RunningProgram{pid, file}, 5000));
    // The killed program is still a child of this process, and this wait collects it before the
    // last call looks for it again.
    EXPECT_FALSE(UnlimitedProcessWait(running));
    // Gone: nothing to end.
    EXPECT_FALSE(KillRunningProgram(RunningProgram{pid, file}, 0));
}

TEST(Process, CurrentDirectoryOfNoProcessIsEmptyAndLogged)
{
    OpenedLog log;
    // No process has the id 0 here; the answer is an empty string and a log line rather than an
    // exception.
    EXPECT_EQ("", GetProcessCurrentDirectory(0));
    EXPECT_TRUE(log.has("[ERROR]", "Bad Process Parameter."));
    EXPECT_EQ(fs::current_path().string() + "/", GetProcessCurrentDirectory(::getpid()));
}

TEST(Process, StartingTwiceStartsOnce)
{
    QVProcess_Win32 process("/bin/sleep", false, "30", 0, "");
    process.start();
    const uint32_t first = process.getProcessId();
    process.start();
    // A second sleep would have an id of its own, so the equal id shows that the second start did
    // nothing.
    EXPECT_EQ(first, process.getProcessId());
}
