// The skinned start screen and monitor set-up dialog on a real X server
// (Xvfb with one 1920 x 1080 screen): the screen is grabbed and saved as
// screenshots/skin-*.png in the build folder for review.

#include "DevodirTestSupport.h"
#include "TestStartupSupport.h"

#include "LayoutMetrics.h"
#include "MonitorSetupForm.h"
#include "TVistaOptik.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs this test binary a second time under a virtual X server and compares what that child saw
// with a fixed text. The parent test hands the child a file path in DEVODIR_SKIN_SHOTS_OUT and a
// copy of its own environ. The child shows each form, grabs the screen, samples single pixels and
// writes one line per finding to that file. The wording and order of those lines are shared by
// both tests, so a change in one needs the same change in the other.
extern char** environ;

using namespace shelltest;
using namespace startuptest;

namespace {

constexpr int ShotWidth = 1920;
constexpr int ShotHeight = 1080;
// Matched exactly by DiffersFromBase: a pixel of this colour counts as bare form with nothing
// drawn on it.
const QColor SkinBase(28, 55, 55);

// Goes up two levels from the program: /b/bin/prog gives /b/screenshots.
std::string ScreenshotFolder()
{
    return (std::filesystem::path(DEVODIR_PROGRAM).parent_path().parent_path() / "screenshots").string();
}

// One pixel that is neither the base colour nor black is enough. Black is left out because the
// empty desktop is black, so a form that never appeared does not count as drawn. The area must lie
// inside the shot; QRect's bottom and right are inclusive, hence the <= in both loops.
bool DiffersFromBase(const QImage& shot, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixelColor(x, y) != SkinBase && shot.pixelColor(x, y) != QColor(Qt::black))
                return true;
    return false;
}

// Runs in the child only, on the X server the parent started.
TEST(SkinScreenshotChild, DISABLED_ShowsTheSkinnedForms)
{
    const char* out = std::getenv("DEVODIR_SKIN_SHOTS_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of SkinScreenshots.StartScreenAndMonitorDialogUnderXvfb";
    shelltest::application();
    std::ostringstream seen;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    seen << "screen " << screen->geometry().width() << "x" << screen->geometry().height() << "\n";

    StartupFixture fixture;
    // Written before makeScreen because the screen's constructor reads these settings; port 0
    // keeps it from starting an HTTP server.
    WriteMainSettings(fixture.environment.config(), {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0"});
    DefaultFontSize = 14;
    CaptionFontSizeDiff = 1;
    ComputeLayoutMetrics();

    // The start screen: caption on the sheet, glow and puzzle on the base.
    TStartScreen& start = fixture.makeScreen();
    // Only the screen: the start-up sequence does not run.
    start.StartTimer->OnTimer = nullptr;
    start.Show();
    QImage shot = devodirtest::GrabScreenOnceShown();
    std::filesystem::create_directories(ScreenshotFolder());
    shot.save(QString::fromStdString(ScreenshotFolder() + "/skin-start-screen.png"), "PNG");
    const QRect area = start.geometry();
    seen << "start screen skin " << (SkinOf(&start) != nullptr ? "yes" : "no") << "\n";
    seen << "start screen top differs " << (DiffersFromBase(shot, QRect(area.x() + 20, area.y() + 2, 200, 20)) ? "yes" : "no")
         << "\n";
    // Hidden before the second grab, where a form left behind the dialog could show at its corners
    // instead of the black desktop.
    start.Hide();

    // The monitor set-up dialog on two screens, so it waits for the user.
    TNXVMonitorForm dialog(nullptr, false);
    // Stands in for the one real screen with two side by side: 0 to 1920 and 1920 to 3840.
    dialog.ScreenWalk = [] {
        std::vector<MonitorRecord> screens(2);
        for (int i = 0; i < 2; ++i) {
            screens[i].Left = i * 1920;
            screens[i].Width = 1920;
            screens[i].Height = 1080;
            screens[i].Right = screens[i].Left + 1920;
            screens[i].Bottom = 1080;
        }
        return screens;
    };
    TNXVMonitorForm::RecordTable records{};
    int32_t count = -1;
    dialog.SetResultTarget(&records, 5, &count);
    // A fixed place, which the parent expects back as "dialog at 300,200".
    dialog.StoredPosition = QPoint(300, 200);
    dialog.Show();
    shot = devodirtest::GrabScreenOnceShown();
    shot.save(QString::fromStdString(ScreenshotFolder() + "/skin-monitor-setup.png"), "PNG");
    const QPoint at = dialog.pos();
    const int w = dialog.width();
    seen << "dialog at " << at.x() << "," << at.y() << "\n";
    seen << "caption differs " << (DiffersFromBase(shot, QRect(at.x() + 60, at.y() + 2, 200, 28)) ? "yes" : "no")
         << "\n";
    // The glyph 390, not the black placeholder with blue corners.
    const QColor glyphCentre = shot.pixelColor(at.x() + 15, at.y() + 13);
    const QColor glyphCorner = shot.pixelColor(at.x() + 5, at.y() + 3);
    seen << "glyph shown " << (glyphCentre != QColor(Qt::black) && glyphCorner != QColor(0, 0, 255) ? "yes" : "no")
         << "\n";
    // The 20-px top corners show the desktop (black), the body the dialog.
    const bool corners = shot.pixelColor(at.x() + 1, at.y() + 1) == QColor(Qt::black) &&
                         shot.pixelColor(at.x() + w - 2, at.y() + 1) == QColor(Qt::black) &&
                         shot.pixelColor(at.x() + 10, at.y() + 40) != QColor(Qt::black);
    // With the dialog at 300,200 the corner probes are 301,201 and the pixel one in from the right
    // edge, and the body probe is 310,240.
    seen << "corners show the desktop " << (corners ? "yes" : "no") << "\n";
    dialog.Hide();
    writeFile(out, seen.str());
}

TEST(SkinScreenshots, StartScreenAndMonitorDialogUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    TempFolder work;
    // Matches only at the start of an entry: "DISPLAY=:0" is dropped, "WAYLAND_DISPLAY=x" stays.
    // The inherited values must go, since xvfb-run supplies its own DISPLAY and the platform is
    // added again below as xcb.
    const auto replaced = [](const std::string& entry) {
        for (const char* name : {"QT_QPA_PLATFORM=", "DISPLAY="})
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (!replaced(*e))
            environment.push_back(*e);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("DEVODIR_SKIN_SHOTS_OUT=" + std::string(work.file("seen.txt")));

    const std::string log = work.file("xvfb.log");
    // The -a option picks a free server number, and -br makes the root window black, which the
    // child's pixel checks rely on. The link /proc/self/exe is resolved here because in another
    // process it would name that process's program.
    const int status = devodirtest::SpawnAndWait({"xvfb-run", "-a", "-s",
                              "-screen 0 " + std::to_string(ShotWidth) + "x" + std::to_string(ShotHeight) + "x24 -br",
                              std::filesystem::canonical("/proc/self/exe").string(),
                              "--gtest_filter=SkinScreenshotChild.DISABLED_ShowsTheSkinnedForms",
                              devodirtest::kRunChildCases},
                             environment, log);
    ASSERT_EQ(status, 0) << readFile(log);
    EXPECT_EQ(readFile(work.file("seen.txt")), "screen 1920x1080\n"
                                               "start screen skin yes\n"
                                               "start screen top differs yes\n"
                                               "dialog at 300,200\n"
                                               "caption differs yes\n"
                                               "glyph shown yes\n"
                                               "corners show the desktop yes\n")
        << readFile(log);
    EXPECT_TRUE(std::filesystem::exists(ScreenshotFolder() + "/skin-start-screen.png"));
    EXPECT_TRUE(std::filesystem::exists(ScreenshotFolder() + "/skin-monitor-setup.png"));
}

} // namespace
