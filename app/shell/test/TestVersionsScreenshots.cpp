// The versions window with three releases (the two newer ones italic) and the
// update progress window at a third of a release, on a real X server (Xvfb,
// one 1280 x 1024 screen). Saved as screenshots/versions.png and
// screenshots/update-progress.png in the build folder for review.

#include "DevodirTestSupport.h"
#include "TestShellSupport.h"

#include "QVXMLDataset.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TElTree.h"
#include "TVersions.h"
#include "TzGauge.h"
#include "UpdateForm.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Runs the test program a second time under a virtual X server, because the windows must be drawn
// by a real platform plugin before their pixels can be checked. The parent case builds the child's
// environment, starts it and waits. The child shows two windows one after the other, saves a
// screenshot of each and writes its verdicts as text to a file the parent named in an environment
// variable. The parent then compares that text, so the two processes share nothing but this file,
// the log and the pictures.
extern char** environ;

using namespace shelltest;

namespace
{

std::string VersionsScreenshotFolder()
{
    // Two steps up drop the program's name and then its folder: /b/app/prog gives /b/screenshots.
    return (std::filesystem::path(DEVODIR_PROGRAM).parent_path().parent_path() / "screenshots").string();
}

// Whether the shot shows more than one colour inside the rectangle.
bool DrawnInside(const QImage& shot, const QRect& place)
{
    // Clipping keeps the pixel reads below within the picture; a rectangle wholly off the screen
    // counts as not drawn.
    const QRect area = place.intersected(shot.rect());
    if (area.isEmpty())
        return false;
    const QRgb first = shot.pixel(area.topLeft());
    // Looks at every third pixel in both directions, which is enough to tell a window with content
    // from a plain area.
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            if (shot.pixel(x, y) != first)
                return true;
    return false;
}

// Runs in the child only, on the X server the parent started.
TEST(VersionsXvfbChild, DISABLED_ShowsBothWindows)
{
    const char* out = std::getenv("DEVODIR_VERSIONS_OUT");
    ASSERT_NE(out, nullptr) << "runs as the child of VersionsScreenshots.WindowsOnAnXServer";
    shelltest::application();
    // These globals and the skin folder are set before the first window is constructed, so both
    // windows find them in place.
    GlobalFontName = "Arial";
    DefaultFontSize = 14;
    CaptionFontSizeDiff = 1;
    TreeSmallFontSizeDiff = -2;
    SetSkinFolder((std::filesystem::path(DEVODIR_PROGRAM).parent_path() / "skin").string() + "/");
    std::filesystem::create_directories(VersionsScreenshotFolder());
    std::ostringstream seen;

    TVersions versions(nullptr);
    // The rows go in out of date order: 01.02.2020 is the later day but sorts before 31.01.2020 as
    // plain text.
    versions.AddVersionRow("10.05.2019 09:00:00", "5.8.0", "Druck auf DICOM-Filmen",
                           "rel\\2019\\KV_Version.xml", false, std::make_unique<QVXMLDataset>());
    versions.AddVersionRow("01.02.2020 10:00:00", "5.9.1", "MPR und Hanging Protokolle",
                           "rel\\2020b\\KV_Version.xml", true, std::make_unique<QVXMLDataset>());
    versions.AddVersionRow("31.01.2020 23:59:59", "5.9.0", "Schnellere Serienliste",
                           "rel\\2020a\\KV_Version.xml", true, std::make_unique<QVXMLDataset>());
    versions.move(40, 40);
    versions.Show();
    QImage shot = devodirtest::GrabScreenOnceShown();
    shot.save(QString::fromStdString(VersionsScreenshotFolder() + "/versions.png"), "PNG");
    seen << "versions " << (DrawnInside(shot, versions.geometry()) ? "drawn" : "not drawn") << "\n";
    // Closed before the second shot, so that it can't cover the progress window.
    versions.Close();

    TUpdateForm_ progress;
    progress.gau_Update->SetRange(0, 300);
    progress.gau_Update->SetPosition(100);
    progress.gau_Update->SetCaption("33%%");
    SetUpdateLabel(progress.Label3, "rel\\2020b\\bin\\b.dll");
    SetUpdateLabel(progress.Label5, "/tmp/Devodir/Update/bin/b.dll");
    progress.move(300, 300);
    progress.Show();
    shot = devodirtest::GrabScreenOnceShown();
    shot.save(QString::fromStdString(VersionsScreenshotFolder() + "/update-progress.png"), "PNG");
    // In screen coordinates, as the shot is of the whole screen. With left 100 and width 304 the
    // inner bar is 300 wide from 102, its filled third ends near 202, and barInside lands in the
    // middle of that at 152.
    const QRect gauge(progress.gau_Update->mapToGlobal(QPoint(0, 0)), progress.gau_Update->size());
    // A third of the bar white, the end of it not.
    const QPoint barInside(gauge.left() + 2 + (gauge.width() - 4) / 6, gauge.top() + 3);
    const QPoint barEnd(gauge.right() - 5, gauge.top() + 3);
    seen << "progress bar "
         << (shot.pixel(barInside) == qRgb(255, 255, 255) && shot.pixel(barEnd) != qRgb(255, 255, 255)
                 ? "at a third"
                 : "elsewhere")
         << "\n";
    // Written last, so the text exists only once both windows have been shot.
    writeFile(out, seen.str());
}

std::vector<std::string> VersionsShotEnvironment(const std::string& out)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // The match is anchored at position 0 and includes the equals sign, so only these two
        // variables are dropped. An inherited DISPLAY or platform would otherwise compete with the
        // one xvfb-run sets and the xcb entry added below.
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("DEVODIR_VERSIONS_OUT=" + out);
    return environment;
}

TEST(VersionsScreenshots, WindowsOnAnXServer)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    TempFolder work("devodir-versions-shot");
    const std::string log = work.file("xvfb.log");
    // The link is resolved here, in the parent, since /proc/self/exe means a different program in
    // each process. The -a option lets xvfb-run pick a free display number.
    const int status = devodirtest::SpawnAndWait(
        {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -br",
         std::filesystem::canonical("/proc/self/exe").string(),
         "--gtest_filter=VersionsXvfbChild.DISABLED_ShowsBothWindows", devodirtest::kRunChildCases},
        VersionsShotEnvironment(work.file("seen.txt")), log);
    ASSERT_EQ(status, 0) << readFile(log);
    EXPECT_EQ(readFile(work.file("seen.txt")), "versions drawn\nprogress bar at a third\n") << readFile(log);
    EXPECT_TRUE(std::filesystem::exists(VersionsScreenshotFolder() + "/versions.png"));
    EXPECT_TRUE(std::filesystem::exists(VersionsScreenshotFolder() + "/update-progress.png"));
}

} // namespace
