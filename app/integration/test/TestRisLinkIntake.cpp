// Events from the RIS test peer through the link library of the build, loaded
// from a program folder of the test, to the controller form of the test
// process: the naming service and the peer run on 127.0.0.1 for the test.

#include "TestApplication.h"

#include "BQVStatusEvent.h"
#include "CorbaChildProcess.h"
#include "Cp1252.h"
#include "DevodirTestSupport.h"
#include "NamingServicePeer.h"
#include "PendingEvent.h"
#include "QVCallStudyEvent.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVEventPrototypes.h"
#include "QVIODServer.h"
#include "QVStudyStatusInfo.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

using namespace std::chrono_literals;

// Sends events from a separate peer process through the link library into a controller form and
// checks what the form did with them. The fixture's constructor builds the chain: naming service,
// program folder, a registered server with two connections of the test, a form whose calls are
// replaced by recorders, and last StartCorba(). A test then calls runPeer(), which serves the GUI
// thread until the peer ends, and compares `handled`, to which the recorders append in order.
// PendingEvent, CurrentDataServerName and the message box hook belong to the whole process, so the
// destructor resets them for the next test.
struct LinkControl : QVControlConnection {
    bool isConnected() override { return true; }
};
// The flag is atomic so that a test can switch it while another thread asks for it. It starts
// connected, and one test turns it off.
struct LinkData : QVDataConnection {
    bool isConnected() override { return connected.load(); }
    std::atomic<bool> connected{true};
};

// The test process serves as the program does: omniORB's settings of the
// tests before the library makes its ORB.
std::vector<std::unique_ptr<devodirtest::ScopedEnv>> orbSettings(const std::string& folder)
{
    std::vector<std::unique_ptr<devodirtest::ScopedEnv>> settings;
    for (const std::string& entry : corbatest::orbEnvironment(folder)) {
        // Entries have the form NAME=value: "OMNIORB_CONFIG=/x" matches a prefix of 15 characters
        // and leaves "/x". Other entries are skipped here, while the peer gets the whole list in
        // runPeer().
        for (const char* name : {"ORBendPoint", "OMNIORB_CONFIG"}) {
            const std::string prefix = std::string(name) + "=";
            if (entry.rfind(prefix, 0) == 0)
                settings.push_back(std::make_unique<devodirtest::ScopedEnv>(name, entry.substr(prefix.size())));
        }
    }
    return settings;
}

class RisLinkIntake : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so m_folder must stay above m_orb
    // and m_naming, which take its path. m_orb must also be filled before the body loads the
    // library.
    RisLinkIntake() : m_orb(orbSettings(m_folder.path())), m_naming(m_folder.path() + "/naming")
    {
        integrationtest::application();
        RegisterEventPrototypes();
        // The port written to CORBA.xml below is asked from the naming service, so the service has
        // to be started first.
        m_naming.start();
        const std::string program = m_folder.path() + "/program";
        std::filesystem::create_directories(program);
        std::filesystem::copy_file(QV_CORBA_LIBRARY, program + "/libqv_corba.so");
        devodirtest::writeFile(program + "/CORBA.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CORBA><EventLink><Host>127.0.0.1</Host><Port>"
                                   + std::to_string(m_naming.port())
                                   + "</Port><Name>DevodirEvents</Name></EventLink></CORBA>\n");
        m_library = dlopen((program + "/libqv_corba.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        // An ASSERT would return from the function, which C++ constructors and GoogleTest do not
        // allow here. The set-up therefore goes on with a null library, and the lookup of the
        // entry points below checks for it.
        EXPECT_NE(m_library, nullptr) << dlerror();

        m_server.name = "Default";
        // Both connections are members of the fixture and are only lent to the server, which must
        // not delete them.
        m_server.controlConnection = devodirtest::unowned(m_control);
        m_server.dataConnection = devodirtest::unowned(m_data);
        // Connected: the supervisor has cleared the mark.
        m_server.reconnect = false;
        AddIODServer(&m_server);

        form = std::make_unique<TNEWDATAFORM>();
        form->Calls.BringToFront = [this] { handled.push_back("BringToFront"); };
        // at(0) throws for a study without a series or a series without a status, so the events
        // sent here need at least one of each.
        form->StudyStatusCall = [this](const QVStudyStatusInfo& study) {
            handled.push_back("status " + study.getStudyInstanceUID() + " "
                              + study.getSeriesStatusInfos().at(0).getStatusInfos().at(0).getUser());
        };
        form->onCallStudyEvent = [this](QVCallStudyEvent* event) {
            std::string pairs;
            for (const auto& [key, value] : event->getValuePairs())
                pairs += "(" + key + ", " + value + ")";
            handled.push_back("call " + pairs);
        };
        // The hook answers 1 at once, so no box waits for a click. It captures the fixture and has
        // to be cleared before the fixture is gone.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            handled.push_back("box [" + caption + "] " + text);
            return 1;
        };
        if (m_library != nullptr) {
            form->ImagingEntries.initCorba = reinterpret_cast<TinitCorba>(dlsym(m_library, "initCorba"));
            form->ImagingEntries.shutdownCorba = reinterpret_cast<TshutdownCorba>(dlsym(m_library, "shutdownCorba"));
        }
        form->StartCorba();
    }
    ~RisLinkIntake() override
    {
        // The link is shut down first, while the form that receives its events still exists. The
        // form goes next because its calls capture this fixture, and the server leaves the global
        // list before m_server is destroyed.
        if (form->ImagingEntries.shutdownCorba != nullptr)
            form->ImagingEntries.shutdownCorba();
        form.reset();
        Application->MessageBoxHook = nullptr;
        RemoveIODServer("Default");
        delete PendingEvent;
        PendingEvent = nullptr;
        CurrentDataServerName = "Default";
        m_naming.stop();
    }

    // Runs the peer while the GUI thread serves the sent events; tries again
    // while the link has not bound its name yet. The peer's exit code.
    int runPeer(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = {"--naming", m_naming.address(), "--name", "DevodirEvents"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // The 60 s cover all tries together, not each one.
        const auto end = std::chrono::steady_clock::now() + 60s;
        int code = -1;
        do {
            corbatest::ChildProcess peer;
            peer.start(RIS_PEER, all, corbatest::orbEnvironment(m_folder.path()), m_folder.path() + "/peer.err",
                       false);
            // The wait only polls, because the events are served on this same thread: a blocking
            // wait would leave them lying until the peer had ended.
            while (!peer.wait(0ms, code)) {
                if (std::chrono::steady_clock::now() > end) {
                    ADD_FAILURE() << "the RIS peer did not end within 60 s";
                    peer.kill();
                    return -1;
                }
                QCoreApplication::processEvents();
                ServeSentMessages();
            }
        } while (code == 2 && std::chrono::steady_clock::now() < end);
        // Events may still be queued when the peer has ended; these rounds let them reach
        // `handled` before the test reads it.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return code;
    }

    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::string> handled;
    LinkData m_data;

private:
    devodirtest::TempFolder m_folder{"devodir-rislink"};
    std::vector<std::unique_ptr<devodirtest::ScopedEnv>> m_orb;
    corbatest::NamingServicePeer m_naming;
    void* m_library = nullptr;
    LinkControl m_control;
    QVIODServer m_server;

protected:
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder.path() + "/" + name;
        devodirtest::writeFile(path, bytes);
        return path;
    }
};

TEST_F(RisLinkIntake, AStudyCallReachesTheCallHandlingOnce)
{
    // A name other than the registered server's, so that finding "Default" afterwards shows a
    // change made by the call and not the value from before.
    CurrentDataServerName = "Portal";
    ASSERT_EQ(runPeer({"--call", "ai_id=A1"}), 0);
    EXPECT_THAT(handled, ElementsAre("BringToFront", "call (ai_id, A1)"));
    EXPECT_EQ(CurrentDataServerName, "Default");
    EXPECT_EQ(PendingEvent, nullptr);
}

TEST_F(RisLinkIntake, AStatusEventOfTwoStudiesArrivesInOrderWithItsWindows1252User)
{
    // The type has to agree with the --key given to the peer below.
    BQVStatusEvent event(QVEventType(36), 1, "Status");
    for (const char* uid : {"1.2.840.1", "1.2.840.2"}) {
        QVSeriesStatusInfo series;
        series.addStatusInfo(QVStatusInfo(1, 2, "Müller"));
        QVStudyStatusInfo study;
        study.setStudyInstanceUID(uid);
        study.addSeriesStatus(series);
        event.addStudyStatus(study);
    }
    std::ostringstream text;
    event.writeToStream(text);
    // "Müller" takes seven bytes in UTF-8 and six in Windows-1252. Finding the six in the text to
    // be sent makes sure that the UTF-8 name expected at the end is the result of a conversion on
    // receipt.
    ASSERT_NE(text.str().find(Utf8ToCp1252("Müller")), std::string::npos);
    ASSERT_EQ(runPeer({"--key", "36", "--text-file", file("status.txt", text.str())}), 0);
    EXPECT_THAT(handled, ElementsAre("BringToFront", "status 1.2.840.1 Müller", "status 1.2.840.2 Müller"));
}

TEST_F(RisLinkIntake, AnEventOfAnotherClassIsToldAndReleased)
{
    ASSERT_EQ(runPeer({"--key", "2", "--text", "1 0 "}), 0);
    EXPECT_THAT(handled, ElementsAre("BringToFront", "box [] Received new event, but I don't know it!!"));
    EXPECT_EQ(PendingEvent, nullptr);
}

TEST_F(RisLinkIntake, WithTheDataConnectionDownTheProgramComesToTheFrontAndNothingIsReceived)
{
    // Switched off after StartCorba(), so the state has to be asked when the event comes. The peer
    // still ends with 0: it does not learn that its event was not fetched.
    m_data.connected = false;
    ASSERT_EQ(runPeer({"--call", "ai_id=A1"}), 0);
    EXPECT_THAT(handled, ElementsAre("BringToFront"));
    EXPECT_EQ(PendingEvent, nullptr);
}

} // namespace
