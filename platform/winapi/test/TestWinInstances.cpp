// Window walks across instances through the runtime folder: finding and
// counting other instances' windows, their order and minimised state, and
// the removal of what ended instances left behind.

#include "QVLastError.h"
#include "WinMessages.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace winapitest;

// Collects the handles in walk order. The callback returns true for non-matching windows too,
// since false would end the walk early.
std::vector<HWND> windowsOfClass(const char* className)
{
    std::vector<HWND> found;
    EnumWindows([&](HWND window) {
        if (GetWindowClassName(window) == className)
            found.push_back(window);
        return true;
    });
    return found;
}

// Follows the windows from the top one downwards, one step at a time, so the result shows the
// stacking order across instances, front first.
std::vector<TQVString> walkClasses()
{
    std::vector<TQVString> names;
    for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT))
        names.push_back(GetWindowClassName(window));
    return names;
}

// Asks about the directory entry itself without opening it, which works for sockets nobody listens
// on, and a link would not be followed.
bool exists(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

// Each test gets its own fixture and so its own runtime folder scope. Windows of this process are
// made by registerOwn, those of other instances by Peer processes started in the test.
class WinInstancesTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
    // Runs while the receivers and the runtime folder still exist. The list can hold handles that
    // a test has already destroyed, so DestroyWindow is also called for windows that are gone.
    void TearDown() override
    {
        for (HWND window : own)
            DestroyWindow(window);
    }

    HWND registerOwn(const TQVString& className, bool reachable)
    {
        // The receiver is owned by the fixture because it has to outlive this call. Holding it by
        // pointer keeps its address the same when the vector grows.
        receivers.push_back(std::make_unique<QObject>());
        WindowOptions options;
        options.reachableFromOtherInstances = reachable;
        HWND window = RegisterWindow(receivers.back().get(), className,
                                     [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, options);
        EXPECT_NE(window, nullptr);
        own.push_back(window);
        return window;
    }

    std::string file(const std::string& name) const { return runtimeFolder.path() + "/" + name; }

    // Declared first and therefore destroyed last, after the receivers.
    RuntimeFolderScope runtimeFolder;
    std::vector<std::unique_ptr<QObject>> receivers;
    std::vector<HWND> own;
};

TEST_F(WinInstancesTest, WindowsOfOtherInstancesAreFoundAndCountedByClass)
{
    HWND mine = registerOwn("TestController", true);
    Peer first({"serve", "TestController"});
    Peer second({"serve", "TestController"});
    Peer other({"serve", "TestOther"});
    // The peers run on their own, so the walk may start only after each has reported ready; the
    // reported process ids then tell the two equal class names apart.
    const qint64 firstPid = first.waitReady();
    const qint64 secondPid = second.waitReady();
    other.waitReady();

    const std::vector<HWND> controllers = windowsOfClass("TestController");
    ASSERT_EQ(controllers.size(), 3u); // the own window counts as well
    std::vector<qint64> pids;
    // Two of the three windows share their class with the own one, so only the process ids prove
    // that both peers were found and neither was listed twice.
    for (HWND window : controllers)
        pids.push_back(GetWindowProcessId(window));
    EXPECT_NE(std::find(pids.begin(), pids.end(), firstPid), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), secondPid), pids.end());
    EXPECT_NE(std::find(controllers.begin(), controllers.end(), mine), controllers.end());
    // Handles of other instances' windows stay the same from walk to walk.
    EXPECT_EQ(windowsOfClass("TestController"), controllers);
    EXPECT_EQ(windowsOfClass("TestOther").size(), 1u);

    // The closing notice: every other instance's controller gets it once.
    for (HWND window : controllers) {
        // The own window is left out, as the notice is meant for the others. WM_USER is 1024, so
        // 1024 + 3394 gives the 4418 that both peers print below.
        if (window != mine)
            SendMessageA(window, WM_USER + 3394, 0, 0);
    }
    EXPECT_EQ(first.nextLine(), "message 4418 0 0");
    EXPECT_EQ(second.nextLine(), "message 4418 0 0");
}

TEST_F(WinInstancesTest, InstancesComeInTheOrderTheyWereActivated)
{
    HWND mine = registerOwn("TestOwn", true);
    // Activated before the peers start, which gives the order a known beginning. Each peer then
    // comes in front when it starts, so the one started last leads the walk.
    ASSERT_TRUE(SetForegroundWindow(mine));
    Peer one({"serve", "TestPeerOne"});
    one.waitReady();
    Peer two({"serve", "TestPeerTwo"});
    two.waitReady();
    EXPECT_EQ(walkClasses(), (std::vector<TQVString>{"TestPeerTwo", "TestPeerOne", "TestOwn"}));

    EXPECT_EQ(SendMessageA(FindWindowA("TestPeerOne"), WM_USER + 4, 0, 0), 1); // it activates itself
    // Only the activated instance moves to the front; the others keep their order among
    // themselves.
    EXPECT_EQ(walkClasses(), (std::vector<TQVString>{"TestPeerOne", "TestPeerTwo", "TestOwn"}));

    ASSERT_TRUE(SetForegroundWindow(mine));
    EXPECT_EQ(walkClasses(), (std::vector<TQVString>{"TestOwn", "TestPeerOne", "TestPeerTwo"}));

    // This process's top-most windows come before every instance.
    HWND topmost = registerOwn("TestTopmost", false);
    // Without SWP_NOACTIVATE raising the window could also activate this instance and so change
    // the order under test.
    ASSERT_TRUE(SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(SendMessageA(FindWindowA("TestPeerTwo"), WM_USER + 4, 0, 0), 1);
    // The order was own, one, two; activating two makes it two, own, one. Only the top-most window
    // is drawn out to the front, while this process's normal window keeps its instance's place.
    EXPECT_EQ(walkClasses(), (std::vector<TQVString>{"TestTopmost", "TestPeerTwo", "TestOwn", "TestPeerOne"}));
}

TEST_F(WinInstancesTest, AnInstanceShowingOnlyMinimisedWindowsIsIconic)
{
    Peer minimised({"serve", "TestController"});
    const qint64 minimisedPid = minimised.waitReady();
    Peer normal({"serve", "TestController"});
    normal.waitReady();
    HWND minimisedWindow = nullptr;
    HWND normalWindow = nullptr;
    // The conditional picks the variable to assign to: the window with the minimised peer's
    // process id goes to one, the remaining window to the other.
    for (HWND window : windowsOfClass("TestController"))
        (GetWindowProcessId(window) == minimisedPid ? minimisedWindow : normalWindow) = window;
    ASSERT_NE(minimisedWindow, nullptr);
    ASSERT_NE(normalWindow, nullptr);
    EXPECT_FALSE(IsIconic(minimisedWindow));

    // The peer answers 1 to the request, but its new state may become visible here only later,
    // hence the polling instead of a direct check.
    EXPECT_EQ(SendMessageA(minimisedWindow, WM_USER + 5, 0, 0), 1);
    ASSERT_TRUE(pumpUntil([&] { return IsIconic(minimisedWindow); }));
    EXPECT_FALSE(IsIconic(normalWindow));
    EXPECT_FALSE(IsWindowVisible(minimisedWindow));

    // The way back is checked too: once the peer shows its window again, the iconic state must
    // clear.
    EXPECT_EQ(SendMessageA(minimisedWindow, WM_USER + 6, 0, 0), 1);
    ASSERT_TRUE(pumpUntil([&] { return !IsIconic(minimisedWindow); }));
}

TEST_F(WinInstancesTest, WhatAnEndedInstanceLeftIsIgnoredAndRemoved)
{
    Peer killed({"serve", "TestController"});
    const std::string pid = std::to_string(killed.waitReady());
    // Shows that the window could be found while the process lived, so the null result after the
    // kill is due to its end.
    ASSERT_NE(FindWindowA("TestController"), nullptr);
    killed.kill();
    const std::string socket = file("devodir-wnd-TestController." + pid);
    ASSERT_TRUE(exists(socket)); // SIGKILL leaves the socket behind
    ASSERT_TRUE(exists(file("devodir-instance-" + pid + ".lock")));

    // This lookup does the cleaning as well: it must come before the checks that socket, lock and
    // state files are gone.
    EXPECT_EQ(FindWindowA("TestController"), nullptr);
    EXPECT_FALSE(exists(socket));
    EXPECT_FALSE(exists(file("devodir-instance-" + pid + ".lock")));
    EXPECT_FALSE(exists(file("devodir-instance-" + pid + ".state")));
}

TEST_F(WinInstancesTest, ASendToAnInstanceThatEndedMeanwhileFailsAndCleansUp)
{
    Peer peer({"serve", "TestController"});
    const std::string pid = std::to_string(peer.waitReady());
    // The handle is fetched while the peer lives, so the send below starts from a handle that has
    // gone stale with no walk in between.
    HWND window = FindWindowA("TestController");
    ASSERT_NE(window, nullptr);
    peer.kill();
    // Cleared so that the error read below can only come from the send. Connecting to a socket
    // file without a listener gives ECONNREFUSED.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 1, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ECONNREFUSED));
    // The failed send alone has to invalidate the handle and remove the socket file; no window
    // walk runs before these checks.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(exists(file("devodir-wnd-TestController." + pid)));
}

TEST_F(WinInstancesTest, StrangeFilesInTheFolderAreNoWindows)
{
    // A socket name of a process that never made a lock: removed. Names that
    // are none of ours: left alone and not listed.
    std::ofstream(file("devodir-wnd-TestController.999999")) << "";
    // This name has no dot and process id after the class, and the next one ends in "12x", which
    // is not wholly a number. Neither can be tied to a process, so neither may be deleted.
    std::ofstream(file("devodir-wnd-NoProcessId")) << "";
    std::ofstream(file("devodir-wnd-TestController.12x")) << "";
    std::ofstream(file("somebody-else")) << "";
    EXPECT_EQ(FindWindowA("TestController"), nullptr);
    EXPECT_EQ(FindWindowA("NoProcessId"), nullptr);
    EXPECT_FALSE(exists(file("devodir-wnd-TestController.999999")));
    EXPECT_TRUE(exists(file("devodir-wnd-NoProcessId")));
    EXPECT_TRUE(exists(file("devodir-wnd-TestController.12x")));
    EXPECT_TRUE(exists(file("somebody-else")));
}

TEST_F(WinInstancesTest, TheOwnInstanceRecordLastsWhileAWindowIsReachable)
{
    const std::string pid = std::to_string(::getpid());
    HWND first = registerOwn("TestController", true);
    HWND second = registerOwn("TestSecond", true);
    EXPECT_TRUE(exists(file("devodir-wnd-TestController." + pid)));
    EXPECT_TRUE(exists(file("devodir-instance-" + pid + ".lock")));
    // Removes this window's socket only. The lock belongs to the whole instance and stays as long
    // as another reachable window exists, here the second; with that one gone, lock and state go
    // too.
    DestroyWindow(first);
    EXPECT_FALSE(exists(file("devodir-wnd-TestController." + pid)));
    EXPECT_TRUE(exists(file("devodir-instance-" + pid + ".lock")));
    DestroyWindow(second);
    EXPECT_FALSE(exists(file("devodir-instance-" + pid + ".lock")));
    EXPECT_FALSE(exists(file("devodir-instance-" + pid + ".state")));
}

} // namespace
