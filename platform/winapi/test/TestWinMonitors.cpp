// Monitors from Qt's screens. The screen layout is fixed when the Qt
// application is made, so each layout runs in a process of its own.

#include "WinMonitors.h"
#include "WinWindowTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace winapitest;

// Checks the monitor list against screen layouts given to Qt's offscreen platform. Each layout is
// written to a configuration file, a peer process is started with that file named in its
// environment, and the lines it prints are compared with the expected ones. A last test asks for
// monitors in this process and tries a handle that belongs to none of them.
struct Layout {
    // Becomes the end of the test's name, for which GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    // JSON objects separated by commas; the test adds the enclosing list.
    const char* screens;
    std::vector<std::string> expected;
};

class WinMonitorLayouts : public ::testing::TestWithParam<Layout>
{
};

TEST_P(WinMonitorLayouts, AreReportedInScreenOrderWithTheirRectangles)
{
    testApplication();
    RuntimeFolderScope runtimeFolder;
    TempFolder folder;
    const std::string config = folder.path() + "/screens.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // peer starts.
    std::ofstream(config) << "{\"screens\":[" << GetParam().screens << "]}";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt reads this variable when the application object is made, so it must be in the environment
    // the peer starts with.
    environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
    Peer peer({"monitors"}, environment);
    std::vector<std::string> lines;
    // An empty line ends the list.
    for (std::string line = peer.nextLine(); !line.empty(); line = peer.nextLine())
        lines.push_back(line);
    EXPECT_EQ(lines, GetParam().expected);
    EXPECT_EQ(peer.stop(), 0);
}

// Expected lines give the edges left, top, right and bottom, twice, then the primary flag. For the
// screen named Left, -1280 + 1280 gives the right edge 0 and -100 + 1024 gives the bottom edge
// 924.
INSTANTIATE_TEST_SUITE_P(
    Screens, WinMonitorLayouts,
    ::testing::Values(
        Layout{"TwoSideBySide",
               R"({"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96},)"
               R"({"name":"B","x":1920,"y":0,"width":1280,"height":1024,"logicalDpi":96})",
               {R"(monitor \\.\DISPLAY1 A 0 0 1920 1080 0 0 1920 1080 1)",
                R"(monitor \\.\DISPLAY2 B 1920 0 3200 1024 1920 0 3200 1024 0)"}},
        // The offscreen platform lists its screens from left to right and
        // makes the first the primary one; negative coordinates are kept.
        Layout{"AScreenLeftOfTheOrigin",
               R"({"name":"Main","x":0,"y":0,"width":1600,"height":1200,"logicalDpi":96},)"
               R"({"name":"Left","x":-1280,"y":-100,"width":1280,"height":1024,"logicalDpi":96})",
               {R"(monitor \\.\DISPLAY1 Left -1280 -100 0 924 -1280 -100 0 924 1)",
                R"(monitor \\.\DISPLAY2 Main 0 0 1600 1200 0 0 1600 1200 0)"}},
        Layout{"OneWideScreen",
               R"({"name":"Wide","x":0,"y":0,"width":3840,"height":1080,"logicalDpi":96})",
               {R"(monitor \\.\DISPLAY1 Wide 0 0 3840 1080 0 0 3840 1080 1)"}}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(WinMonitors, AHandleOfNoScreenIsRefused)
{
    testApplication();
    const std::vector<HMONITOR> monitors = EnumDisplayMonitors();
    ASSERT_FALSE(monitors.empty());
    MonitorInfo info;
    EXPECT_TRUE(GetMonitorInfoA(monitors.front(), info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // A made-up value that was not taken from the list; the call must return false for it.
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(intptr_t(0x10)), info));
}

} // namespace
