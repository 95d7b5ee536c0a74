// The corner window buttons of the real program in disc mode, and the hint
// window over a form with resize borders, on a real X server (Xvfb with one
// 1920 x 1080 screen). The screens are saved as screenshots/corner-buttons.png
// and screenshots/hint-grips.png in the build folder for review.

#include "DevodirTestSupport.h"
#include "TestShellSupport.h"

#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TDevodirHint.h"
#include "TForm.h"
#include "TImage.h"
#include "TVistaOptik.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace shelltest;

namespace {

constexpr int ButtonShotWidth = 1920;
constexpr int ButtonShotHeight = 1080;
// Left edges of the corner buttons 1, 2 and 3 on a 1920-pixel strip.
constexpr int CornerButtonX[] = {1866, 1829, 1792};

std::string ButtonScreenshotFolder()
{
    return (std::filesystem::path(DEVODIR_PROGRAM).parent_path().parent_path() / "screenshots").string();
}

bool IsBlack(const QImage& shot, int x, int y)
{
    return (shot.pixel(x, y) & 0xFFFFFFu) == 0u;
}

// Whether the top of the screen shows the corner strip: black backs, and
// the three button cells from 1792 to the right end of button 1.
bool ShowsTheCornerStrip(const QImage& shot)
{
    if (shot.width() != ButtonShotWidth || shot.height() != ButtonShotHeight)
        return false;
    for (int x = 1700; x < CornerButtonX[2]; ++x)
        for (int y = 0; y < 17; ++y)
            if (!IsBlack(shot, x, y))
                return false;
    // Every cell holds its own pixels: none of them is all black.
    for (const int left : CornerButtonX) {
        bool drawn = false;
        for (int x = left; x < left + 37 && !drawn; ++x)
            for (int y = 0; y < 17 && !drawn; ++y)
                drawn = !IsBlack(shot, x, y);
        if (!drawn)
            return false;
    }
    return true;
}

// This process's environment without the entries given anew.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& name : names)
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    return environment;
}

std::string ScreenArgument()
{
    return "-screen 0 " + std::to_string(ButtonShotWidth) + "x" + std::to_string(ButtonShotHeight) + "x24 -br";
}

// ---- the program's corner strip ----------------------------------------------

// Runs in the child only, on the X server the parent started: grabs the
// screen until the corner strip shows, and saves it.
TEST(CornerButtonsXvfbChild, DISABLED_WatchesTheStrip)
{
    const char* out = std::getenv("DEVODIR_CORNER_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of WindowButtonScreenshots.DiscModeCornerButtons";
    shelltest::application();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // A bound for a broken start only; the strip normally shows within seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    QImage last;
    bool seen = false;
    while (std::chrono::steady_clock::now() < giveUp && !seen) {
        last = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        seen = ShowsTheCornerStrip(last);
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::filesystem::create_directories(ButtonScreenshotFolder());
    last.save(QString::fromStdString(ButtonScreenshotFolder() + "/corner-buttons.png"), "PNG");
    writeFile(out, std::string("strip ") + (seen ? "seen" : "not seen") + "\n");
}

TEST(WindowButtonScreenshots, DiscModeCornerButtons)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = DEVODIR_PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(program)) << program;

    TempFolder config("devodir-corner-config");
    TempFolder work("devodir-corner-work");
    // A program folder of its own with "disc.txt": the program itself is a
    // copy (its folder is where its binary lies), the rest links to the build.
    const std::filesystem::path folder = work.file("program");
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
        const std::filesystem::path target = folder / entry.path().filename();
        if (entry.path().filename() == program.filename())
            std::filesystem::copy_file(entry.path(), target);
        else
            std::filesystem::create_symlink(entry.path(), target);
    }
    writeFile((folder / "disc.txt").string(), "");
    std::filesystem::copy_file(std::filesystem::path(DEVODIR_DATA_DIR) / "demo" / "zuvor.ini",
                               std::string(config.file("zuvor.ini")));
    const WatchedRun run = RunWatchedUnderXvfb((folder / program.filename()).string(),
                                               "CornerButtonsXvfbChild.DISABLED_WatchesTheStrip", config.path(), work.path(),
                                               ButtonShotWidth, ButtonShotHeight,
                                               {"DEVODIR_CORNER_OUT=" + work.file("seen.txt")});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(readFile(work.file("seen.txt")), "strip seen\n") << run.log;
    EXPECT_TRUE(std::filesystem::exists(ButtonScreenshotFolder() + "/corner-buttons.png"));
}

// ---- the hint window over a form with resize borders --------------------------

TEST(HintGripsXvfbChild, DISABLED_ShowsTheHintAndTheBorders)
{
    const char* out = std::getenv("DEVODIR_HINT_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of WindowButtonScreenshots.HintWindowAndResizeBorders";
    shelltest::application();
    GlobalFontName = "Arial";
    DefaultFontSize = 14;
    CaptionFontSizeDiff = 1;
    TreeSmallFontSizeDiff = -2;
    // The program's own skin pictures.
    SetSkinFolder((std::filesystem::path(DEVODIR_PROGRAM).parent_path() / "skin").string() + "/");
    std::ostringstream seen;

    TForm form;
    form.setWindowFlag(Qt::FramelessWindowHint);
    form.setGeometry(400, 300, 500, 360);
    form.SetCaption("Fensterrahmen");
    auto* skin = new TVistaOptik(&form, 600, false, false, false, false, false, 0, 0);
    skin->CreateResizeBorders();
    auto* control = new TImage(&form);
    control->setGeometry(60, 80, 64, 64);
    control->setToolTip("Zoom auf die Bildmitte");
    form.Show();

    Application->HintWindowClass = [] { return std::make_unique<TDevodirHint>(); };
    const QPoint pointer = form.mapToGlobal(QPoint(90, 110));
    EXPECT_TRUE(devodirtest::WaitUntilOnScreen());
    QHelpEvent ask(QEvent::ToolTip, QPoint(30, 30), pointer);
    QCoreApplication::sendEvent(control, &ask);
    // Not an assertion: what did show is written down for the parent.
    EXPECT_TRUE(devodirtest::WaitUntilOnScreen(
        [] { return Application->HintWindow() != nullptr && Application->HintWindow()->isVisible(); },
        "the hint window shown"));
    const QImage shot = devodirtest::GrabScreen();
    std::filesystem::create_directories(ButtonScreenshotFolder());
    shot.save(QString::fromStdString(ButtonScreenshotFolder() + "/hint-grips.png"), "PNG");

    THintWindow* hint = Application->HintWindow();
    seen << "hint " << (hint != nullptr && hint->isVisible() ? "shown" : "not shown") << "\n";
    if (hint != nullptr) {
        const QRect at = hint->geometry();
        seen << "hint below the pointer " << (at.top() > pointer.y() ? "yes" : "no") << "\n";
        seen << "white frame " << (shot.pixelColor(at.topLeft()) == QColor(Qt::white) &&
                                           shot.pixelColor(at.right() - 2, at.bottom() - 2) == QColor(Qt::white)
                                       ? "yes"
                                       : "no")
             << "\n";
        seen << "hint colour " << (shot.pixelColor(at.right() - 1, at.top() + 5) == ThemeColor ? "yes" : "no") << "\n";
        // One line of 16-point text: wider than a hundred pixels.
        seen << "hint width " << (at.width() > 100 && at.height() >= 20 ? "fits the text" : "too small") << "\n";
    }
    const QRect g = form.geometry();
    const bool borders = shot.pixelColor(g.left() + 1, g.top() + 200) == ThemeColor &&
                         shot.pixelColor(g.right() - 1, g.top() + 200) == ThemeColor &&
                         shot.pixelColor(g.left() + 250, g.bottom() - 1) == ThemeColor &&
                         shot.pixelColor(g.left() + 4, g.top() + 200) != ThemeColor;
    seen << "borders " << (borders ? "yes" : "no") << "\n";
    Application->HintWindowClass = nullptr;
    writeFile(out, seen.str());
}

TEST(WindowButtonScreenshots, HintWindowAndResizeBorders)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    TempFolder work("devodir-hint-shot");
    std::vector<std::string> environment = EnvironmentWithout({"QT_QPA_PLATFORM", "DISPLAY"});
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("DEVODIR_HINT_OUT=" + work.file("seen.txt"));
    const std::string log = work.file("xvfb.log");
    const int status = devodirtest::SpawnAndWait({"xvfb-run", "-a", "-s", ScreenArgument(),
                                                  std::filesystem::canonical("/proc/self/exe").string(),
                                                  "--gtest_filter=HintGripsXvfbChild.DISABLED_ShowsTheHintAndTheBorders",
                                                  devodirtest::kRunChildCases},
                                                 environment, log);
    ASSERT_EQ(status, 0) << readFile(log);
    EXPECT_EQ(readFile(work.file("seen.txt")), "hint shown\n"
                                               "hint below the pointer yes\n"
                                               "white frame yes\n"
                                               "hint colour yes\n"
                                               "hint width fits the text\n"
                                               "borders yes\n")
        << readFile(log);
    EXPECT_TRUE(std::filesystem::exists(ButtonScreenshotFolder() + "/hint-grips.png"));
}

} // namespace
