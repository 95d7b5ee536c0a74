// The child-process part of the test support, on a small shell peer: the
// ready line, commands, the end of its input, kill and stop.

#include "DevodirTestSupport.h"
#include "TestPeerProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace {

using zaztest::TestPeerProcess;
using namespace std::chrono_literals;

// Prints some noise, then the ready line, then answers each line with "ok "
// and the line; "exit N" ends it with that status.
const std::string kEchoPeer = "echo starting; echo 'oops' >&2; echo 'PEER ready port=7'; "
                              "while read line; do case \"$line\" in exit*) exit ${line#exit };; esac; "
                              "echo \"ok $line\"; done; echo bye >&2";

TEST(TestPeerProcess, StartsWaitsForTheReadyLineAndAnswersCommands)
{
    devodirtest::TempFolder folder;
    TestPeerProcess peer;
    const std::string err = folder.file("stderr.txt");
    EXPECT_EQ("PEER ready port=7", peer.start("/bin/sh", {"-c", kEchoPeer}, "PEER ready", err));
    EXPECT_TRUE(peer.running());
    EXPECT_EQ("ok hello world", peer.command("hello world"));
    EXPECT_EQ("ok second", peer.command("second"));
    // A peer that ended is an error of the command, not the end of the test program.
    EXPECT_THROW(peer.command("exit 4"), std::runtime_error);
    EXPECT_THROW(peer.command("after the end"), std::runtime_error);
    int status = -1;
    ASSERT_TRUE(peer.waitForExit(20s, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(4, WEXITSTATUS(status));
    EXPECT_FALSE(peer.running());
    EXPECT_EQ("oops\n", devodirtest::readFile(err));

    // The end of its input ends it.
    peer.start("/bin/sh", {"-c", kEchoPeer}, "PEER ready", err);
    EXPECT_EQ("ok again", peer.command("again"));
    peer.closeInput();
    ASSERT_TRUE(peer.waitForExit(20s, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("oops\noops\nbye\n", devodirtest::readFile(err));
}

TEST(TestPeerProcess, StopTerminatesAndKillEndsAtOnce)
{
    TestPeerProcess stopped;
    stopped.start("/bin/sh", {"-c", kEchoPeer}, "PEER ready", "");
    const int status = stopped.stop();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGTERM, WTERMSIG(status));
    EXPECT_FALSE(stopped.running());
    EXPECT_EQ(-1, stopped.stop());

    TestPeerProcess killed;
    killed.start("/bin/sh", {"-c", "trap '' TERM; echo 'PEER ready'; while :; do sleep 1; done"}, "PEER ready", "");
    const pid_t pid = killed.pid();
    killed.kill();
    EXPECT_FALSE(killed.running());
    EXPECT_NE(0, ::kill(pid, 0)); // reaped: the id is gone
    EXPECT_THROW(killed.command("x"), std::runtime_error);
}

TEST(TestPeerProcess, AStartThatFailsSaysWhy)
{
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"no such program", "/no/such/program", {}, "cannot start"},
        {"ends before it is ready", "/bin/sh", {"-c", "echo almost; exit 3"}, "output ended"},
        {"never ready", "/bin/sh", {"-c", "echo waiting; exec sleep 60"}, "deadline"},
    };
    for (const Case& c : cases) {
        TestPeerProcess peer;
        try {
            peer.start(c.program, c.arguments, "PEER ready", "", 500ms);
            ADD_FAILURE() << c.what << ": started";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.message)) << c.what << ": " << error.what();
        }
        EXPECT_FALSE(peer.running()) << c.what;
    }
}

} // namespace
