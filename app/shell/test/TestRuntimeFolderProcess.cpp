// The program itself started with a runtime folder it cannot use: another
// user's (after su or sudo -E), a missing one, or one whose path is too long
// for a socket. The start says so at once on the terminal and in the log,
// shows its window without waiting for an instance that is not there, and a
// second start hands its command line to the first and ends.

#include "TestProgramRun.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

using namespace programtest;

namespace {

enum class Unusable { OtherUsers, Missing, TooLong };

struct RuntimeCase
{
    const char* name;
    Unusable kind;
    // What the line names as the reason.
    const char* reason;
};

class UnusableRuntimeFolder : public ::testing::TestWithParam<RuntimeCase>
{
protected:
    // The folder of the case below `base`.
    static std::string MakeFolder(const std::string& base, Unusable kind)
    {
        switch (kind) {
        case Unusable::OtherUsers: {
            const std::string folder = base + "/other";
            std::filesystem::create_directory(folder);
            // The administrator gives it away; anyone else finds the root
            // folder another user's.
            if (::geteuid() != 0)
                return "/";
            EXPECT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            return folder;
        }
        case Unusable::Missing:
            return base + "/gone";
        case Unusable::TooLong: {
            const std::string folder = base + "/" + std::string(100 - base.size() - 1, 'r');
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), 0700);
            return folder;
        }
        }
        return base;
    }
};

TEST_P(UnusableRuntimeFolder, TheStartSaysItAtOnceTakesTheFallbackAndASecondStartHandsOver)
{
    ProgramRun run;
    const std::string folder = MakeFolder(run.runtime.path(), GetParam().kind);
    QProcessEnvironment env = run.environment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder));
    const std::string fallback = "/tmp/devodir-" + std::to_string(::getuid());
    const std::string line =
        "XDG_RUNTIME_DIR " + folder + " " + GetParam().reason + "; instances meet in " + fallback + " instead";
    run.start(DEVODIR_PROGRAM, {}, env);

    // The start goes through to its message loop, without a wait for a
    // running instance.
    ASSERT_TRUE(run.waitForLog("KeepAlive 1")) << run.log() << run.standardError();
    std::string error = run.standardError();
    EXPECT_NE(error.find("Devodir: " + line), std::string::npos) << error;
    std::string log = run.log();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("showed no window"), std::string::npos) << log;
    // The controller window is reachable in the fallback folder.
    ASSERT_TRUE(pumpUntil([&] {
        return std::filesystem::exists(fallback + "/devodir-wnd-" + ControllerWindowClass + "." +
                                       std::to_string(run.pid()));
    }, 60)) << run.log();

    // A second start on the same environment finds it there, hands over and
    // ends: no second program over the first.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(DEVODIR_PROGRAM));
    ASSERT_TRUE(second.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));
    EXPECT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning || second.waitForFinished(0); }, 60))
        << "the second start did not end";
    EXPECT_NE(second.readAllStandardError().toStdString().find("Devodir: " + line), std::string::npos);
    EXPECT_TRUE(run.waitForLog("Command text taken from another instance")) << run.log();
    EXPECT_FALSE(run.finished()) << run.standardError();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableRuntimeFolder,
    ::testing::Values(RuntimeCase{"OtherUsers", Unusable::OtherUsers, "belongs to another user"},
                      RuntimeCase{"Missing", Unusable::Missing, "does not exist"},
                      RuntimeCase{"TooLong", Unusable::TooLong,
                                  "is too long for the windows' sockets (100 characters, at most 64)"}),
    [](const ::testing::TestParamInfo<RuntimeCase>& info) { return std::string(info.param.name); });

} // namespace
