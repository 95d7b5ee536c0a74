// The program itself, started as further instances under the offscreen
// platform. This test process plays the other instance where the test has to
// see what arrives: it holds the single-instance mutex and registers a
// controller window ("TNEWDATAFORM") that records what it receives.

#include "ProcessEntry.h"

#include "ControllerGlobals.h"
#include "HubMessages.h"
#include "SettingsGlobals.h"
#include "TNEWTOPFORM_R.h"
#include "TestShellSupport.h"
#include "WinSingleInstance.h"
#include "WinWindows.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>

#include <csignal>

using namespace shelltest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A devodir process of the test's environment.
class Program
{
public:
    explicit Program(const std::vector<std::string>& arguments)
    {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(DEVODIR_PROGRAM), list);
        m_process.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count()));
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(int(std::chrono::milliseconds(devodirtest::WaitBound).count()));
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool finished() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0); }
    // Waits (serving what arrives meanwhile) for the end; the exit code.
    int waitForExit()
    {
        EXPECT_TRUE(pumpUntil([this] { return finished(); }, 60)) << "the program did not end";
        return m_process.exitCode();
    }
    void terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }
    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }

    // The program's controller window, once it has made it.
    HWND waitForWindow()
    {
        HWND found = nullptr;
        pumpUntil(
            [&] {
                EnumWindows([&](HWND window) {
                    if (GetWindowProcessId(window) == pid() && GetWindowClassName(window) == ControllerWindowClass)
                        found = window;
                    return found == nullptr;
                });
                return found != nullptr || finished();
            },
            60);
        return found;
    }

    // The program's controller window once its message loop runs (it answers
    // a message).
    HWND waitUntilRunning()
    {
        const HWND window = waitForWindow();
        if (window != nullptr)
            SendMessageA(window, WM_NULL, 0, 0);
        return window;
    }

private:
    QProcess m_process;
};

// This process as a running instance: a share of the mutex and a controller
// window that records what it receives.
class TestInstance
{
public:
    void holdMutex() { m_mutex = NamedInstanceMutex::create(InstanceMutexName); }
    // What this process's end does to its share.
    void releaseMutex() { m_mutex.reset(); }

    void showWindow()
    {
        m_window = RegisterWindow(&m_receiver, ControllerWindowClass,
                                  [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
                                      if (message == WM_COPYDATA) {
                                          const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                                          received.push_back(
                                              std::to_string(record->dwData) + "/" + std::to_string(record->cbData) + "/"
                                              + std::string(static_cast<const char*>(record->lpData), record->cbData));
                                      } else if (message == WM_KV_INSTANCE_CLOSING) {
                                          ++closingNotices;
                                      }
                                      return 0;
                                  },
                                  WindowOptions{true, {}});
        ASSERT_NE(m_window, nullptr);
    }

    ~TestInstance()
    {
        if (m_window != nullptr)
            DestroyWindow(m_window);
    }

    std::vector<std::string> received;
    int closingNotices = 0;

private:
    std::unique_ptr<NamedInstanceMutex> m_mutex;
    QObject m_receiver;
    HWND m_window = nullptr;
};

std::string record(const std::string& text)
{
    return "0/" + std::to_string(text.size() + 1) + "/" + text + std::string(1, '\0');
}

class InstanceTest : public ::testing::Test
{
protected:
    InstanceTest() { application(); }

    IsolatedEnvironment environment;
    TestInstance instance;
};

struct HandOverCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
};

class HandOverTest : public InstanceTest, public ::testing::WithParamInterface<HandOverCase>
{
};

TEST_P(HandOverTest, SecondStartHandsItsParametersOverInOrderAndEnds)
{
    instance.holdMutex();
    instance.showWindow();
    Program second(GetParam().arguments);
    EXPECT_EQ(second.waitForExit(), 157);
    EXPECT_THAT(instance.received, ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HandOverTest,
    ::testing::Values(HandOverCase{"LetterAndEmpty", {"a", ""}, {record("a"), record(" ")}},
                      HandOverCase{"NoParameters", {}, {record(" ")}},
                      HandOverCase{"CallAddress", {"zuvor://path:/daten/Müller"}, {record("zuvor://path:/daten/Müller")}}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

TEST_F(InstanceTest, ForceSwitchStartsAnInstanceWhoseCloseNotifiesTheOtherOnce)
{
    instance.holdMutex();
    instance.showWindow();
    Program forced({"--NewDevodirInstance--", "b"});
    const HWND window = forced.waitForWindow();
    ASSERT_NE(window, nullptr) << "the forced start made no controller window";
    EXPECT_TRUE(instance.received.empty());
    EXPECT_EQ(CountMainWindows(), 2);

    // Closing it the way CloseAllInstances does.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(forced.waitForExit(), 157);
    EXPECT_EQ(instance.closingNotices, 1);
}

TEST_F(InstanceTest, FirstInstanceGoneTheNextStartHandsOverToTheForcedOne)
{
    Program first({});
    ASSERT_NE(first.waitUntilRunning(), nullptr);
    // This process now runs as a forced instance beside it.
    instance.holdMutex();
    instance.showWindow();

    first.terminate(); // the session ends for the first instance
    EXPECT_EQ(first.waitForExit(), 157);
    EXPECT_EQ(instance.closingNotices, 1);

    Program next({"x"});
    EXPECT_EQ(next.waitForExit(), 157);
    EXPECT_THAT(instance.received, ElementsAre(record("x")));
}

TEST_F(InstanceTest, SecondStartDuringTheFirstOnesStartUpWaitsThenHandsOver)
{
    instance.holdMutex(); // started, but no window yet
    Program second({"a"});
    // A while of waiting: the second start must neither end nor start itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    pumpUntil([&] { return std::chrono::steady_clock::now() > until || second.finished(); });
    EXPECT_FALSE(second.finished());
    EXPECT_EQ(CountMainWindows(), 0);

    instance.showWindow();
    EXPECT_EQ(second.waitForExit(), 157);
    EXPECT_THAT(instance.received, ElementsAre(record("a")));
}

TEST_F(InstanceTest, CloseAllInstancesEndsTheOthersThenItself)
{
    Program other({});
    ASSERT_NE(other.waitUntilRunning(), nullptr);
    RecordingController controller; // this process's controller form, with the process end recorded
    ASSERT_EQ(CountMainWindows(), 2);

    controller.form->CloseAllInstances();

    EXPECT_EQ(other.waitForExit(), 157);
    // The other instance said it was closing before it ended; this one closed last.
    EXPECT_TRUE(controller.form->DevodirInstanceCheck->Enabled());
    // The other instance may also have said it came to the front while it
    // started, which makes this one check the link's ownership: not part of
    // the closing.
    std::vector<std::string> calls = controller.calls;
    std::erase(calls, std::string("CheckLinkOwnership"));
    EXPECT_THAT(calls, ElementsAre("EndProcess(-99)"));
}

// A restart: this instance withdraws its controller window before it starts
// the program again, so the new process waits for the instance lock instead
// of handing its parameter to the instance that is about to end.
TEST_F(InstanceTest, AWithdrawnInstanceIsWaitedForAndTheRestartedProcessTakesOver)
{
    RecordingController controller;
    instance.holdMutex();
    ASSERT_TRUE(controller.form->SetReachableFromOtherInstances(false));
    // Still this process's own hub.
    EXPECT_EQ(DataFormHandle, controller.form->Handle());
    EXPECT_EQ(CountMainWindows(), 1);

    Program restarted({"call.txt"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    pumpUntil([&] { return std::chrono::steady_clock::now() > until || restarted.finished(); });
    EXPECT_FALSE(restarted.finished()) << "the new process handed over to the ending instance";
    EXPECT_EQ(CountMainWindows(), 1);

    // This process ends: its lock goes, the new process becomes the instance.
    instance.releaseMutex();
    ASSERT_NE(restarted.waitUntilRunning(), nullptr) << "the restarted process made no controller window";
    restarted.terminate();
    EXPECT_EQ(restarted.waitForExit(), 157);
}

TEST_F(InstanceTest, AnInstanceWhoseRestartFailedTakesHandOversAgain)
{
    RecordingController controller;
    instance.holdMutex();
    ASSERT_TRUE(controller.form->SetReachableFromOtherInstances(false));
    ASSERT_TRUE(controller.form->SetReachableFromOtherInstances(true));
    EXPECT_EQ(DataFormHandle, controller.form->Handle());

    Program next({"x"});
    EXPECT_EQ(next.waitForExit(), 157);
}

// The band's "new Devodir" command beside two running instances starts a
// third one for real, which comes up as an instance of its own.
TEST_F(InstanceTest, TheNewInstanceCommandStartsAThirdInstance)
{
    Program first({});
    ASSERT_NE(first.waitUntilRunning(), nullptr);
    instance.holdMutex();
    instance.showWindow();
    ASSERT_EQ(CountMainWindows(), 2);

    const int32_t savedLimit = MaxInstances;
    MaxInstances = 10;
    ViewerTable viewers{};
    TNEWTOPFORM_R band(nullptr, MenuBandCommandCalls(viewers, nullptr));
    std::vector<std::string> parameters;
    const auto start = band.Commands.StartProgram;
    // This test program stands for the program file; the program is started.
    band.Commands.StartProgram = [&](const std::vector<std::string>& argv, const std::string& folder) {
        parameters.assign(argv.begin() + 1, argv.end());
        std::vector<std::string> program = argv;
        program[0] = DEVODIR_PROGRAM;
        return start(program, folder);
    };
    band.Commands.Wait = [](int32_t) {};
    band.SpeedButton135Click(&band);
    MaxInstances = savedLimit;
    EXPECT_THAT(parameters, ElementsAre("NewDevodirInstance"));

    HWND third = nullptr;
    pumpUntil(
        [&] {
            EnumWindows([&](HWND window) {
                const pid_t pid = GetWindowProcessId(window);
                if (GetWindowClassName(window) == ControllerWindowClass && pid != first.pid() && pid != ::getpid())
                    third = window;
                return third == nullptr;
            });
            return third != nullptr;
        },
        60);
    ASSERT_NE(third, nullptr) << "no third instance came up";
    EXPECT_EQ(CountMainWindows(), 3);
    EXPECT_TRUE(instance.received.empty());
    SendMessageA(third, WM_CLOSE, 0, 0);
    pumpUntil([] { return CountMainWindows() == 2; }, 60);
    EXPECT_EQ(CountMainWindows(), 2);
}

} // namespace
