// Which instance owns the RIS link and the HTTP server: the test process's
// controller form, and another instance's controller window registered by the
// test in this process, in front of it or behind it. The link library's
// entries and the HTTP server are recorded.

#include "LinkOwnershipTestSupport.h"

#include "CallInBridge.h"
#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "FrontInstance.h"
#include "HubMessages.h"
#include "OutputDebugString.h"
#include "ProcessEntry.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "VclException.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <QObject>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

namespace {

// What the link library's entries were asked, from any thread.
struct EntryRecord {
    std::mutex lock;
    std::vector<std::string> calls;
    std::string shutdownThrows;
    bool initThrowsClassLibrary = false;
    // What initCorba answers.
    int32_t initResult = 0;
    // The first initCorba waits until released.
    bool holdFirstInit = false;
    bool firstInitEntered = false;
    bool firstInitReleased = false;
    std::condition_variable changed;

    void add(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(call);
        changed.notify_all();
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
        // A test that fails before it lets the first start go still ends.
        if (!Entries->changed.wait_for(hold, devodirtest::WaitBound, [] { return Entries->firstInitReleased; }))
            ADD_FAILURE() << "the first connect thread was held and never let go";
    }
    if (Entries->initThrowsClassLibrary)
        throw Exception("library down");
    return Entries->initResult;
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

// While it lives, the system refuses new threads of this process: their
// default stack is larger than any address space.
class ThreadsRefused
{
public:
    ThreadsRefused()
    {
        pthread_getattr_default_np(&m_previous);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t{1} << 60);
        m_set = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~ThreadsRefused()
    {
        pthread_setattr_default_np(&m_previous);
        pthread_attr_destroy(&m_previous);
    }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;
    bool set() const { return m_set; }

private:
    pthread_attr_t m_previous;
    bool m_set = false;
};

class LinkOwnership : public ::testing::Test
{
protected:
    LinkOwnership()
        : m_port(KVHttpPort), m_corba(ReconnectCorbaOnFocus), m_corbaCount(ReconnectCorbaOnFocusCount),
          m_http(ReconnectHTTPOnFocus), m_httpCount(ReconnectHTTPOnFocusCount)
    {
        linktest::application();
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
        viewer.reset();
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

    // A window of this instance shown, as the viewers are; minimising it
    // minimises the instance.
    void showViewer()
    {
        viewer = std::make_unique<QWidget>();
        viewerWindow = RegisterWindow(viewer.get(), "TFORM_MAIN", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        ASSERT_NE(viewerWindow, nullptr);
        viewer->show();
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
    std::unique_ptr<QWidget> viewer;
    HWND viewerWindow = nullptr;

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
    // This instance, in front, is minimised: the hub hears SIZE_MINIMIZED.
    bool minimised = false;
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
        {"front instance minimised", true, false, 8844, false, true, true, false, false,
         {"other:WM_KV_INSTANCE_FRONT", "StopHttpServer"}, true},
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
        if (c.minimised) {
            showViewer();
            form->CheckLinkOwnership();
            ASSERT_TRUE(FrontInstance) << "in front before it is minimised";
            {
                // The first check's connect thread has called in.
                std::unique_lock<std::mutex> hold(entries.lock);
                ASSERT_TRUE(entries.changed.wait_for(hold, devodirtest::WaitBound, [this] {
                    return std::find(entries.calls.begin(), entries.calls.end(), Init) != entries.calls.end();
                })) << "the first check's connect thread did not call " << Init;
                entries.calls.clear();
            }
            viewer->showMinimized();
            ASSERT_TRUE(IsIconic(form->Handle()));
            form->WndProc(WM_SIZE, SIZE_MINIMIZED, 0);
            EXPECT_EQ(FindRunningMainWindow(), other) << "the other instance is in front now";
        } else if (c.afterClosing) {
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
        viewer.reset();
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

// A name another user's viewer holds is told once in the connection status
// (the library's log line says whose it is); a link that binds tells nothing.
TEST_F(LinkOwnership, ANameHeldByAnotherUsersViewerIsToldInTheConnectionStatus)
{
    for (const auto& [result, toldLines] : {std::pair<int32_t, size_t>{0, 0}, {CorbaInitNameHeld, 1}}) {
        SCOPED_TRACE(result);
        // A copy the wait's lambda can capture (a structured binding cannot
        // be captured before C++20's rule reached every compiler we build with).
        const size_t told = toldLines;
        std::vector<std::string> lines;
        entries.calls.clear();
        entries.initResult = result;
        makeForm();
        form->Calls.ConnectionStatusExists = [] { return true; };
        form->Calls.AddConnectionStatusLine = [&lines](const TQVString& line) { lines.push_back(line); };
        form->StartCorba();
        // The connect thread's line is served while the GUI thread waits;
        // the form joins the thread.
        ASSERT_TRUE(devodirtest::WaitUntil([&] {
            ServeSentMessages();
            return lines.size() >= told;
        }));
        EXPECT_THAT(callsAfterThreads(), ElementsAre("shutdownCorba", Init));
        ASSERT_EQ(lines.size(), told);
        for (const std::string& line : lines)
            EXPECT_NE(line.find("RIS link: its name is held by the viewer of another user or program; not taken over"),
                      std::string::npos)
                << line;
    }
}

TEST_F(LinkOwnership, AConnectThreadTheSystemRefusesIsLoggedAndTheCheckGoesOn)
{
    devodirtest::LogCapture log;
    ReconnectCorbaOnFocus = true;
    makeForm();
    {
        ThreadsRefused refused;
        ASSERT_TRUE(refused.set());
        form->CheckLinkOwnership();
    }
    EXPECT_TRUE(FrontInstance);
    EXPECT_EQ(log.count("Connect Corba exception: TThread: the system refuses a new thread"), 1) << log.text();
    // The server was started, the link shut down, no connect thread ran.
    EXPECT_THAT(callsAfterThreads(), ElementsAre("StartHttpServer(8844)", "shutdownCorba"));
    // The next start, with threads to be had, connects.
    entries.calls.clear();
    makeForm();
    form->StartCorba();
    EXPECT_THAT(callsAfterThreads(), ElementsAre("shutdownCorba", Init));
}

TEST_F(LinkOwnership, AConnectThreadStillRunningIsAskedToStopAndJoinedAtTheNextStart)
{
    entries.holdFirstInit = true;
    makeForm();
    form->StartCorba();
    {
        std::unique_lock<std::mutex> hold(entries.lock);
        ASSERT_TRUE(entries.changed.wait_for(hold, devodirtest::WaitBound,
                                             [this] { return entries.firstInitEntered; }))
            << "the first connect thread did not call initCorba";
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
