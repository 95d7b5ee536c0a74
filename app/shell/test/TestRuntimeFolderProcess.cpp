// The program itself started with a runtime folder it cannot use: another
// user's (after su or sudo -E), a missing one, or one whose path is too long
// for a socket. The start says so at once on the terminal and in the log,
// shows its window without waiting for an instance that is not there, and a
// second start hands its command line to the first and ends.
//
// The fallback folder is the user's one meeting place, /tmp/devodir-<uid>:
// the administrator runs the program as a user of the test's own (any
// number serves as a user ID), so that no instance of another test or of a
// real session meets these ones there.

#include "TestProgramRun.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace programtest;

namespace {

// The user the program runs as, with a folder of its own below /tmp for its
// settings and temporary files; everything of it goes at the end.
class OwnUser
{
public:
    OwnUser() : m_uid(::geteuid() == 0 ? static_cast<uid_t>(2000000000u + static_cast<uint32_t>(::getpid())) : ::getuid())
    {
        std::string pattern = "/tmp/devodir-user-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_base = pattern;
        ::chmod(m_base.c_str(), 0755);
        for (const std::string& folder : {m_base, config(), temp()}) {
            std::filesystem::create_directories(folder);
            own(folder);
        }
        writeFile(config() + "/zuvor.ini", "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n");
        own(config() + "/zuvor.ini");
    }
    ~OwnUser()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
        if (m_uid != ::getuid())
            std::filesystem::remove_all(Fallback(), ignored);
    }
    OwnUser(const OwnUser&) = delete;
    OwnUser& operator=(const OwnUser&) = delete;

    const std::string& Base() const { return m_base; }
    std::string Fallback() const { return "/tmp/devodir-" + std::to_string(m_uid); }
    // Makes the path this user's.
    void own(const std::string& path) const
    {
        if (m_uid != ::getuid()) {
            EXPECT_EQ(::chown(path.c_str(), m_uid, m_uid), 0) << path;
        }
    }
    std::string Log() const { return LogUnder(temp()); }

    // The program as this user, on its folders and the runtime folder given.
    std::unique_ptr<QProcess> Start(const std::string& runtime) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(m_base));
        env.insert("KV_CFG_PATH", QString::fromStdString(config()));
        env.insert("TMPDIR", QString::fromStdString(temp()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        env.insert("KV_LOGENABLED", "1");
        env.insert("KV_LOGLEVEL", "TRACE");
        env.insert("DEVODIR_UNATTENDED", "1");
        process->setProcessEnvironment(env);
        if (m_uid != ::getuid()) {
            const uid_t uid = m_uid;
            process->setChildProcessModifier([uid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                    ::_exit(126);
            });
        }
        process->start(QStringLiteral(DEVODIR_PROGRAM), {});
        EXPECT_TRUE(process->waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));
        return process;
    }

private:
    std::string config() const { return m_base + "/config"; }
    std::string temp() const { return m_base + "/temp"; }

    uid_t m_uid;
    std::string m_base;
};

bool Ended(QProcess& process) { return process.state() == QProcess::NotRunning || process.waitForFinished(0); }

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
    // The folder of the case below the user's folder.
    static std::string MakeFolder(const OwnUser& user, Unusable kind)
    {
        const std::string& base = user.Base();
        switch (kind) {
        case Unusable::OtherUsers: {
            // The administrator's own, as after su or sudo -E; a user who is
            // not the administrator finds the root folder another user's.
            if (::geteuid() != 0)
                return "/";
            const std::string folder = base + "/administrators";
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), 0700);
            return folder;
        }
        case Unusable::Missing:
            return base + "/gone";
        case Unusable::TooLong: {
            const std::string folder = base + "/" + std::string(100 - base.size() - 1, 'r');
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), 0700);
            user.own(folder);
            return folder;
        }
        }
        return base;
    }
};

TEST_P(UnusableRuntimeFolder, TheStartSaysItAtOnceTakesTheFallbackAndASecondStartHandsOver)
{
    OwnUser user;
    const std::string folder = MakeFolder(user, GetParam().kind);
    const std::string line = "XDG_RUNTIME_DIR " + folder + " " + GetParam().reason + "; instances meet in " +
                             user.Fallback() + " instead";
    std::unique_ptr<QProcess> first = user.Start(folder);

    // The start goes through to its message loop, without a wait for a
    // running instance.
    ASSERT_TRUE(pumpUntil([&] { return user.Log().find("KeepAlive 1") != std::string::npos || Ended(*first); }, 60))
        << "no start within 60 s\n" << user.Log() << first->readAllStandardError().toStdString();
    ASSERT_FALSE(Ended(*first)) << user.Log() << first->readAllStandardError().toStdString();
    const std::string error = first->readAllStandardError().toStdString();
    EXPECT_NE(error.find("Devodir: " + line), std::string::npos) << error;
    std::string log = user.Log();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("showed no window"), std::string::npos) << log;
    // The controller window is reachable in the fallback folder.
    const std::string socket =
        user.Fallback() + "/devodir-wnd-" + ControllerWindowClass + "." + std::to_string(first->processId());
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(socket) || Ended(*first); }, 60)) << user.Log();

    // A second start on the same environment finds it there, hands over and
    // ends: no second program over the first.
    std::unique_ptr<QProcess> second = user.Start(folder);
    EXPECT_TRUE(pumpUntil([&] { return Ended(*second); }, 60)) << "the second start did not end";
    EXPECT_NE(second->readAllStandardError().toStdString().find("Devodir: " + line), std::string::npos);
    EXPECT_TRUE(pumpUntil(
        [&] { return user.Log().find("Command text taken from another instance") != std::string::npos; }, 60))
        << user.Log();
    EXPECT_FALSE(Ended(*first));
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    EXPECT_TRUE(pumpUntil([&] { return Ended(*first); }, 60)) << "the program did not end";
    EXPECT_EQ(first->exitCode(), 157);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableRuntimeFolder,
    ::testing::Values(RuntimeCase{"OtherUsers", Unusable::OtherUsers, "belongs to another user"},
                      RuntimeCase{"Missing", Unusable::Missing, "does not exist"},
                      RuntimeCase{"TooLong", Unusable::TooLong,
                                  "is too long for the windows' sockets (100 characters, at most 64)"}),
    [](const ::testing::TestParamInfo<RuntimeCase>& info) { return std::string(info.param.name); });

} // namespace
