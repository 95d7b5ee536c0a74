// Several users of one machine, each with the program on a display of their
// own: A (the test's user) and B (made with useradd, started with runuser)
// both have the shipped call port. A listens; B's program says its port is
// taken, and B's call is refused by A's program and opens nothing on A's
// screen, while A's own call is taken. C, started after B with TMPDIR unset,
// has a log, thumbnails and print folder of her own, opens a folder she may
// read but not write, and prints a film into her own print folder with real
// pointer and key events. Needs root (CI runs as root).

#include "CtSliceWriter.h"
#include "DemoStudy.h"
#include "DevodirTestSupport.h"
#include "PeerPorts.h"
#include "RealInputSupport.h"
#include "ZazTestServer.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace usersinput
{

using namespace realinput;
namespace fs = std::filesystem;

struct MachineUser
{
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs a command to its end; its exit status (-1 when it did not run) and
// what it wrote.
int RunToEnd(const std::vector<std::string>& command, std::string* output = nullptr)
{
    devodirtest::TempFolder out("devodir-users-out");
    const std::string file = out.path() + "/out";
    const int status = devodirtest::SpawnAndWait(command, devodirtest::EnvironmentReplacing({}, {}), file);
    if (output != nullptr)
        *output = devodirtest::readFile(file);
    return status;
}

// The user of that name, made (with a home, no login) when missing.
std::optional<MachineUser> EnsureUser(const std::string& name)
{
    if (::getpwnam(name.c_str()) == nullptr &&
        RunToEnd({"useradd", "--create-home", "--shell", "/usr/sbin/nologin", name}) != 0)
        return std::nullopt;
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr)
        return std::nullopt;
    return MachineUser{name, entry->pw_uid, entry->pw_gid};
}

// A folder below /tmp that the user owns, private (or readable by all).
std::string FolderOf(const MachineUser& user, const std::string& prefix, mode_t mode = 0700)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    if (::chown(pattern.c_str(), user.uid, user.gid) != 0 || ::chmod(pattern.c_str(), mode) != 0)
        return {};
    return pattern;
}

// The text of every log in TEMP/Devodir/Log.
std::string LogsUnder(const std::string& temp)
{
    std::string text;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(temp) / "Devodir" / "Log", ignored))
        text += devodirtest::readFile(entry.path().string());
    return text;
}

// The default temporary folder of a user who has no TMPDIR.
std::string DefaultTempOf(const MachineUser& user)
{
    return "/tmp/Devodir-" + std::to_string(user.uid);
}

// One start of the program on a display for a user: the test's own user, or
// another through runuser; TMPDIR unset unless given; a settings folder and
// runtime folder of the user's own. Ended with the object.
class UserProgram
{
public:
    UserProgram(const MachineUser& user, bool self, const XDisplay& display, const std::string& settings,
                const std::vector<std::string>& arguments, const std::optional<std::string>& temp)
        : m_temp(temp.value_or(DefaultTempOf(user)))
    {
        m_config = FolderOf(user, "devodir-users-config");
        m_runtime = FolderOf(user, "devodir-users-runtime");
        const std::string zuvor = m_config + "/zuvor.ini";
        devodirtest::writeFile(zuvor, settings);
        [[maybe_unused]] const int owned = ::chown(zuvor.c_str(), user.uid, user.gid);
        std::vector<std::string> command;
        if (!self)
            command = {"runuser", "-u", user.name, "--"};
        command.insert(command.end(),
                       {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + std::string(::getpwuid(user.uid)->pw_dir),
                        "DISPLAY=" + display.name(), "KV_CFG_PATH=" + m_config, "XDG_RUNTIME_DIR=" + m_runtime,
                        "KV_LOGLEVEL=DEBUG", "DEVODIR_UNATTENDED=1"});
        if (temp)
            command.push_back("TMPDIR=" + *temp);
        command.push_back((fs::path(DEVODIR_BUILD_DIR) / "bin" / "devodir").string());
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_terminal = m_config + ".terminal";
        m_pid = SpawnInGroup(command, devodirtest::EnvironmentReplacing({}, {}), m_terminal);
    }
    ~UserProgram()
    {
        EndGroup(m_pid, 10);
        std::error_code ignored;
        for (const std::string& folder : {m_config, m_runtime})
            if (!folder.empty())
                fs::remove_all(folder, ignored);
        ::unlink(m_terminal.c_str());
    }
    UserProgram(const UserProgram&) = delete;
    UserProgram& operator=(const UserProgram&) = delete;

    bool started() const { return m_pid > 0; }
    std::string log() const { return LogsUnder(m_temp); }
    std::string terminal() const { return devodirtest::readFile(m_terminal); }
    const std::string& temp() const { return m_temp; }
    // Until the log holds the text (false when the bound passed).
    bool waitForLog(const std::string& text, double seconds = WaitSeconds)
    {
        return WaitUntil([&] { return log().find(text) != std::string::npos; }, seconds);
    }
    bool waitForTerminal(const std::string& text, double seconds = WaitSeconds)
    {
        return WaitUntil([&] { return terminal().find(text) != std::string::npos; }, seconds);
    }
    std::string tail() const
    {
        const std::string text = log();
        return "\n--- log tail:\n" + text.substr(text.size() > 3000 ? text.size() - 3000 : 0) + "\n--- terminal:\n" +
               terminal();
    }

private:
    std::string m_temp;
    std::string m_config;
    std::string m_runtime;
    std::string m_terminal;
    pid_t m_pid = -1;
};

struct CallAnswer
{
    int status = 0;
    std::string body;
};

// The call to the port made by curl, as the user (or the test's own user).
CallAnswer CallAs(const std::optional<MachineUser>& user, uint16_t port, const std::string& query)
{
    std::vector<std::string> command;
    if (user)
        command = {"runuser", "-u", user->name, "--"};
    command.insert(command.end(), {"curl", "-s", "--max-time", "60", "-w", "\n%{http_code}",
                                   "http://127.0.0.1:" + std::to_string(port) + "/loadstudy?" + query});
    std::string output;
    RunToEnd(command, &output);
    CallAnswer answer;
    const size_t last = output.rfind('\n');
    if (last == std::string::npos)
        return answer;
    answer.status = std::atoi(output.c_str() + last + 1);
    answer.body = output.substr(0, last);
    return answer;
}

// The call made again until the program takes it (200): a program not yet
// connected to its image server answers 503, and the call is sent again.
::testing::AssertionResult CallTaken(const std::optional<MachineUser>& user, uint16_t port,
                                     const std::string& query)
{
    CallAnswer answer;
    if (WaitUntil(
            [&] {
                answer = CallAs(user, port, query);
                return answer.status == 200;
            },
            WaitSeconds * 2, 500))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << answer.status << " " << answer.body;
}

// Until the screen has stood still for half a second (at most ten seconds).
void Settle(const XDisplay& display)
{
    QImage last = display.grab();
    auto since = std::chrono::steady_clock::now();
    WaitUntil(
        [&] {
            const QImage now = display.grab();
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
        },
        10, 100);
}

std::string CallSettings(uint16_t port)
{
    return "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=" + std::to_string(port) + "\r\n";
}

// The call port's settings with the image server's database.
std::string ServerCallSettings(uint16_t port, const zaztest::ZazTestServer& zaz)
{
    return "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=" + std::to_string(port) +
           "\r\nIODServer=127.0.0.1\r\nIODControlPort=" + std::to_string(zaz.controlPort()) +
           "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) + "\r\n";
}

// The image server started with the program's own server settings.
void StartServer(zaztest::ZazTestServer& zaz)
{
    fs::copy_file(std::string(DEVODIR_SOURCE_DIR) + "/data/program/RAZUzoruv.ini",
                  zaz.config() / "RAZUzoruv.ini");
    zaz.start();
}

class RealInputUsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "other users of the machine are made and started as root (CI runs as root)";
        ASSERT_TRUE(devodirtest::SetupProgram("runuser", "util-linux"));
        ASSERT_TRUE(devodirtest::SetupProgram("curl", "curl"));
        self.name = "root";
        b = EnsureUser("devodir-user-b");
        c = EnsureUser("devodir-user-c");
        ASSERT_TRUE(b && c) << "useradd failed";
        forgetTemps();
    }
    void TearDown() override { forgetTemps(); }

    // B's and C's default temporary folders gone: each start makes its own,
    // and none is left behind.
    void forgetTemps()
    {
        std::error_code ignored;
        for (const std::optional<MachineUser>& user : {b, c})
            if (user)
                fs::remove_all(DefaultTempOf(*user), ignored);
    }

    // B started with TMPDIR unset on the display, until the start's end.
    ::testing::AssertionResult startedB(const XDisplay& display, std::optional<UserProgram>& program)
    {
        program.emplace(*b, false, display, CallSettings(0), std::vector<std::string>{}, std::nullopt);
        if (!program->started())
            return ::testing::AssertionFailure() << "B's program did not start";
        if (!program->waitForLog("Start-up phase end of sequence"))
            return ::testing::AssertionFailure() << "B's start did not end" << program->tail();
        return ::testing::AssertionSuccess();
    }

    MachineUser self;
    std::optional<MachineUser> b;
    std::optional<MachineUser> c;
};

// A study of one generated CT slice on the image server, its file named
// after the accession.
void WriteCalledStudy(const fs::path& folder, const std::string& patientId, const std::string& studyUid,
                      const std::string& accession)
{
    ctstudy::CtSlice slice = ctstudy::TestCtSlice(1, 32, 32, studyUid + ".1", studyUid);
    slice.PatientName = "Ruf^" + patientId;
    slice.PatientId = patientId;
    slice.AccessionNumber = accession;
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(ctstudy::WriteCtSliceFile((folder / (accession + ".dcm")).string(), slice, error)) << error;
}

// The calls the program took, in order (its log's "Call: MORVIK" lines).
size_t TakenCalls(const std::string& log)
{
    return Occurrences(log, "Call: MORVIK (");
}

TEST_F(RealInputUsers, AnotherUsersCallNeverOpensOnThisUsersScreen)
{
    XDisplay displayA;
    XDisplay displayB;
    ASSERT_TRUE(displayA.running() && displayB.running()) << "Xvfb did not start";
    // The image server holds a study for each call: a call that reached A's
    // program would open its study there.
    zaztest::ZazTestServer zaz;
    WriteCalledStudy(zaz.root() / "a", "PAT-A", "2.25.8801", "ACC-A");
    WriteCalledStudy(zaz.root() / "b", "PAT-B", "2.25.8802", "ACC-B");
    StartServer(zaz);
    const uint16_t port = zaztest::FreeLoopbackPort();
    devodirtest::TempFolder tempA("devodir-users-a");
    UserProgram a(self, true, displayA, ServerCallSettings(port, zaz), {}, tempA.path());
    ASSERT_TRUE(a.started());
    // A's own call is taken once A is connected to the server.
    ASSERT_TRUE(CallTaken(std::nullopt, port, "ai_id=ACC-A&pa_id=PAT-A")) << a.tail();
    ASSERT_TRUE(a.waitForLog("First study image painted ")) << a.tail();
    EXPECT_NE(a.log().find("ACC-A.dcm"), std::string::npos) << a.tail();

    UserProgram programB(*b, false, displayB, CallSettings(port), {}, std::nullopt);
    ASSERT_TRUE(programB.started());
    // B's program says its port is taken: in its log and once in a box.
    EXPECT_TRUE(programB.waitForLog("HTTP call server: port " + std::to_string(port) + " cannot be used"))
        << programB.tail();
    EXPECT_NE(programB.log().find("it is held by user 0"), std::string::npos) << programB.tail();
    EXPECT_TRUE(programB.waitForTerminal("MessageBox [Devodir] Der Port " + std::to_string(port)))
        << programB.tail();
    ASSERT_TRUE(programB.waitForLog("Start-up phase end of sequence")) << programB.tail();

    // B's call reaches A's program, which refuses it.
    const CallAnswer refused = CallAs(b, port, "ai_id=ACC-B&pa_id=PAT-B");
    EXPECT_EQ(refused.status, 403) << refused.body;
    EXPECT_NE(refused.body.find("anderen Benutzer"), std::string::npos) << refused.body;
    EXPECT_TRUE(a.waitForLog("HTTP call of user " + std::to_string(b->uid) + " refused")) << a.tail();
    // A's next call is taken after it: had B's call been taken, A's log
    // would hold it before this one.
    const CallAnswer again = CallAs(std::nullopt, port, "ai_id=ACC-A&pa_id=PAT-A");
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_TRUE(WaitUntil([&] { return TakenCalls(a.log()) >= 2; }, WaitSeconds)) << a.tail();
    EXPECT_EQ(TakenCalls(a.log()), 2u) << a.tail();
    EXPECT_EQ(a.log().find("PAT-B"), std::string::npos) << "B's call reached A's program" << a.tail();
    EXPECT_EQ(a.log().find("ACC-B"), std::string::npos) << a.tail();
    EXPECT_EQ(Occurrences(a.log(), "HTTP call of user"), 1u) << a.tail();
    EXPECT_EQ(Occurrences(programB.terminal(), "MessageBox [Devodir] Der Port"), 1u) << programB.tail();
    EXPECT_EQ(TakenCalls(programB.log()), 0u) << programB.tail();
}

TEST_F(RealInputUsers, AUserStartedAfterAnotherHasHerOwnFoldersAndOpensAFolderSheCannotWrite)
{
    XDisplay displayB;
    XDisplay displayC;
    ASSERT_TRUE(displayB.running() && displayC.running()) << "Xvfb did not start";
    // B first, with TMPDIR unset: before, B's "/tmp/Devodir" shut C out.
    std::optional<UserProgram> programB;
    ASSERT_TRUE(startedB(displayB, programB));

    // A study folder of the test's user that C may read but not write (a
    // CD, another user's study folder).
    const std::string root = FolderOf(self, "devodir-users-study", 0755);
    ASSERT_FALSE(root.empty());
    const std::string study = root + "/study";
    fs::create_directories(study);
    ::chmod(study.c_str(), 0755);
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;
    for (const auto& entry : fs::directory_iterator(study))
        ::chmod(entry.path().c_str(), 0644);

    UserProgram programC(*c, false, displayC, CallSettings(0), {"PATH:" + study}, std::nullopt);
    ASSERT_TRUE(programC.started());
    const bool opened = WaitUntil(
        [&] {
            const std::string log = programC.log();
            return Occurrences(log, "LoadSerie (number of files: ") >= 7 &&
                   log.find("First study image painted ") != std::string::npos;
        },
        WaitSeconds * 3);
    EXPECT_TRUE(opened) << "C's study did not open" << programC.tail();
    EXPECT_EQ(programC.terminal().find("no log"), std::string::npos) << programC.tail();
    EXPECT_EQ(programC.terminal().find("nicht importiert"), std::string::npos) << programC.tail();

    // Each user's temporary folder is her own and private; C's pictures of
    // the folder she cannot write are in hers, nothing was written beside
    // the images.
    for (const MachineUser& user : {*b, *c}) {
        struct stat st {};
        ASSERT_EQ(::lstat(DefaultTempOf(user).c_str(), &st), 0) << DefaultTempOf(user);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, user.uid);
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
    std::error_code ignored;
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(DefaultTempOf(*c) + "/Devodir/OfflineThumbs", ignored)) {
        (void)entry;
        ++pictures;
    }
    EXPECT_GE(pictures, 7u) << "C's thumbnails are not in her own folder";
    EXPECT_FALSE(fs::exists(study + "/Thumb"));
    EXPECT_FALSE(fs::exists(study + "/content.inv"));

    fs::remove_all(root, ignored);
}

// C, started after B with TMPDIR unset, prints a film as the README's print
// step does: the job goes into her own print folder (the print setting names
// no queue), not into one of B's.
TEST_F(RealInputUsers, AUserStartedAfterAnotherPrintsAFilmIntoHerOwnPrintFolder)
{
    XDisplay displayB;
    XDisplay displayC;
    ASSERT_TRUE(displayB.running() && displayC.running()) << "Xvfb did not start";
    std::optional<UserProgram> programB;
    ASSERT_TRUE(startedB(displayB, programB));

    // The image server holds C's study and lists a film printer, as the
    // README's "Filmdrucker".
    zaztest::ZazTestServer zaz;
    WriteCalledStudy(zaz.root() / "c", "PAT-C", "2.25.8803", "ACC-C");
    StartServer(zaz);
    ASSERT_EQ(zaz.execute("INSERT INTO DicomPrinter (\"9913,1001\", \"9913,1002\", \"9913,1003\", \"9913,1004\", "
                          "\"9913,1005\", \"9913,1006\", \"9913,100D\", \"9913,100E\", \"9913,1010\", "
                          "\"9913,1014\", \"9913,101A\", \"9913,101B\", \"9913,101C\", \"9913,101D\", "
                          "\"9913,101E\") VALUES ('1', 'Filmdrucker', 'DEVODIR', 'FILMSCP', '127.0.0.1', '10400', "
                          "'BLUE FILM', 'MAGAZINE', '14INX17IN', '150', '1024', '1280', '1280', '1024', 'Film');"),
              "");
    const uint16_t port = zaztest::FreeLoopbackPort();
    UserProgram programC(*c, false, displayC, ServerCallSettings(port, zaz), {}, std::nullopt);
    ASSERT_TRUE(programC.started());
    ASSERT_TRUE(CallTaken(c, port, "ai_id=ACC-C&pa_id=PAT-C")) << programC.tail();
    ASSERT_TRUE(programC.waitForLog("First study image painted ")) << programC.tail();
    Settle(displayC);

    Input input(displayC);
    input.click(QPoint(200, 700));
    Settle(displayC);
    input.key("ctrl+p");
    std::optional<QRect> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = input.windowTitled("Drucken")).has_value(); }, WaitSeconds))
        << "no print window" << programC.tail();
    const QPoint at = window->topLeft();
    Settle(displayC);
    // The printer list, then its second entry ("DP: Filmdrucker").
    input.click(at + QPoint(174, 646));
    Settle(displayC);
    input.click(at + QPoint(101, 681));
    Settle(displayC);
    // The top left viewport, left of the window, dragged onto the page.
    input.drag(1, QPoint(200, 450), QPoint(1100, 500), 8);
    Settle(displayC);
    // "Drucken".
    input.click(at + QPoint(248, 701));
    const std::string spool = DefaultTempOf(*c) + "/spool";
    std::error_code ignored;
    std::string job;
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& entry : fs::directory_iterator(spool, ignored))
                if (entry.path().extension() == ".dpj")
                    job = entry.path().string();
            return !job.empty();
        },
        WaitSeconds))
        << "no film job in " << spool << programC.tail();
    if (!job.empty()) {
        EXPECT_NE(devodirtest::readFile(job).find("RemoteAE=FILMSCP"), std::string::npos) << job;
        struct stat st {};
        ASSERT_EQ(::stat(job.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c->uid);
    }
    EXPECT_EQ(programC.terminal().find("Druck Fehler"), std::string::npos) << programC.tail();
}

} // namespace usersinput
