// The service framework as systemd units: install and uninstall into a
// folder of the test's own (nothing reaches the machine's service manager),
// the switches of the runner, the console mode and the run as a service.

#include "ProgramInfo.h"
#include "QVLastError.h"
#include "QVException.h"
#include "ServiceInstaller_Win32.h"
#include "ServiceRunner_Win32.h"
#include "Service_Win32.h"
#include "IServiceApplication.h"
#include "SocketsTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>

using namespace socketstest;
namespace fs = std::filesystem;

namespace {

// A service body that records what it is told.
class RecordingApplication : public IServiceApplication
{
public:
    TQVString getName() override { return name; }
    void setName(const TQVString& value) override { name = value; }
    TQVString getNamePrefix() override { return prefix; }
    TQVString getWorkDirectory() override { return workDirectory; }
    void setWorkDirectory(const TQVString& folder) override { workDirectory = folder; }
    // The records are taken under the lock: the stop comes on the service's
    // control thread, ordered after the body's start only by a signal, which
    // the thread checker cannot see.
    void run() override
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            calls.push_back("run");
        }
        // Runs after the lock is released: a body may call waitForStop, which takes the same
        // mutex, and locking a std::mutex twice on one thread is undefined and usually hangs.
        if (onRun)
            onRun();
    }
    void setService(IService* value) override { service = value; }
    void setArguments(const std::vector<TQVString>& words) override
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back("setArguments");
        arguments = words;
    }
    void stop() override
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back("stop");
        // Set under the lock and before the notify, so a stop that comes ahead of waitForStop is
        // not lost: the wait tests the flag first and returns at once.
        stopped = true;
        stopRequested.notify_all();
    }
    // For a body that runs until it is stopped.
    void waitForStop()
    {
        // wait_for gives the lock back while it sleeps, which lets stop() enter on the control
        // thread. It returns the flag's value at the end, so false means the time ran out with no
        // stop.
        std::unique_lock<std::mutex> hold(lock);
        // A service that is never stopped fails the test instead of holding it.
        if (!stopRequested.wait_for(hold, devodirtest::WaitBound, [this] { return stopped; }))
            ADD_FAILURE() << "the service was not asked to stop";
    }

    // With the prefix below and the tenant T1 this gives the full name "Devodir - T1 - Svc", which
    // is the name UnitName spells in escaped form. Changing a default means changing UnitName and
    // the expected texts too.
    TQVString name = "Svc";
    TQVString prefix = "Devodir";
    TQVString workDirectory;
    // Not owned. The service puts itself here from its constructor, which the console mode test
    // checks.
    IService* service = nullptr;
    std::vector<TQVString> arguments;
    std::vector<std::string> calls;
    std::function<void()> onRun;
    std::mutex lock;
    std::condition_variable stopRequested;
    bool stopped = false;
};

// Records the systemctl calls and answers from a table.
struct RecordingSystemctl
{
    // One entry for a call, its words joined by single spaces, in the order the calls were made.
    std::vector<std::string> calls;
    // Keyed by the first word of a call; the value is the exit code and the text systemctl would
    // print.
    std::map<std::string, std::pair<int, std::string>> answers;

    SystemctlRunner runner()
    {
        // The lambda keeps a pointer to this object, so the recorder must stay in place and
        // outlive whatever holds the runner. That is why the tests declare it before the service
        // and the installer.
        return [this](const std::vector<std::string>& arguments, std::string& output) {
            std::string call;
            for (const std::string& word : arguments)
                call += (call.empty() ? "" : " ") + word;
            calls.push_back(call);
            // The first word alone picks the answer, so "stop" covers a stop of whatever unit. A
            // second answer under "show" replaces the first, which some tests use to change the
            // reply midway.
            const auto it = answers.find(arguments.empty() ? "" : arguments[0]);
            // A command without an entry succeeds with no output, so a test has to name just the
            // replies it cares about. The text is cleared because the caller's string may still
            // hold something.
            if (it == answers.end()) {
                output.clear();
                return 0;
            }
            output = it->second.second;
            return it->second.first;
        };
    }
};

// Argument words as a program gets them.
class Words
{
public:
    Words(std::initializer_list<const char*> words) : m_words(words.begin(), words.end())
    {
        // The pointers are taken once m_words is complete, since a string added later could move
        // the others. They point into this object's own strings, so a Words is built in place and
        // not copied.
        for (std::string& word : m_words)
            m_pointers.push_back(word.data());
        // The closing null that main's argv has as well. argc() counts the strings, so the null is
        // not part of the count.
        m_pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_words.size()); }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_pointers;
};

// The escaped form of "Devodir - T1 - Svc": a space becomes \x20 and a dash \x2d, so the separator
// " - " reads \x20\x2d\x20. The backslashes are doubled for the C++ literal alone.
const char* const UnitName = "Devodir\\x20\\x2d\\x20T1\\x20\\x2d\\x20Svc.service";

// Service and installer get runners of the same recorder, so m_systemctl.calls shows one sequence
// whichever of the two sent a call. The members are built in the order written, and the last two
// need the first three, so the order must stay.
class ServiceInstall : public ::testing::Test
{
protected:
    TempFolder m_units;
    RecordingSystemctl m_systemctl;
    RecordingApplication m_application;
    Service_Win32 m_service{&m_application, m_systemctl.runner()};
    ServiceInstaller_Win32 m_installer{m_units.path(), m_systemctl.runner()};
};

} // namespace

TEST_F(ServiceInstall, WritesTheUnitAndItsFailureActions)
{
    testing::internal::CaptureStdout();
    // The work folder is given with a closing slash and is expected without it in the unit below.
    // "Db" is a bare name that the installer completes with prefix and tenant, as both flags are
    // false.
    m_installer.install(&m_service, "/srv/work/", "T1", "Db", false, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ("\nInstalling Devodir - T1 - Svc ...\n", printed);

    const std::string unit = readFile(m_units / UnitName);
    const std::string dependency = "Devodir\\x20\\x2d\\x20T1\\x20\\x2d\\x20Db.service";
    // Description has the bare name, while ExecStart passes the full one with -n, and -s makes the
    // started program run as a service. Requires and After come as a pair because Requires alone
    // does not make systemd wait for the dependency to start first.
    EXPECT_EQ("[Unit]\n"
              "Description=Svc\n"
              "Requires=" + dependency + "\n"
              "After=" + dependency + "\n"
              "\n"
              "[Service]\n"
              "Type=simple\n"
              "ExecStart=\"" + GetModuleFileNameA() + "\" -s -n \"Devodir - T1 - Svc\" -w \"/srv/work\"\n"
              "\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n",
              unit);
    // The restart rules sit in a drop-in folder named after the unit. They allow two starts within
    // 2592000 seconds, which is 30 days, with 60 seconds before a restart.
    EXPECT_EQ("[Unit]\nStartLimitIntervalSec=2592000\nStartLimitBurst=2\n\n"
              "[Service]\nRestart=on-failure\nRestartSec=60\n",
              readFile(m_units / (std::string(UnitName) + ".d/failure-actions.conf")));
    // The reload comes first so that the manager knows the new file when it is asked to enable it.
    // Installing enables the service but does not start it.
    EXPECT_EQ((std::vector<std::string>{"daemon-reload", std::string("enable ") + UnitName}), m_systemctl.calls);
}

TEST_F(ServiceInstall, DependenciesFollowTheIgnoreAndExternSwitches)
{
    // The first flag drops the tenant from the dependency's name: "Devodir - Db" instead of
    // "Devodir - T1 - Db".
    m_installer.install(&m_service, "", "T1", "Db", true, false);
    EXPECT_NE(std::string::npos, readFile(m_units / UnitName).find("Requires=Devodir\\x20\\x2d\\x20Db.service\n"));
    // An empty work folder leaves the switch out of ExecStart altogether instead of passing an
    // empty word.
    EXPECT_EQ(std::string::npos, readFile(m_units / UnitName).find(" -w "));
    // The old unit has to go, as a second install over it would change nothing and the next check
    // would read the old text. The folder is then made anew because the installer does not create
    // a missing one.
    fs::remove_all(m_units.path());
    fs::create_directory(m_units.path());
    // The second flag takes the name as it stands, without prefix or tenant, for a unit that
    // belongs to other software.
    m_installer.install(&m_service, "", "T1", "postgresql", false, true);
    EXPECT_NE(std::string::npos, readFile(m_units / UnitName).find("Requires=postgresql.service\n"));
    fs::remove_all(m_units.path());
    fs::create_directory(m_units.path());
    m_installer.install(&m_service, "", "T1", "", false, false);
    EXPECT_EQ(std::string::npos, readFile(m_units / UnitName).find("Requires="));
}

TEST_F(ServiceInstall, ASecondInstallSaysSoAndChangesNothing)
{
    m_installer.install(&m_service, "/a", "T1", "", false, false);
    const std::string first = readFile(m_units / UnitName);
    testing::internal::CaptureStdout();
    // Asks for another work folder on purpose: had the unit been rewritten, its -w word would read
    // "/b" and the comparison with the first text would show it. The call reports the case in its
    // output and does not throw.
    m_installer.install(&m_service, "/b", "T1", "", false, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Service is already installed!\n"));
    EXPECT_EQ(first, readFile(m_units / UnitName));
}

TEST_F(ServiceInstall, AFolderThatCannotBeWrittenFails)
{
    // The parent folder exists but "missing" was not created, so the unit file cannot be opened.
    ServiceInstaller_Win32 installer(m_units / "missing", m_systemctl.runner());
    testing::internal::CaptureStdout();
    EXPECT_THROW(installer.install(&m_service, "/a", "T1", "", false, false), QVSystemException);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("Can't open SCManager, check permission!\n"));
    // The failure comes before systemctl is asked for anything, so the manager is not told of a
    // unit that was not written.
    EXPECT_TRUE(m_systemctl.calls.empty());
}

TEST_F(ServiceInstall, ARefusedEnableFailsTheInstall)
{
    // Reload has no entry and succeeds, so the install gets as far as enable. The text systemctl
    // printed becomes the reason of the exception, without its line end.
    m_systemctl.answers["enable"] = {1, "Failed to enable unit: Access denied\n"};
    testing::internal::CaptureStdout();
    EXPECT_EQ("Failed to enable unit: Access denied",
              systemReason([&] { m_installer.install(&m_service, "/a", "T1", "", false, false); }));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Creating service failed\n"));
}

TEST_F(ServiceInstall, UninstallStopsDisablesAndRemovesTheUnit)
{
    m_installer.install(&m_service, "/a", "T1", "", false, false);
    // Drops the reload and enable of the install, so the list compared below holds the calls of
    // the uninstall alone.
    m_systemctl.calls.clear();
    testing::internal::CaptureStdout();
    m_installer.uninstall(&m_service, "T1");
    EXPECT_EQ("Uninstalling Svc...\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(fs::exists(m_units / UnitName));
    EXPECT_FALSE(fs::exists(m_units / (std::string(UnitName) + ".d")));
    // Stop and disable are sent while the service is still known to the manager. The reload is
    // last, so that the manager forgets the files that were removed.
    EXPECT_EQ((std::vector<std::string>{std::string("stop ") + UnitName, std::string("disable ") + UnitName,
                                        "daemon-reload"}),
              m_systemctl.calls);
}

TEST_F(ServiceInstall, UninstallOfAServiceNotInstalledFails)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ("No such file or directory", systemReason([&] { m_installer.uninstall(&m_service, "T1"); }));
    // The text is not checked, but the capture has to be ended: gtest allows one capture of stdout
    // at a time, and the next test that starts one would fail.
    testing::internal::GetCapturedStdout();
}

TEST_F(ServiceInstall, ARefusedStopKeepsTheUnit)
{
    m_installer.install(&m_service, "/a", "T1", "", false, false);
    // A nonzero exit code of stop ends the uninstall with an exception.
    m_systemctl.answers["stop"] = {5, "Failed to stop unit\n"};
    testing::internal::CaptureStdout();
    EXPECT_THROW(m_installer.uninstall(&m_service, "T1"), QVSystemException);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Failed to stop service.\n"));
    // The unit file stays in place, so a service that may still be running keeps its definition
    // and can be uninstalled again later.
    EXPECT_TRUE(fs::exists(m_units / UnitName));
}

TEST(ServiceInstaller, QuotesExecStartWords)
{
    EXPECT_EQ("\"/opt/a b/p\"", ServiceInstaller_Win32::quoteForUnit("/opt/a b/p"));
    // A quote and a backslash get a backslash in front, while % and $ are doubled, since systemd
    // would otherwise expand %-specifiers and $HOME in the command line.
    EXPECT_EQ("\"x\\\"y\\\\z 100%% $$HOME\"", ServiceInstaller_Win32::quoteForUnit("x\"y\\z 100% $HOME"));
}

struct NameCase
{
    const char* prefix;
    const char* tenant;
    const char* name;
    const char* full;
    const char* unit;
};

// gtest looks this function up by the parameter's type, so it has to stay in the same namespace as
// NameCase. A failing case is then shown by its full name instead of by raw bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.full;
}

class ServiceNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ServiceNames, FullNameAndUnitName)
{
    const NameCase& c = GetParam();
    const TQVString full = ServiceFullName(c.prefix, c.tenant, c.name);
    EXPECT_EQ(c.full, full);
    EXPECT_EQ(c.unit, ServiceUnitName(full));
    // The way back must give the same text, as the dependencies of an installed service are read
    // from its unit file and turned into names again.
    EXPECT_EQ(full, ServiceNameOfUnit(ServiceUnitName(full)));
}

// An empty prefix or tenant drops out together with its separator. A dot is escaped at the start
// of a name and kept inside it, as in "a.b_c:d", and a letter outside ASCII is escaped byte by
// byte: the two UTF-8 bytes of ü become \xc3\xbc.
INSTANTIATE_TEST_SUITE_P(
    Names, ServiceNames,
    ::testing::Values(NameCase{"", "", "svc", "svc", "svc.service"},
                      NameCase{"P", "", "svc", "P - svc", "P\\x20\\x2d\\x20svc.service"},
                      NameCase{"", "T", "svc", "T - svc", "T\\x20\\x2d\\x20svc.service"},
                      NameCase{"P", "T", "a.b_c:d", "P - T - a.b_c:d", "P\\x20\\x2d\\x20T\\x20\\x2d\\x20a.b_c:d.service"},
                      NameCase{"", "", ".x/ü", ".x/ü", "\\x2ex\\x2f\\xc3\\xbc.service"}));

struct ParseCase
{
    std::vector<const char*> words;
    // Option number to value; a switch without a value maps to the empty string. 0 is the program,
    // 1 install, 2 uninstall, 3 service, 4 tenant, 5 depends, 6 workdir and 7 name, while 8 and 9
    // belong to the ignore and extern switches.
    std::map<int, std::string> options;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    for (const char* word : c.words)
        *os << word << ' ';
}

class RunnerSwitches : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(RunnerSwitches, AreReadInEveryForm)
{
    // Copied because argv needs writable characters. There is no closing null in this argv, so
    // parse has to go by the count it is given.
    std::vector<std::string> storage(GetParam().words.begin(), GetParam().words.end());
    std::vector<char*> argv;
    for (std::string& word : storage)
        argv.push_back(word.data());
    const ServiceRunner_Win32::Options options =
        ServiceRunner_Win32::parse(static_cast<int>(argv.size()), argv.data());
    // Turned into a plain map of int and std::string, so that it can be compared with the expected
    // one and gtest can print both.
    std::map<int, std::string> got;
    for (const auto& [key, value] : options)
        got[key] = value;
    EXPECT_EQ(GetParam().options, got);
}

// A switch has a short and a long form, with a dash or a slash. When one is given twice the later
// value wins: "-t A -tenant B" leaves B. A repeated flag leaves a single entry.
INSTANTIATE_TEST_SUITE_P(
    Words, RunnerSwitches,
    ::testing::Values(
        ParseCase{{"prog"}, {{0, "prog"}}},
        ParseCase{{"prog", "-i", "-w", "/data"}, {{0, "prog"}, {1, ""}, {6, "/data"}}},
        ParseCase{{"prog", "/install", "/workdir", "/data", "-uninstall", "/u"},
                  {{0, "prog"}, {1, ""}, {2, ""}, {6, "/data"}}},
        ParseCase{{"prog", "-s", "-service", "/s", "/service"}, {{0, "prog"}, {3, ""}}},
        ParseCase{{"prog", "-t", "A", "-tenant", "B", "/n", "N", "/name", "M"}, {{0, "prog"}, {4, "B"}, {7, "M"}}},
        ParseCase{{"prog", "-d", "D", "-g", "-e", "/ignore", "/extern"}, {{0, "prog"}, {5, "D"}, {8, ""}, {9, ""}}},
        // Unknown words and other case are skipped.
        ParseCase{{"prog", "-I", "--install", "x", "-x"}, {{0, "prog"}}},
        // A value that spells a switch also sets it.
        ParseCase{{"prog", "-n", "-s"}, {{0, "prog"}, {7, "-s"}, {3, ""}}},
        // A depends switch without a value is ignored.
        ParseCase{{"prog", "-s", "-d"}, {{0, "prog"}, {3, ""}}}));

TEST(RunnerSwitches, MissingValuesAndAnInstallWithoutWorkFolderFail)
{
    struct Case
    {
        Words words;
        const char* reason;
    };
    // The message names both dash forms whichever form was typed, as "/workdir" shows. The last
    // case has no missing value: -i is refused because the work folder is not given at all.
    Case cases[] = {{{"prog", "-t"}, "No value for option [-t/-tenant]."},
                    {{"prog", "/workdir"}, "No value for option [-w/-workdir]."},
                    {{"prog", "-name"}, "No value for option [-n/-name]."},
                    {{"prog", "-i"}, "Option [-w/-workdir] is required for [-i/-install]."}};
    // The reference is not const because argv() hands out writable pointers.
    for (Case& c : cases) {
        EXPECT_EQ(c.reason, systemReason([&] { ServiceRunner_Win32::parse(c.words.argc(), c.words.argv()); }));
    }
}

TEST(ServiceRunner, NeedsAServiceOfThisPlatform)
{
    // The constructor itself throws, so there is no runner that could be used without a service.
    EXPECT_EQ("This is not a Win32 service or the service is NULL.",
              systemReason([] { ServiceRunner_Win32 runner(nullptr); }));
}

TEST(ServiceRunner, ConsoleModeRunsTheBody)
{
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    EXPECT_EQ(&service, application.service);
    ServiceRunner_Win32 runner(&service);
    // Without -s, -i or -u the body runs in the foreground. "plain" is no switch, so it sets no
    // option, yet it must still reach the body.
    Words words{"prog", "-n", "Other", "plain"};
    EXPECT_EQ(0, runner.run(words.argc(), words.argv()));
    // The stop follows by itself once the body returns; nobody asks for it here. A body must
    // therefore bear a stop after its run has ended.
    EXPECT_EQ((std::vector<std::string>{"setArguments", "run", "stop"}), application.calls);
    // The body gets the whole command line, with the program's name and the switches the runner
    // has already used.
    EXPECT_EQ((std::vector<TQVString>{"prog", "-n", "Other", "plain"}), application.arguments);
    EXPECT_EQ("Other", application.name);
    EXPECT_EQ("", application.workDirectory);
    EXPECT_FALSE(service.isRunningAsService());
    EXPECT_TRUE(systemctl.calls.empty());
}

TEST(ServiceRunner, InstallAndUninstallSwitchesUseTheInstaller)
{
    TempFolder units;
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    // The runner takes ownership of the installer. Passing one with a folder of the test's own
    // keeps the unit files out of the system's folder.
    ServiceRunner_Win32 runner(&service, std::make_unique<ServiceInstaller_Win32>(units.path(), systemctl.runner()));
    Words install{"prog", "-i", "-w", "/data", "-t", "T1"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, runner.run(install.argc(), install.argv()));
    EXPECT_TRUE(fs::exists(units / UnitName));
    EXPECT_EQ("/data", application.workDirectory);
    // The tenant has to be given again, as it is part of the unit's name. Without it the uninstall
    // would look for "Devodir - Svc" and not find the unit.
    Words uninstall{"prog", "/u", "/t", "T1"};
    EXPECT_EQ(0, runner.run(uninstall.argc(), uninstall.argv()));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(units / UnitName));
    // Installing and uninstalling touch the body's settings but make no call to setArguments, run
    // or stop.
    EXPECT_TRUE(application.calls.empty());
}

TEST(ServiceRunner, AsAServiceTheBodyRunsUntilTheStopSignal)
{
    TempFolder work;
    // The -w switch changes the current folder of the whole test process, so the old one is kept
    // and restored before the temporary folder goes out of scope.
    const fs::path previous = fs::current_path();
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    application.onRun = [&] {
        EXPECT_TRUE(service.isRunningAsService());
        EXPECT_EQ(IService::StateRunning, service.getReportedState());
        // As the service manager does; every thread leaves it to the service.
        ::kill(::getpid(), SIGTERM);
        // Holds the body until the stop has been recorded, which fixes the order of the calls
        // compared below. Returning at once would leave the signal and the end of the body racing.
        application.waitForStop();
    };
    ServiceRunner_Win32 runner(&service);
    Words words{"prog", "-s", "-w", work.path().c_str()};
    EXPECT_EQ(0, runner.run(words.argc(), words.argv()));
    EXPECT_EQ(work.path(), fs::current_path().string());
    fs::current_path(previous);
    // One stop in all: the one the signal brought is not followed by a second when the body
    // returns.
    EXPECT_EQ((std::vector<std::string>{"setArguments", "run", "stop"}), application.calls);
    EXPECT_EQ(4u, application.arguments.size());
    EXPECT_EQ(IService::StateStopped, service.getReportedState());
    EXPECT_EQ(0, service.getReportedExitCode());
}

TEST(ServiceRunner, AsAServiceAFailingStartStopsTheBodyWithAnExitCode)
{
    TempFolder work;
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    ServiceRunner_Win32 runner(&service);
    const std::string missing = work / "missing";
    Words words{"prog", "-s", "-w", missing.c_str()};
    // The service cannot enter the missing folder, so the body gets neither its arguments nor its
    // run. It is still stopped once, so stop must also work on a body that did not start.
    EXPECT_EQ(1, runner.run(words.argc(), words.argv()));
    EXPECT_EQ((std::vector<std::string>{"stop"}), application.calls);
    EXPECT_EQ(IService::StateStopped, service.getReportedState());

    RecordingApplication throwing;
    // Throws an int, so a handler for std::exception alone would not catch it. The runner must
    // turn it into an exit code instead of letting it end the process.
    throwing.onRun = [] { throw 42; };
    Service_Win32 other(&throwing, systemctl.runner());
    ServiceRunner_Win32 otherRunner(&other);
    Words plain{"prog", "-s"};
    EXPECT_EQ(Service_Win32::ExceptionInServiceExitCode, otherRunner.run(plain.argc(), plain.argv()));
    EXPECT_EQ(Service_Win32::ExceptionInServiceExitCode, other.getReportedExitCode());
}

struct StateCase
{
    const char* activeState;
    int32_t state;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.activeState;
}

class ServiceStates : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(ServiceStates, MapTheManagersStates)
{
    RecordingApplication application;
    RecordingSystemctl systemctl;
    // Laid out as systemctl show prints it, one key=value pair to a line.
    systemctl.answers["show"] = {0, std::string("LoadState=loaded\nActiveState=") + GetParam().activeState + "\n"};
    Service_Win32 service(&application, systemctl.runner());
    EXPECT_EQ(GetParam().state, service.getState());
    // The unit name comes from the bare name "Svc", without the prefix. LoadState is asked for too
    // because a unit that does not exist also reports itself as inactive.
    EXPECT_EQ((std::vector<std::string>{"show -p LoadState -p ActiveState Svc.service"}), systemctl.calls);
}

// "failed" counts as stopped, the same 2 as "inactive", and "reloading" has no number of its own
// and gives 0.
INSTANTIATE_TEST_SUITE_P(States, ServiceStates,
                         ::testing::Values(StateCase{"active", 1}, StateCase{"inactive", 2}, StateCase{"failed", 2},
                                           StateCase{"activating", 3}, StateCase{"deactivating", 4},
                                           StateCase{"reloading", 0}));

TEST(Service, StartStopAndDependenciesGoThroughSystemctl)
{
    TempFolder units;
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    service.start();
    EXPECT_EQ("start Svc.service", systemctl.calls.back());

    // stop() asks for the state first. With "inactive" it sends no stop, so the show is the last
    // call recorded.
    systemctl.answers["show"] = {0, "LoadState=loaded\nActiveState=inactive\n"};
    service.stop(); // already stopped: nothing to send
    EXPECT_EQ("show -p LoadState -p ActiveState Svc.service", systemctl.calls.back());

    writeFile(units / "Svc.service", "[Unit]\nRequires=A\\x20\\x2d\\x20db.service other.service\n");
    // The same "show" entry now answers with the path of the unit file, closed by a line end as a
    // command prints it. The service must cut that off before it reads the file.
    systemctl.answers["show"] = {0, units / "Svc.service\n"};
    // The list is split at plain spaces. The escaped ones inside the first name survive the split
    // and are decoded afterwards, giving "A - db".
    EXPECT_EQ((std::vector<TQVString>{"A - db", "other"}), service.getDependencies());
    writeFile(units / "Svc.service", "[Unit]\n");
    EXPECT_TRUE(service.getDependencies().empty());
}

TEST(Service, ARefusedRequestOrAMissingServiceThrows)
{
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    systemctl.answers["start"] = {5, "Failed to start Svc.service: Unit Svc.service not found.\n"};
    EXPECT_EQ("Failed to start Svc.service: Unit Svc.service not found.", systemReason([&] { service.start(); }));
    // "inactive" alone would be read as stopped, so the missing unit has to be recognised by
    // LoadState.
    systemctl.answers["show"] = {0, "LoadState=not-found\nActiveState=inactive\n"};
    EXPECT_EQ("No such file or directory", systemReason([&] { service.getState(); }));

    // Stands for a systemctl that cannot be started at all: -1 is no exit code, and there is no
    // output to quote, so the reason has to come from the error number. errno and the last error
    // are set alike.
    Service_Win32 absent(&application, [](const std::vector<std::string>&, std::string&) {
        errno = ENOENT;
        SetLastError(ENOENT);
        return -1;
    });
    EXPECT_EQ("No such file or directory", systemReason([&] { absent.start(); }));
}

TEST(Service, StatusIsReportedOnlyWhileRunningAsAService)
{
    RecordingApplication application;
    RecordingSystemctl systemctl;
    Service_Win32 service(&application, systemctl.runner());
    EXPECT_EQ(IService::StateStartPending, service.getReportedState());
    // Without a run through the service mode the new status is dropped, and the state stays at its
    // initial value.
    service.setStatus(IService::StateRunning, 0, 0);
    EXPECT_EQ(IService::StateStartPending, service.getReportedState());
    EXPECT_EQ(&application, service.getApplication());
    EXPECT_EQ("Svc", service.getName());
    EXPECT_EQ("Devodir", service.getNamePrefix());
}
