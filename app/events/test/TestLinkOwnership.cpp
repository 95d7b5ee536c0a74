// Which instance owns the RIS link and the HTTP server: the test process's
// controller form, and another instance's controller window registered by the
// test in this process, in front of it or behind it. The link library's
// entries and the HTTP server are recorded.

#include "CallInBridge.h"
#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "FrontInstance.h"
#include "HubMessages.h"
#include "OutputDebugString.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "VclException.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

namespace {

// Instances count one another through the runtime folder: one of this
// program's own keeps the test programs running beside it out of the count.
const bool LinkTestsHaveTheirOwnRuntimeFolder = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "devodir-link-runtime-XXXXXX").string();
    if (::mkdtemp(folder.data()) != nullptr)
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return true;
}();

TApplication& ownershipApplication()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_events_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

// What the link library's entries were asked, from any thread.
struct EntryRecord {
    std::mutex lock;
    std::vector<std::string> calls;
    std::string shutdownThrows;
    bool initThrowsClassLibrary = false;
    // The first initCorba waits until released.
    bool holdFirstInit = false;
    bool firstInitEntered = false;
    bool firstInitReleased = false;
    std::condition_variable changed;

    void add(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(call);
    }
};
EntryRecord* Entries = nullptr;

int32_t recordedInitCorba(const char* name, TCorbaEventCallback callback, TCorbaEventCallback callback2)
{
    Entries->add(std::string("initCorba(") + name + (callback == CallInBridge ? ",bridge" : ",other")
                 + (callback2 == CallInBridge ? ",bridge)" : ",other)"));
    std::unique_lock<std::mutex> hold(Entries->lock);
    if (Entries->holdFirstInit && !Entries->firstInitEntered) {
        Entries->firstInitEntered = true;
        Entries->changed.notify_all();
        Entries->changed.wait(hold, [] { return Entries->firstInitReleased; });
    }
    if (Entries->initThrowsClassLibrary)
        throw Exception("library down");
    return 0;
}

int32_t recordedShutdownCorba()
{
    Entries->add("shutdownCorba");
    std::string text;
    {
        std::lock_guard<std::mutex> hold(Entries->lock);
        text = Entries->shutdownThrows;
    }
    if (!text.empty())
        throw std::runtime_error(text);
    return 0;
}

class LinkOwnership : public ::testing::Test
{
protected:
    LinkOwnership()
        : m_port(KVHttpPort), m_corba(ReconnectCorbaOnFocus), m_corbaCount(ReconnectCorbaOnFocusCount),
          m_http(ReconnectHTTPOnFocus), m_httpCount(ReconnectHTTPOnFocusCount)
    {
        ownershipApplication();
        Entries = &entries;
        FrontInstance = false;
        KVHttpPort = 8844;
        ReconnectCorbaOnFocus = false;
        ReconnectCorbaOnFocusCount = true;
        ReconnectHTTPOnFocus = true;
        ReconnectHTTPOnFocusCount = true;
    }
    ~LinkOwnership() override
    {
        form.reset();
        if (other != nullptr)
            DestroyWindow(other);
        Entries = nullptr;
        FrontInstance = false;
        KVHttpPort = m_port;
        ReconnectCorbaOnFocus = m_corba;
        ReconnectCorbaOnFocusCount = m_corbaCount;
        ReconnectHTTPOnFocus = m_http;
        ReconnectHTTPOnFocusCount = m_httpCount;
    }

    // Another instance's controller window; windows registered later stand
    // in front.
    void addOtherInstance()
    {
        other = RegisterWindow(&m_otherReceiver, ControllerWindowClass, [this](UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_KV_INSTANCE_FRONT)
                entries.add("other:WM_KV_INSTANCE_FRONT");
            return 0;
        });
        ASSERT_NE(other, nullptr);
    }

    void makeForm(bool withInitCorba = true)
    {
        form = std::make_unique<TNEWDATAFORM>();
        form->StartHttpServer = [this](int32_t port) {
            entries.add("StartHttpServer(" + std::to_string(port) + ")");
            return true;
        };
        form->StopHttpServer = [this] { entries.add("StopHttpServer"); };
        form->ImagingEntries.initCorba = withInitCorba ? recordedInitCorba : nullptr;
        form->ImagingEntries.shutdownCorba = recordedShutdownCorba;
    }

    // The calls once every connect thread has ended (the form joins them).
    std::vector<std::string> callsAfterThreads()
    {
        form.reset();
        std::lock_guard<std::mutex> hold(entries.lock);
        return entries.calls;
    }

    EntryRecord entries;
    std::unique_ptr<TNEWDATAFORM> form;
    HWND other = nullptr;

private:
    QObject m_otherReceiver;
    int32_t m_port;
    bool m_corba;
    bool m_corbaCount;
    bool m_http;
    bool m_httpCount;
};

struct OwnershipCase {
    const char* name;
    // Another instance runs, behind this one or in front of it.
    bool otherBehind;
    bool otherInFront;
    int32_t httpPort;
    bool reconnectCorba;
    bool reconnectHttp;
    bool withInitCorba;
    // The check runs as the instance check after another instance closed.
    bool afterClosing;
    bool front;
    std::vector<std::string> calls;
};

const std::string Init = "initCorba(CORBA,bridge,bridge)";

TEST_F(LinkOwnership, TheInstanceInFrontTakesTheServerAndTheLinkAsTheSettingsSay)
{
    const std::vector<OwnershipCase> cases = {
        {"one instance, defaults", false, false, 8844, false, true, true, false, true, {"StartHttpServer(8844)"}},
        {"second instance activated",
         true,
         false,
         8844,
         false,
         true,
         true,
         false,
         true,
         {"other:WM_KV_INSTANCE_FRONT", "StartHttpServer(8844)", "shutdownCorba", Init}},
        {"instance behind another", false, true, 8844, false, true, true, false, false, {"StopHttpServer"}},
        {"no HTTP port", true, false, 0, false, true, true, false, true,
         {"other:WM_KV_INSTANCE_FRONT", "shutdownCorba", Init}},
        {"link always restarted", false, false, 8844, true, true, true, false, true,
         {"StartHttpServer(8844)", "shutdownCorba", Init}},
        {"no link library", true, false, 8844, false, true, false, false, true,
         {"other:WM_KV_INSTANCE_FRONT", "StartHttpServer(8844)"}},
        {"HTTP only by count, one instance", false, false, 8844, false, false, true, false, true, {}},
        {"another instance closed", false, false, 8844, false, false, true, true, true,
         {"StartHttpServer(8844)", "shutdownCorba", Init}},
    };
    for (const OwnershipCase& c : cases) {
        SCOPED_TRACE(c.name);
        entries.calls.clear();
        FrontInstance = !c.front;
        KVHttpPort = c.httpPort;
        ReconnectCorbaOnFocus = c.reconnectCorba;
        ReconnectHTTPOnFocus = c.reconnectHttp;
        if (c.otherBehind)
            addOtherInstance();
        makeForm(c.withInitCorba);
        if (c.otherInFront)
            addOtherInstance();
        if (c.afterClosing) {
            form->WndProc(WM_KV_INSTANCE_CLOSING, 0, 0);
            EXPECT_TRUE(form->DevodirInstanceCheck->Enabled());
            EXPECT_EQ(form->DevodirInstanceCheck->Interval(), 2000u);
            form->DevodirInstanceCheckTimer();
            EXPECT_FALSE(form->DevodirInstanceCheck->Enabled());
        } else {
            form->CheckLinkOwnership();
        }
        EXPECT_EQ(FrontInstance, c.front);
        EXPECT_THAT(callsAfterThreads(), ElementsAreArray(c.calls));
        if (other != nullptr) {
            DestroyWindow(other);
            other = nullptr;
        }
    }
}

TEST_F(LinkOwnership, FailuresOfTheLinkLibraryAreLoggedAndTheStartGoesOn)
{
    devodirtest::LogCapture log;
    std::vector<std::string> debugTexts;
    std::mutex debugLock;
    const DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) {
        std::lock_guard<std::mutex> hold(debugLock);
        debugTexts.push_back(text);
    });
    entries.shutdownThrows = "link busy";
    entries.initThrowsClassLibrary = true;
    makeForm();
    form->StartCorba();
    EXPECT_THAT(callsAfterThreads(), ElementsAre("shutdownCorba", Init));
    SetDebugOutputSink(previous);
    EXPECT_EQ(log.count("Shutdown Corba exception: link busy"), 1);
    EXPECT_THAT(debugTexts, ElementsAre("Corba Exception"));
}

TEST_F(LinkOwnership, AConnectThreadStillRunningIsAskedToStopAndJoinedAtTheNextStart)
{
    entries.holdFirstInit = true;
    makeForm();
    form->StartCorba();
    {
        std::unique_lock<std::mutex> hold(entries.lock);
        entries.changed.wait(hold, [this] { return entries.firstInitEntered; });
    }
    // The first thread still runs: the second start keeps it.
    form->StartCorba();
    {
        std::lock_guard<std::mutex> hold(entries.lock);
        entries.firstInitReleased = true;
        entries.changed.notify_all();
    }
    // The third joins it and frees it.
    form->StartCorba();
    // The second thread's call may come before or after the third start's.
    EXPECT_THAT(callsAfterThreads(),
                UnorderedElementsAre("shutdownCorba", Init, "shutdownCorba", Init, "shutdownCorba", Init));
}

} // namespace
