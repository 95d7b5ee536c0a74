// The monitor windows on desktops of their own: two 1920 x 1080 screens of
// Qt's offscreen platform in a child process, and the real program on an X
// server (Xvfb), whose screen is grabbed.

#include "DevodirTestSupport.h"
#include "TestMonitorWindowsSupport.h"
#include "TestSettingsSupport.h"

#include "MonitorSetupForm.h"
#include "MonitorWindowsEdgeBar.h"
#include "ProgramContext.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace monitortest;

namespace {

std::string Rect(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << "," << r.width() << "," << r.height();
    return out.str();
}

// --- Two 1920 x 1080 screens of the offscreen platform ---------------------

// Runs in the child only: sets the monitors up on this desktop as the
// start-up does (the set-up dialog on the present screens, then the layout
// metrics of font size 14) and writes down what the windows became.
TEST(MonitorWindowsChild, DISABLED_BuildsOnTheDesktop)
{
    const char* out = std::getenv("DEVODIR_MONITOR_WINDOWS_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of MonitorWindowsScreens.TwoFullHdScreens";
    shelltest::application();
    MonitorSettingsScope scope;
    DefaultFontSize = 14;
    TreeBigFontSizeDiff = 0;
    TreeSmallFontSizeDiff = -2;
    SidePanelWidth = 0;
    HideTopMenu = true;
    SidePanelAutoHide = true;
    MoveableMonitors = false;
    DiscMode = false;
    VPstart = 3;

    std::ostringstream text;
    text << "screens " << QGuiApplication::screens().size() << "\n";

    // Two screens: the dialog waits for the user, who confirms the choice.
    TNXVMonitorForm dialog(nullptr, true);
    dialog.SetResultTarget(&MonitorTable, MaxMonitors, &MonitorCount);
    dialog.FirstShow();
    text << "waiting " << (MonitorCount == 0 ? "yes" : "no") << "\n";
    dialog.Confirm();
    for (int32_t i = 0; i < MonitorCount; ++i) {
        const MonitorRecord& r = *MonitorTable[static_cast<size_t>(i)];
        text << "monitor " << i << " " << r.Left << "," << r.Top << "," << r.Width << "," << r.Height << " menu "
             << r.Menu << "\n";
    }

    ComputeLayoutMetrics();
    text << "metrics " << NaviRowHeight << " " << MenuBandHeight << "\n";

    // The windows go into the program's table, which the lines below read.
    ProgramContext context(ViewportGrid);
    MonitorWindowBuilder builder(context);
    builder.CreateMonitorWindows();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    for (size_t i = 0; i < MonitorSlots; ++i) {
        TMonitorFormular* frame = MonitorFrames[i];
        if (frame == nullptr)
            continue;
        text << "frame " << i << " " << Rect(frame->geometry())
             << (frame->windowFlags().testFlag(Qt::FramelessWindowHint) ? " borderless" : " border")
             << (frame->isVisible() ? " shown" : " hidden") << "\n";
        for (QObject* child : frame->children())
            if (auto* bar = dynamic_cast<EdgeBar*>(child))
                text << "bar " << Rect(bar->geometry()) << " " << bar->palette().color(QPalette::Window).red() << "\n";
        text << "band " << Rect(MenuBands[i]->geometry()) << (MenuBands[i]->isVisible() ? " shown" : " hidden")
             << "\n";
        text << "panel " << (SidePanels[i]->isVisible() ? "shown" : "hidden") << "\n";
        for (TFORM_MAIN* viewer : ViewportGrid[i])
            text << viewer->Caption() << " " << viewer->BoundsLeft << "," << viewer->BoundsTop << ","
                 << viewer->BoundsWidth << "," << viewer->BoundsHeight << " #" << viewer->ViewerNumber << "\n";
    }
    writeFile(out, text.str());
}

std::string ExpectedFrame(int i, int left)
{
    std::ostringstream text;
    text << "frame " << i << " " << left << ",0,1920,1080 borderless shown\n"
         << "bar 0,0,1,1080 0\n"
         << "bar 0,0,1920,1 102\n"
         << "band 0,0,1920,96 hidden\n"
         << "panel hidden\n";
    for (int j = 0; j < 16; ++j)
        text << "Viewport " << j << " 0,97,960,491 #" << j + 1 << "\n";
    return text.str();
}

TEST(MonitorWindowsScreens, TwoFullHdScreens)
{
    SettingsTempFolder folder;
    writeFile(folder.file("screens.json"),
                   R"({"screens":[)"
                   R"({"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96},)"
                   R"({"name":"B","x":1920,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
    std::string output;
    // The side panels the frames get write their tools switch into the
    // configuration folder: the test's own, never the user's.
    const int status = RunTestsInChild("MonitorWindowsChild.DISABLED_BuildsOnTheDesktop",
                                       {"QT_QPA_PLATFORM=offscreen:configfile=" + folder.file("screens.json"),
                                        "DEVODIR_MONITOR_WINDOWS_OUT=" + folder.file("out.txt"),
                                        "KV_CFG_PATH=" + folder.path()},
                                       output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(readFile(folder.file("out.txt")), "screens 2\n"
                                                     "waiting yes\n"
                                                     "monitor 0 0,0,1920,1080 menu 1\n"
                                                     "monitor 1 1920,0,1920,1080 menu 2\n"
                                                     "metrics 67 97\n"
                                                         + ExpectedFrame(0, 0) + ExpectedFrame(1, 1920));
}

// --- The real program under Xvfb -------------------------------------------

constexpr int XvfbWidth = 1280;
constexpr int XvfbHeight = 1024;

// Whether the picture shows a monitor frame over the whole screen: the grey
// top edge bar across the first row, black below it (the left edge bar, the
// corners and the empty viewer area).
bool ShowsTheFrame(const QImage& screen)
{
    if (screen.width() != XvfbWidth || screen.height() != XvfbHeight)
        return false;
    // The top edge bar over the whole width.
    const QRgb grey = qRgb(102, 102, 102);
    for (int x = 0; x < XvfbWidth; ++x)
        if (screen.pixel(x, 0) != grey)
            return false;
    // The viewers of the start layout: the selected one (top left) in its
    // highlight frame, the others empty and black.
    bool highlight = false;
    for (int x = 0; x < XvfbWidth / 2 && !highlight; ++x)
        highlight = screen.pixel(x, XvfbHeight / 4) == qRgb(255, 255, 0);
    return highlight && screen.pixel(XvfbWidth * 3 / 4, XvfbHeight * 3 / 4) == qRgb(0, 0, 0);
}

bool AllBlack(const QImage& screen)
{
    for (int y = 0; y < screen.height(); y += 4) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); x += 4)
            if ((line[x] & 0xFFFFFF) != 0)
                return false;
    }
    return true;
}

// Runs in the child only, on the X server the parent started: grabs the
// whole screen until the program's monitor frame shows, and writes down
// what it saw before.
TEST(MonitorWindowsXvfbChild, DISABLED_WatchesTheScreen)
{
    const char* out = std::getenv("DEVODIR_XVFB_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of MonitorWindowsScreens.TheProgramShowsItsFrameUnderXvfb";
    shelltest::application();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);

    bool sawSomethingBefore = false;
    bool sawFrame = false;
    // A bound for a broken start only; the frame normally shows within seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    QImage last;
    while (std::chrono::steady_clock::now() < giveUp) {
        last = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (ShowsTheFrame(last)) {
            sawFrame = true;
            break;
        }
        if (!last.isNull() && !AllBlack(last))
            sawSomethingBefore = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!sawFrame && !last.isNull())
        last.save(QString::fromStdString(std::string(out) + ".png"), "PNG");
    writeFile(out, std::string("start screen ") + (sawSomethingBefore ? "seen" : "not seen") + "\nframe "
                            + (sawFrame ? "seen" : "not seen") + "\n");
}

TEST(MonitorWindowsScreens, TheProgramShowsItsFrameUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = DEVODIR_PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(program)) << program;

    SettingsTempFolder config;
    SettingsTempFolder work;
    // The demo configuration: no database; the set-up dialog confirms the one
    // screen of the X server by itself.
    std::filesystem::copy_file(std::filesystem::path(DEVODIR_DATA_DIR) / "demo" / "zuvor.ini",
                               std::string(config.file("zuvor.ini")));
    const shelltest::WatchedRun run = shelltest::RunWatchedUnderXvfb(
        program.string(), "MonitorWindowsXvfbChild.DISABLED_WatchesTheScreen", config.path(), work.path(), XvfbWidth,
        XvfbHeight, {"DEVODIR_XVFB_OUT=" + work.file("seen.txt")});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(readFile(work.file("seen.txt")), "start screen seen\nframe seen\n") << run.log;
}

} // namespace
