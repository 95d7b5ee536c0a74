// Two instances own the RIS link in turn: the test process's controller form
// (instance A) and a real devodir process (instance B, without the database,
// on an X server of its own, where the application's activation comes and
// goes as on a desktop), both loading the link library of one program folder
// whose CORBA.xml names a naming service of the test. The name in the naming
// service always leads to the instance in front: its IOR carries a port the
// owning process listens on.

#include "LinkOwnershipTestSupport.h"

#include "CorbaChildProcess.h"
#include "DevodirTestSupport.h"
#include "FrontInstance.h"
#include "HubMessages.h"
#include "NamingServicePeer.h"
#include "ProcessEntry.h"
#include "SettingsGlobals.h"
#include "TNEWDATAFORM.h"
#include "WinInstances.h"
#include "WinWindows.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* LinkName = "DevodirEvents";

// The TCP ports a process listens on, as ss shows them.
std::set<std::string> ListeningPorts(pid_t process)
{
    std::string output;
    corbatest::runProgram("/usr/bin/ss", {"-ltnpH"}, {}, &output, "");
    std::set<std::string> ports;
    std::istringstream lines(output);
    std::string line;
    const std::string owner = "pid=" + std::to_string(process) + ",";
    while (std::getline(lines, line)) {
        if (line.find(owner) == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string state, received, sent, local;
        words >> state >> received >> sent >> local;
        ports.insert(local.substr(local.rfind(':') + 1));
    }
    return ports;
}

// The event loop and the sent queue run until `done` holds; the bound only
// keeps a broken run from hanging.
bool ServeUntil(const std::function<bool()>& done, std::chrono::seconds bound = 60s)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ServeSentMessages();
            ::usleep(2000);
        }
    }
    return true;
}

class LinkOwnershipProcesses : public ::testing::Test
{
protected:
    LinkOwnershipProcesses()
        : m_corbaCount(ReconnectCorbaOnFocusCount), m_corba(ReconnectCorbaOnFocus), m_port(KVHttpPort),
          m_naming(m_root.path() + "/naming")
    {
        linktest::application();
        // A serves as the program does: omniORB's settings before its ORB.
        for (const std::string& entry : corbatest::orbEnvironment(m_root.path())) {
            const size_t equals = entry.find('=');
            m_orb.push_back(
                std::make_unique<devodirtest::ScopedEnv>(entry.substr(0, equals).c_str(), entry.substr(equals + 1)));
        }
        ReconnectCorbaOnFocusCount = true;
        ReconnectCorbaOnFocus = false;
        KVHttpPort = 0;
        FrontInstance = false;
    }
    ~LinkOwnershipProcesses() override
    {
        // xvfb-run, its X server and the program form one process group.
        if (program.state() != QProcess::NotRunning) {
            ::kill(-static_cast<pid_t>(program.processId()), SIGKILL);
            program.waitForFinished(int(std::chrono::milliseconds(devodirtest::WaitBound).count()));
        }
        if (form != nullptr && form->ImagingEntries.shutdownCorba != nullptr)
            form->ImagingEntries.shutdownCorba();
        form.reset();
        viewers.clear();
        m_naming.stop();
        ReconnectCorbaOnFocusCount = m_corbaCount;
        ReconnectCorbaOnFocus = m_corba;
        KVHttpPort = m_port;
        FrontInstance = false;
    }

    // The program folder: the build's program with both libraries, and a
    // CORBA.xml that names the test's naming service.
    std::string makeProgramFolder()
    {
        const fs::path folder = fs::path(m_root.path()) / "program";
        fs::copy(DEVODIR_PROGRAM_FOLDER, folder, fs::copy_options::recursive);
        devodirtest::writeFile((folder / "CORBA.xml").string(),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CORBA><EventLink><Host>127.0.0.1</Host>"
                               "<Port>" + std::to_string(m_naming.port()) +
                                   "</Port><Name>DevodirEvents</Name></EventLink></CORBA>\n");
        return folder.string();
    }

    void startProgram(const std::string& folder)
    {
        const std::string config = m_root.path() + "/config";
        const std::string temp = m_root.path() + "/tmp";
        fs::create_directories(config);
        fs::create_directories(temp);
        devodirtest::writeFile(config + "/zuvor.ini", "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("KV_CFG_PATH", QString::fromStdString(config));
        env.insert("TMPDIR", QString::fromStdString(temp));
        // The test process's runtime folder: the instances find each other.
        env.insert("XDG_RUNTIME_DIR", QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")));
        env.insert("KV_LOGENABLED", "1");
        env.insert("KV_LOGLEVEL", "TRACE");
        env.insert("DEVODIR_UNATTENDED", "1");
        for (const std::string& entry : corbatest::orbEnvironment(m_root.path())) {
            const size_t equals = entry.find('=');
            env.insert(QString::fromStdString(entry.substr(0, equals)), QString::fromStdString(entry.substr(equals + 1)));
        }
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier([] { ::setpgid(0, 0); });
        program.start("xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", QString::fromStdString(folder + "/devodir")});
        ASSERT_TRUE(program.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));
    }

    // B's controller window: the one of another process.
    HWND programWindow() const
    {
        HWND found = nullptr;
        EnumWindows([&](HWND window) {
            if (GetWindowProcessId(window) != ::getpid() && GetWindowClassName(window) == ControllerWindowClass)
                found = window;
            return found == nullptr;
        });
        return found;
    }

    pid_t programId() const { return GetWindowProcessId(programWindow()); }

    std::string programLog() const
    {
        std::string text;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(m_root.path() + "/tmp/Devodir/Log", ignored))
            text += devodirtest::readFile(entry.path().string());
        return text;
    }

    // The port of the IOR bound under the link's name; empty while none.
    std::string ownerPort() const
    {
        const std::string profile = corbatest::iiopProfile(m_naming.resolve(LinkName));
        return profile.empty() ? std::string() : profile.substr(profile.rfind(' ') + 1);
    }

    // Until the name leads to a port the process listens on.
    bool nameLeadsTo(pid_t process)
    {
        std::string port;
        return ServeUntil([&] {
            port = ownerPort();
            return !port.empty() && ListeningPorts(process).count(port) == 1;
        });
    }

    // Until B's activation, as B published it, has stayed the same for a
    // second: on the X server a window of B may take the focus once more
    // after B's application became active, which counts as B's newest
    // activation.
    bool programActivationSettled()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        uint64_t seen = 0;
        auto since = std::chrono::steady_clock::now();
        return ServeUntil([&] {
            uint64_t activatedAt = 0;
            bool iconic = false;
            instances::readInstanceState(runtime, programId(), activatedAt, iconic);
            if (activatedAt != seen) {
                seen = activatedAt;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= 1s;
        });
    }

    // A's controller form with the link library's entries from the program
    // folder.
    void makeForm(const std::string& folder)
    {
        m_library = dlopen((folder + "/libqv_corba.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        form = std::make_unique<TNEWDATAFORM>();
        form->ImagingEntries.initCorba = reinterpret_cast<TinitCorba>(dlsym(m_library, "initCorba"));
        form->ImagingEntries.shutdownCorba = reinterpret_cast<TshutdownCorba>(dlsym(m_library, "shutdownCorba"));
        ASSERT_NE(form->ImagingEntries.initCorba, nullptr);
    }

    // A window of A is activated, as a person's click activates it; the
    // application's activation reaches the controller form as the desktop
    // gives it (Qt tells it once, when the application was not active).
    void activateTestInstance()
    {
        auto viewer = std::make_unique<QWidget>();
        ASSERT_NE(RegisterWindow(viewer.get(), "TFORM_MAIN", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }),
                  nullptr);
        viewer->show();
        viewer->activateWindow();
        QWidget* shown = viewer.get();
        viewers.push_back(std::move(viewer));
        ASSERT_TRUE(ServeUntil([&] { return shown->isActiveWindow(); }));
        form->WndProc(WM_ACTIVATEAPP, 1, 0);
    }

    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::unique_ptr<QWidget>> viewers;
    QProcess program;
    devodirtest::TempFolder m_root{"devodir-link-instances"};

private:
    bool m_corbaCount;
    bool m_corba;
    int32_t m_port;
    std::vector<std::unique_ptr<devodirtest::ScopedEnv>> m_orb;

protected:
    corbatest::NamingServicePeer m_naming;
    void* m_library = nullptr;
};

TEST_F(LinkOwnershipProcesses, TheNameFollowsTheInstanceInFrontUntilTheProgramCloses)
{
    ASSERT_TRUE(devodirtest::SetupProgram("nameclt", "omniorb"));
    ASSERT_TRUE(devodirtest::SetupProgram("catior", "omniorb"));
    ASSERT_TRUE(devodirtest::SetupProgram("ss", "iproute2"));
    ASSERT_TRUE(devodirtest::SetupXvfb());
    m_naming.start();
    const std::string folder = makeProgramFolder();
    startProgram(folder);
    ASSERT_TRUE(ServeUntil([&] {
        return programWindow() != nullptr && programLog().find("Start-up phase end of sequence") != std::string::npos;
    })) << programLog();
    // B's start-up started its link: the name leads to B.
    EXPECT_TRUE(nameLeadsTo(programId())) << ownerPort() << programLog();
    makeForm(folder);
    ASSERT_NE(form->Handle(), nullptr);

    // A comes to the front: it tells B and takes the link.
    activateTestInstance();
    EXPECT_TRUE(FrontInstance);
    EXPECT_EQ(FindRunningMainWindow(), form->Handle());
    EXPECT_TRUE(nameLeadsTo(::getpid())) << ownerPort();

    // B comes to the front on the hand-over of an empty command line, as a
    // second start of the program makes it.
    HandOverParameters(programWindow(), {});
    EXPECT_TRUE(nameLeadsTo(programId())) << ownerPort() << programLog();
    EXPECT_TRUE(ServeUntil([] { return !FrontInstance; })) << "B did not tell A it is in front";
    ASSERT_TRUE(programActivationSettled());

    // A in front again, then minimised: A tells B, B's check finds B in
    // front, B takes the link and tells A, whose check leaves A behind;
    // every notice returns.
    activateTestInstance();
    EXPECT_TRUE(FrontInstance);
    EXPECT_TRUE(nameLeadsTo(::getpid())) << ownerPort();
    for (const auto& viewer : viewers)
        viewer->showMinimized();
    ASSERT_TRUE(ServeUntil([&] { return IsIconic(form->Handle()); }));
    form->WndProc(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(FrontInstance);
    EXPECT_EQ(FindRunningMainWindow(), programWindow());
    EXPECT_TRUE(nameLeadsTo(programId())) << ownerPort();

    // B closes: its notice starts A's instance check, after which A, the one
    // instance left, owns the link again.
    const pid_t closing = programId();
    ASSERT_GT(closing, 0);
    PostMessageA(programWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(ServeUntil([&] { return ::kill(closing, 0) != 0; })) << programLog();
    EXPECT_TRUE(nameLeadsTo(::getpid())) << ownerPort();
    EXPECT_TRUE(FrontInstance);
    EXPECT_FALSE(form->DevodirInstanceCheck->Enabled());
}

} // namespace
