// The naming service and watchdog upkeep: the two edits of the watchdog's
// configuration, the steps the start-up's markers select, and the processes
// the steps end and start. Those are copies of a small recording program in
// temporary program folders; every test ends each process it started, by its
// id, and touches nothing outside its folders.

#include "DevodirTestSupport.h"
#include "TestStartupSupport.h"

#include "QVProcess_Win32.h"
#include "QVSpawn.h"
#include "TIniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace shelltest;
using namespace startuptest;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string Plain = "<Parameter>-logdir . -x</Parameter>";
const std::string WithStart = "<Parameter>-always -nohostname -start 11050 -logdir . -x</Parameter>";
const std::string WithBoth =
    "<Parameter>-always -nohostname -start 11050 -logdir \"%WD_TEMP%\" -x</Parameter>";
const std::string WithLogDir = "<Parameter>-logdir \"%WD_TEMP%\" -x</Parameter>";

const std::vector<std::string> MarkerKeys{"Omninames420", "Watchdog59", "OmninamesLogDir", "LogDir59"};

mode_t modeOf(const std::string& path)
{
    struct stat state {};
    return ::stat(path.c_str(), &state) == 0 ? state.st_mode & 07777 : 0;
}

// Waits for `done`; the bound only keeps a broken test from hanging.
bool waitFor(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + devodirtest::WaitBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- edits -------------------------------------------------------------

struct EditCase
{
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    const char* steps; // 'U' the start parameters, 'L' the log folder, in order
    std::optional<std::string> after;
};

TEST(WatchdogConfigEdits, EditTheFirstMatchInPlaceAndLeaveTheRestAlone)
{
    // A zero byte and a byte that is no UTF-8 on the way.
    const std::string header = "<?xml version=\"1.0\"?>\r\n<!-- \0 \xE4 -->\r\n"s;
    const std::vector<EditCase> cases{
        {"start parameters", Plain, "U", WithStart},
        {"both steps", Plain, "UL", WithBoth},
        {"log folder alone", Plain, "L", WithLogDir},
        {"repeated update", Plain, "UU", WithStart},
        // The second element would get them next.
        {"repeated update, two elements", Plain + "\r\n" + Plain, "UU", WithStart + "\r\n" + Plain},
        {"update after both", Plain, "ULU", WithBoth},
        {"blank before -logdir", "<Parameter> -logdir . -x</Parameter>", "U",
         "<Parameter> -logdir . -x</Parameter>"},
        {"no \"-logdir . \"", "<Parameter>-logdir /var/log -x</Parameter>", "L",
         "<Parameter>-logdir /var/log -x</Parameter>"},
        {"first element without -logdir", "<Parameter>-v</Parameter>" + Plain, "U",
         "<Parameter>-v</Parameter>" + WithStart},
        {"only the first match", Plain + "\r\n" + Plain, "UL", WithBoth + "\r\n" + Plain},
        {"other bytes kept", header + Plain + "\r\n", "UL", header + WithBoth + "\r\n"},
        {"empty", std::string(), "UL", std::string()},
        {"missing", std::nullopt, "UL", std::nullopt},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder.file("Watchdog.xml");
        if (c.before) {
            writeFile(file, *c.before);
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        }
        for (const char* step = c.steps; *step != '\0'; ++step) {
            if (*step == 'U')
                TStartScreen::SetWatchdogStartParameters(file);
            else
                TStartScreen::SetWatchdogLogDir(file);
        }
        ASSERT_EQ(fs::exists(file), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(readFile(file), *c.after);
            EXPECT_EQ(modeOf(file), 0640u);
        }
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
                  c.before ? 1 : 0);
    }
}

// ---- the steps the markers select -----------------------------------------

// A program folder with the built program's text table and a watchdog
// configuration; no process runs from it.
class UpkeepStartTest : public ::testing::Test
{
protected:
    UpkeepStartTest()
    {
        writeFile(program.file("qvlanguage.dat"), readFile(BuiltProgramFolder() + "qvlanguage.dat"));
        fs::create_directories(program.path() + "/Watchdog");
        writeFile(xml(), Plain);
    }

    std::string programFolder() const { return program.path() + "/"; }
    std::string xml() const { return program.file("Watchdog/Watchdog.xml"); }

    StartupFixture fixture;
    TempFolder program;
};

struct MarkerCase
{
    const char* name;
    std::vector<std::string> markers; // lines of [ViewerSettings]
    std::string xmlAfter;
};

TEST_F(UpkeepStartTest, TheMarkersSelectTheStepsAndAreSetAfterwards)
{
    const std::vector<MarkerCase> cases{
        // Keys that are missing count as 0; the steps append them in the
        // order they run.
        {"none set", {}, WithBoth},
        {"all at 0", {"Omninames420=0", "Watchdog59=0", "OmninamesLogDir=0", "LogDir59=0"}, WithBoth},
        {"update half done",
         {"Omninames420=1", "Watchdog59=0", "OmninamesLogDir=1", "LogDir59=1"},
         WithStart},
        {"log folder half done",
         {"Omninames420=1", "Watchdog59=1", "OmninamesLogDir=0", "LogDir59=1"},
         WithLogDir},
        {"all done", {"Omninames420=1", "Watchdog59=1", "OmninamesLogDir=1", "LogDir59=1"}, Plain},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(xml(), Plain);
        std::vector<std::string> lines{"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0"};
        lines.insert(lines.end(), c.markers.begin(), c.markers.end());
        WriteMainSettings(fixture.environment.config(), lines);

        fixture.screen.reset();
        fixture.makeScreen(programFolder());

        EXPECT_EQ(readFile(xml()), c.xmlAfter);
        const TIniFile ini(fixture.environment.config().file("zuvor.ini"));
        std::vector<TQVString> keys{"UseDatabase", "KVHttpPort"};
        keys.insert(keys.end(), MarkerKeys.begin(), MarkerKeys.end());
        EXPECT_EQ(ini.ReadSection("ViewerSettings"), keys);
        for (const std::string& key : MarkerKeys)
            EXPECT_TRUE(ini.ReadBool("ViewerSettings", key, false)) << key;
        // The values read at start stay as they were.
        const std::array<const bool*, 4> values{&Omninames420, &Watchdog59, &OmninamesLogDir, &LogDir59};
        for (size_t n = 0; n < values.size(); ++n) {
            const std::string line = MarkerKeys[n] + "=1";
            const bool set = std::find(c.markers.begin(), c.markers.end(), line) != c.markers.end();
            EXPECT_EQ(*values[n], set) << MarkerKeys[n];
        }
    }
}

// ---- real processes -----------------------------------------------------

// A program folder holding copies of the recording program as its naming
// service and watchdog, their updates (the program with a line appended, so
// they still run) and a watchdog configuration; a second folder of another
// installation with the same two programs. The markers are set, so making
// the start screen runs no step.
class UpkeepProcessTest : public ::testing::Test
{
protected:
    UpkeepProcessTest()
    {
        WriteMainSettings(fixture.environment.config(),
                          {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0", "Omninames420=1",
                           "Watchdog59=1", "OmninamesLogDir=1", "LogDir59=1"});
        writeFile(program.file("qvlanguage.dat"), readFile(BuiltProgramFolder() + "qvlanguage.dat"));
        const std::string recorder = readFile(DEVODIR_RECORDING_SLEEPER);
        for (const TempFolder* folder : {&program, &other})
            fs::create_directories(folder->path() + "/Watchdog");
        fs::create_directories(program.path() + "/OmniNames420_Watchdog_Update");
        install(program.file("omniNames"), recorder, 0750);
        install(program.file("Watchdog/Watchdog"), recorder, 0750);
        install(program.file("OmniNames420_Watchdog_Update/omniNames"), newNamingService(), 0755);
        install(program.file("OmniNames420_Watchdog_Update/Watchdog"), newWatchdog(), 0755);
        writeFile(program.file("Watchdog/Watchdog.xml"), Plain);
        install(other.file("omniNames"), recorder, 0755);
        install(other.file("Watchdog/Watchdog"), recorder, 0755);
    }

    ~UpkeepProcessTest() override
    {
        // Children not collected yet keep their ids, so these are ours.
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        for (const RunningProgram& started : startedByUpkeep)
            KillRunningProgram(started, 5000);
    }

    std::string newNamingService() const { return readFile(DEVODIR_RECORDING_SLEEPER) + "\nnew omniNames\n"; }
    std::string newWatchdog() const { return readFile(DEVODIR_RECORDING_SLEEPER) + "\nnew Watchdog\n"; }
    std::string programFolder() const { return program.path() + "/"; }

    static void install(const std::string& path, const std::string& bytes, mode_t mode)
    {
        writeFile(path, bytes);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    static std::string recordOf(const std::string& folder, pid_t pid)
    {
        return folder + "/record-" + std::to_string(pid);
    }

    // Starts the program from its own folder and waits until it has written
    // its record.
    pid_t start(const std::string& file)
    {
        const std::string folder = fs::path(file).parent_path().string();
        int error = 0;
        const pid_t pid = SpawnProgram({file}, folder, error);
        EXPECT_GT(pid, 0) << file << ": " << error;
        if (pid <= 0)
            return pid;
        children.push_back(pid);
        EXPECT_TRUE(waitFor([&] { return fs::exists(recordOf(folder, pid)); })) << file;
        return pid;
    }

    // True when the child ended by SIGKILL (collecting it).
    bool killed(pid_t pid)
    {
        int status = 0;
        if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
            return false;
        children.erase(std::remove(children.begin(), children.end(), pid), children.end());
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    static bool runs(pid_t pid)
    {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }

    // The ids of the records in the folder.
    static std::set<pid_t> records(const std::string& folder)
    {
        std::set<pid_t> ids;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("record-", 0) == 0)
                ids.insert(static_cast<pid_t>(std::stol(name.substr(7))));
        }
        return ids;
    }

    // Waits for a record in the folder other than the known ones and takes
    // its process as one to end at the end of the test. 0 when none came.
    pid_t awaitNewRecord(const std::string& folder, const std::set<pid_t>& known, const std::string& file)
    {
        pid_t found = 0;
        waitFor([&] {
            for (pid_t id : records(folder))
                if (known.count(id) == 0)
                    found = id;
            return found != 0;
        });
        if (found != 0)
            startedByUpkeep.push_back(RunningProgram{found, fs::canonical(file).string()});
        return found;
    }

    void expectMarkers(const std::vector<std::string>& keys)
    {
        const TIniFile ini(fixture.environment.config().file("zuvor.ini"));
        for (const std::string& key : keys)
            EXPECT_TRUE(ini.ReadBool("ViewerSettings", key, false)) << key;
    }

    StartupFixture fixture;
    TempFolder program;
    TempFolder other;
    std::vector<pid_t> children;
    std::vector<RunningProgram> startedByUpkeep;
};

TEST_F(UpkeepProcessTest, TheUpdateEndsThisInstallationsProgramsReplacesThemAndStartsTheWatchdogAgain)
{
    // Another installation's watchdog is started first, so it usually comes
    // first in the process table.
    const pid_t otherWatchdog = start(other.file("Watchdog/Watchdog"));
    const pid_t otherNamingService = start(other.file("omniNames"));
    const pid_t watchdog = start(program.file("Watchdog/Watchdog"));
    const pid_t namingService = start(program.file("omniNames"));
    TStartScreen& screen = fixture.makeScreen(programFolder());

    TQVString running;
    screen.FindRunningWatchdogDir(running);
    EXPECT_EQ(running, programFolder() + "Watchdog/");

    screen.UpdateNamingService();

    EXPECT_TRUE(killed(watchdog));
    EXPECT_TRUE(killed(namingService));
    EXPECT_TRUE(runs(otherWatchdog));
    EXPECT_TRUE(runs(otherNamingService));

    EXPECT_EQ(readFile(program.file("omniNames")), newNamingService());
    EXPECT_EQ(readFile(program.file("Watchdog/Watchdog")), newWatchdog());
    EXPECT_EQ(modeOf(program.file("omniNames")), 0750u);
    EXPECT_EQ(modeOf(program.file("Watchdog/Watchdog")), 0750u);
    EXPECT_EQ(readFile(program.file("Watchdog/Watchdog.xml")), WithStart);

    // The watchdog runs again, the new file from its own folder.
    const std::string watchdogFolder = program.path() + "/Watchdog";
    const pid_t restarted = awaitNewRecord(watchdogFolder, {watchdog}, program.file("Watchdog/Watchdog"));
    ASSERT_NE(restarted, 0);
    EXPECT_EQ(readFile(recordOf(watchdogFolder, restarted)),
              std::to_string(restarted) + "\n" + fs::canonical(watchdogFolder).string() + "\n");
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(restarted) + "/exe"),
              fs::canonical(program.file("Watchdog/Watchdog")));
    // The naming service is the watchdog's to start.
    EXPECT_EQ(records(program.path()), std::set<pid_t>{namingService});
    EXPECT_EQ(records(other.path() + "/Watchdog"), std::set<pid_t>{otherWatchdog});
    expectMarkers({"Omninames420", "Watchdog59"});
}

TEST_F(UpkeepProcessTest, TheLogFolderStepEndsAndStartsTheWatchdogToo)
{
    const pid_t watchdog = start(program.file("Watchdog/Watchdog"));
    const pid_t namingService = start(program.file("omniNames"));
    TStartScreen& screen = fixture.makeScreen(programFolder());

    screen.MoveNamingServiceLogDir();

    EXPECT_TRUE(killed(watchdog));
    EXPECT_TRUE(killed(namingService));
    EXPECT_EQ(readFile(program.file("Watchdog/Watchdog.xml")), WithLogDir);
    // This step copies nothing.
    EXPECT_EQ(readFile(program.file("omniNames")), readFile(DEVODIR_RECORDING_SLEEPER));
    const std::string watchdogFolder = program.path() + "/Watchdog";
    EXPECT_NE(awaitNewRecord(watchdogFolder, {watchdog}, program.file("Watchdog/Watchdog")), 0);
    expectMarkers({"OmninamesLogDir", "LogDir59"});
}

TEST_F(UpkeepProcessTest, WithoutThisInstallationsWatchdogNothingIsEndedOrStarted)
{
    for (const bool otherRuns : {false, true}) {
        SCOPED_TRACE(otherRuns ? "another installation's watchdog runs" : "no watchdog runs");
        install(program.file("omniNames"), readFile(DEVODIR_RECORDING_SLEEPER), 0750);
        install(program.file("Watchdog/Watchdog"), readFile(DEVODIR_RECORDING_SLEEPER), 0750);
        writeFile(program.file("Watchdog/Watchdog.xml"), Plain);
        // The naming service runs from the file the update replaces.
        const pid_t namingService = start(program.file("omniNames"));
        const pid_t otherWatchdog = otherRuns ? start(other.file("Watchdog/Watchdog")) : 0;
        fixture.screen.reset();
        TStartScreen& screen = fixture.makeScreen(programFolder());

        TQVString running;
        screen.FindRunningWatchdogDir(running);
        EXPECT_NE(running, programFolder() + "Watchdog/");

        screen.UpdateNamingService();

        EXPECT_TRUE(runs(namingService));
        if (otherRuns) {
            EXPECT_TRUE(runs(otherWatchdog));
        }
        // The running program keeps its file; the new one has the old mode.
        EXPECT_EQ(readFile(program.file("omniNames")), newNamingService());
        EXPECT_EQ(modeOf(program.file("omniNames")), 0750u);
        EXPECT_EQ(readFile(program.file("Watchdog/Watchdog")), newWatchdog());
        EXPECT_EQ(readFile(program.file("Watchdog/Watchdog.xml")), WithStart);
        EXPECT_TRUE(records(program.path() + "/Watchdog").empty());
        expectMarkers({"Omninames420", "Watchdog59"});

        for (pid_t pid : {namingService, otherWatchdog}) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                EXPECT_TRUE(killed(pid));
            }
        }
    }
}

TEST_F(UpkeepProcessTest, EndingByNameTakesOnlyTheFolderItselfAndIgnoresCase)
{
    fs::create_directories(program.path() + "/sub");
    install(program.file("sub/omniNames"), readFile(DEVODIR_RECORDING_SLEEPER), 0755);
    install(program.file("omniNames2"), readFile(DEVODIR_RECORDING_SLEEPER), 0755);
    const pid_t inFolder = start(program.file("omniNames"));
    const pid_t inSubFolder = start(program.file("sub/omniNames"));
    const pid_t otherName = start(program.file("omniNames2"));
    const pid_t otherFolder = start(other.file("omniNames"));

    TStartScreen::KillProcessesByName("OMNINAMES", programFolder());

    EXPECT_TRUE(killed(inFolder));
    EXPECT_TRUE(runs(inSubFolder));
    EXPECT_TRUE(runs(otherName));
    EXPECT_TRUE(runs(otherFolder));
}

} // namespace
