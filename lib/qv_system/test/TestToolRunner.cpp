// The runner of outside tools: where a bare name is found, how arguments
// arrive, what the child inherits, and that waiting never blocks the caller.

#include "QVSpawn.h"
#include "QVToolRunner.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace socketstest;
namespace fs = std::filesystem;

namespace {

// Makes the script executable as well; without that permission the start fails, as the last test
// of this group shows.
void writeScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// A name no other test uses, so a script left in the program folder by a
// broken run cannot meet another test.
std::string probeName(const char* what)
{
    // With "where" in process 321 this gives "devodir-runner-where-321".
    return std::string("devodir-runner-") + what + "-" + std::to_string(::getpid());
}

// Removes a file at the end of the scope.
struct RemoveAtEnd
{
    std::string path;
    ~RemoveAtEnd()
    {
        // The form with an error code does not throw, which matters in a destructor. A file the
        // test has already removed is no problem either.
        std::error_code ec;
        fs::remove(path, ec);
    }
};

TEST(ToolRunner, ABareNameComesFromTheProgramFolderThenPathNeverTheCurrentFolder)
{
    TempFolder onPath;
    TempFolder current;
    const std::string name = probeName("where");
    const std::string inProgramFolder = ProgramFolder() + "/" + name;
    RemoveAtEnd cleanup{inProgramFolder};
    writeScript(inProgramFolder, "echo program-folder\n");
    writeScript(onPath.file(name), "echo path\n");
    writeScript(current.file(name), "echo current\n");
    // The "." in PATH names the current folder, where the third script lies. The runner has to
    // pass over it even though PATH lists it.
    ScopedEnv path("PATH", onPath.path() + ":.:/usr/bin:/bin");
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const fs::path before = fs::current_path();
    fs::current_path(current.path());

    QVToolRunner runner;
    EXPECT_TRUE(runner.Run({name}, nullptr));
    EXPECT_EQ("program-folder\n", runner.Output());

    // The same runner is used again, so the name must be looked up anew at each run and not
    // remembered from the last one.
    fs::remove(inProgramFolder);
    EXPECT_TRUE(runner.Run({name}, nullptr));
    EXPECT_EQ("path\n", runner.Output());

    fs::remove(std::string(onPath.file(name)));
    // Only the script in the current folder is left, so a start here would mean that "." was
    // searched. The failed run must also drop the output "path" of the run before.
    EXPECT_FALSE(runner.Run({name}, nullptr));
    EXPECT_EQ("", runner.Output());
    EXPECT_EQ("No such file or directory", runner.ErrorText());
    fs::current_path(before);
}

TEST(ToolRunner, EachWordArrivesAsOneArgumentAndOutputAndErrorShareThePipe)
{
    TempFolder folder;
    const std::string tool = folder.file("args.sh");
    // Prints the number of arguments and each one in brackets, so a path split at its blank would
    // show up as a count of 4. The last line goes to the error output and the exit code is not 0.
    writeScript(tool, "echo \"count $#\"\nfor a in \"$@\"; do echo \"[$a]\"; done\necho oops >&2\nexit 3\n");
    const std::string blank = folder.file("with blank/DumpDataset1.dcm");

    QVToolRunner runner;
    // True means that the tool started and came to its end. Its exit code of 3 is reported
    // separately and does not make the run a failure.
    EXPECT_TRUE(runner.Run({tool, "+E", "-M", blank}, nullptr));
    EXPECT_EQ("count 3\n[+E]\n[-M]\n[" + blank + "]\noops\n", runner.Output());
    EXPECT_EQ(3, runner.ExitCode());
    EXPECT_EQ(0, runner.Error());
}

TEST(ToolRunner, TheToolStartsInTheGivenWorkingFolderElseInTheCallers)
{
    TempFolder folder;
    QVToolRunner runner;
    runner.WorkingFolder = folder.path();
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c", "pwd -P"}, nullptr));
    // "pwd -P" prints the path with links resolved, so the expected path has to be resolved too.
    EXPECT_EQ(fs::canonical(folder.path()).string() + "\n", runner.Output());
    // An empty WorkingFolder means the caller's current folder, also on a runner that had another
    // one before.
    runner.WorkingFolder.clear();
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c", "pwd -P"}, nullptr));
    EXPECT_EQ(fs::canonical(fs::current_path()).string() + "\n", runner.Output());
}

TEST(ToolRunner, TheChildLeadsItsOwnSessionWithOnlyTheThreeStandardDescriptors)
{
    // A descriptor of ours that a careless start would hand on.
    int leak[2];
    // pipe() sets no close-on-exec flag, so a plain fork and exec would leave both ends open in
    // the child.
    ASSERT_EQ(0, ::pipe(leak));
    QVToolRunner runner;
    // "$$" is the shell's own process id, so the listing shows the descriptors of the shell and
    // not those of ls.
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c",
                            "read p c s pg sid rest < /proc/$$/stat; echo \"pid $$ session $sid\"; "
                            "ls /proc/$$/fd; read x && echo \"input [$x]\"; true"},
                           nullptr));
    ::close(leak[0]);
    ::close(leak[1]);
    std::istringstream lines(runner.Output());
    std::string word, pid, sessionWord, session;
    lines >> word >> pid >> sessionWord >> session;
    EXPECT_EQ("pid", word);
    EXPECT_EQ(pid, session) << runner.Output();
    std::vector<std::string> fds;
    std::string fd;
    // Takes up all remaining words. Had the shell's read succeeded, its "input" line would land
    // here too and break the comparison.
    while (lines >> fd)
        fds.push_back(fd);
    // Standard input is empty: the read fails and prints nothing.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), fds) << runner.Output();
}

TEST(ToolRunner, OutputLongerThanOneReadIsTakenWholeInStepsOfAtMostOneRead)
{
    QVToolRunner runner;
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c", "head -c 23456 /dev/zero | tr '\\0' x"}, nullptr));
    EXPECT_EQ(std::string(23456, 'x'), runner.Output());
    // Only a lower bound, because a read from a pipe may return fewer bytes than asked for and the
    // exact number of reads can vary.
    ASSERT_GE(runner.Reads().size(), 5u);
    for (size_t size : runner.Reads())
        EXPECT_LE(size, QVToolRunner::ReadStep);
    EXPECT_EQ(0, runner.ExitCode());
}

TEST(ToolRunner, AReceiverTakesEachPieceAsItIsReadAndTheRunnerKeepsNoCopy)
{
    QVToolRunner runner;
    std::string received;
    size_t pieces = 0;
    // Called once for each read, which the comparison with Reads() checks. With a receiver set,
    // Output() stays empty, so a long output does not pile up in the runner.
    runner.OnOutput = [&](std::string_view piece) {
        EXPECT_LE(piece.size(), QVToolRunner::ReadStep);
        received.append(piece);
        ++pieces;
    };
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x; echo end"}, nullptr));
    EXPECT_EQ(std::string(300000, 'x') + "end\n", received);
    EXPECT_EQ(runner.Reads().size(), pieces);
    EXPECT_EQ("", runner.Output());
}

// A step that takes its time (a busy GUI) does not hold up a tool that
// writes much: what it writes meanwhile waits in the pipe.
TEST(ToolRunner, AToolWritesHalfAMegabyteOnWhileTheStepIsBusy)
{
    TempFolder folder;
    const std::string written = folder.file("written");
    QVToolRunner runner;
    // Lets only the first step block; the later ones return at once so that the run can finish.
    bool waited = false;
    bool toolWentOn = false;
    // The tool creates the file only after head has written all 524288 bytes. Seeing it while the
    // step still holds the runner proves that the tool was not stopped by a full pipe; the usual
    // 64 KiB of a Linux pipe would not have been enough.
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c", "head -c 524288 /dev/zero; touch '" + written + "'; sleep 0.3"}, [&] {
        if (waited)
            return;
        waited = true;
        // The limit turns a tool that is held up into a failed check instead of a test that never
        // ends.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(written) && std::chrono::steady_clock::now() < end)
            ::usleep(10000);
        toolWentOn = fs::exists(written);
    }));
    EXPECT_TRUE(toolWentOn) << "the tool was held up while the step ran";
    EXPECT_EQ(524288u, runner.Output().size());
}

TEST(ToolRunner, TheStepFunctionRunsWhileASilentToolWaits)
{
    QVToolRunner runner;
    int steps = 0;
    // With at most 100 ms between steps, 600 ms of silence give about six of them. The check below
    // asks for three, which leaves room for a slow machine.
    EXPECT_TRUE(runner.Run({"/bin/sh", "-c", "sleep 0.6; echo done"}, [&] { ++steps; }));
    EXPECT_EQ("done\n", runner.Output());
    // At most 100 ms pass between two steps.
    EXPECT_GE(steps, 3);
}

// Whether the process is gone (or only waits for its parent to collect it).
bool processEnded(pid_t pid)
{
    // No stat file means that the process has already been collected.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string id, name, state;
    // The third word is the state as long as the process name has no blank, as in "(sleep)".
    stat >> id >> name >> state;
    return state == "Z" || state == "X";
}

TEST(ToolRunner, CancelEndsTheToolsWholeProcessGroup)
{
    TempFolder folder;
    const std::string pidFile = folder.file("child.pid");
    QVToolRunner runner;
    bool cancelled = false;
    // The shell starts a sleep in the background, writes down its id and then sleeps itself. The
    // step cancels only when the file has content, so the grandchild surely exists and its id is
    // known by then.
    const bool finished = runner.Run({"/bin/sh", "-c", "sleep 1000 & echo $! > '" + pidFile + "'; sleep 1000"}, [&] {
        if (!cancelled && !readFile(pidFile).empty()) {
            runner.Cancel();
            cancelled = true;
        }
    });
    EXPECT_FALSE(finished);
    EXPECT_TRUE(runner.Cancelled());
    EXPECT_FALSE(runner.Running());
    // A tool ended by a signal is reported as 128 plus the signal number, as shells do: 128 + 9 =
    // 137 for SIGKILL.
    EXPECT_EQ(128 + SIGKILL, runner.ExitCode());
    // The grandchild is no child of this process, so it cannot be waited for directly; its state
    // is polled through /proc instead.
    const pid_t grandchild = static_cast<pid_t>(std::stol(readFile(pidFile)));
    // The killed grandchild is collected by whoever adopted it.
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return processEnded(grandchild); }))
        << "the killed grandchild still runs";
}

TEST(ToolRunner, AFailedStartGivesTheSystemsText)
{
    TempFolder folder;
    const std::string plain = folder.file("not-executable");
    // Written without the execute permission, so the file is found but cannot be started.
    writeFile(plain, "data");
    QVToolRunner runner;
    EXPECT_FALSE(runner.Run({plain}, nullptr));
    EXPECT_EQ("Permission denied", runner.ErrorText());
    EXPECT_FALSE(runner.Run({folder.file("missing")}, nullptr));
    EXPECT_EQ("No such file or directory", runner.ErrorText());
    // An empty word list names no program and is reported like a missing one.
    EXPECT_FALSE(runner.Run({}, nullptr));
    EXPECT_EQ("No such file or directory", runner.ErrorText());
}

} // namespace
