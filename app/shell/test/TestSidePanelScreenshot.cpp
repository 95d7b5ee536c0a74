// The side panel of disc mode on a real X server (Xvfb with one 1920 x 1080
// screen): the real program starts from a program folder with "disc.txt", the
// screen is grabbed and saved as screenshots/side-panel.png in the build
// folder for review, and the layout popup with two monitor pages is grabbed
// as screenshots/layout-popup.png.

#include "DevodirTestSupport.h"
#include "TestSettingsSupport.h"
#include "TestShellSupport.h"
#include "WindowsOnScreen.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TElGraphicButton.h"
#include "TElPageControl.h"
#include "TNEWPANELFORM.h"
#include "TPanel.h"
#include "TVPControls.h"
#include "TVPSelFrm.h"
#include "TVistaOptik.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PanelShotWidth = 1920;
constexpr int PanelShotHeight = 1080;

std::string PanelScreenshotFolder()
{
    return (std::filesystem::path(DEVODIR_PROGRAM).parent_path().parent_path() / "screenshots").string();
}

// The tools button at the foot of a panel at the left edge, in the theme
// colour, and black viewer area right of the panel.
bool ShowsTheToolsButton(const QImage& shot)
{
    const int y = PanelShotHeight - 15;
    return shot.pixelColor(4, y) == ThemeColor && shot.pixelColor(297, y) == ThemeColor &&
           shot.pixelColor(0, y) != ThemeColor && shot.pixelColor(301, y) != ThemeColor;
}

// Runs in the child only, on the X server the parent started: waits for the
// program's side panel, then compares the screen with a panel of the same
// place built here.
TEST(SidePanelXvfbChild, DISABLED_WatchesThePanel)
{
    const char* out = std::getenv("DEVODIR_SIDE_PANEL_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of SidePanelScreens.DiscModePanelUnderXvfb";
    shelltest::application();
    std::ostringstream seen;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    seen << "screen " << screen->geometry().width() << "x" << screen->geometry().height() << "\n";

    // A panel of the same place and settings, laid out but kept off the
    // screen (the program's panel stays in view): where its tabs and buttons
    // lie.
    ToolsVisible = true;
    DefaultFontSize = 10;
    TNEWPANELFORM model(nullptr, 0);
    model.setAttribute(Qt::WA_DontShowOnScreen);
    model.setGeometry(1, 0, 299, PanelShotHeight);
    model.Show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    const QPoint origin(1, 0);
    TVPControls* buttons = TVPControls::OnPage(model.VPPage->Pages(0));
    ASSERT_NE(buttons, nullptr);

    // What the program's panel shows of its parts.
    struct PanelSeen {
        bool toolsButton = false;
        bool blackEdge = false;
        bool filled = false;
        int tabs = 0;
        std::vector<int32_t> lit;
        bool whole(int pages) const { return toolsButton && blackEdge && filled && tabs == pages && !lit.empty(); }
    };
    const auto read = [&](const QImage& shot) {
        PanelSeen panel;
        panel.toolsButton = ShowsTheToolsButton(shot);
        // The panel from x 1 to 299 over the whole height, over the layout
        // engine's skin strip at the top of the frame; the frame's black
        // left edge bar at x 0.
        panel.blackEdge = shot.pixelColor(0, 540) == QColor(Qt::black);
        panel.filled = true;
        for (int y = 0; y < PanelShotHeight; y += 7)
            panel.filled = panel.filled && shot.pixelColor(150, y) != QColor(Qt::black);
        for (int32_t i = 0; i < model.VPPage->PageCount(); ++i) {
            const QRect tab = model.VPPage->TabRect(model.VPPage->Pages(i));
            const QPoint corner = origin + model.VPPage->mapTo(&model, tab.topLeft());
            // The white border of the tab at its top-left corner.
            if (shot.pixelColor(corner) == QColor(Qt::white))
                ++panel.tabs;
        }
        // The selected twin's picture is lit in the theme colour, the plain
        // buttons' pictures are dark.
        for (int32_t code : TVPControls::MonitorLayoutCodes()) {
            const QPoint at = origin + buttons->MonitorLayoutButton(code)->mapTo(&model, QPoint(4, 4));
            if (shot.pixelColor(at) == ThemeColor)
                panel.lit.push_back(code);
        }
        return panel;
    };

    // The program paints in its own time: the screen is grabbed until its
    // panel shows every part read here. A bound for a broken start only; the
    // panel normally shows within seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    QImage shot = devodirtest::GrabScreen();
    PanelSeen panel = read(shot);
    while (!panel.whole(model.VPPage->PageCount()) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shot = devodirtest::GrabScreen();
        panel = read(shot);
    }
    std::filesystem::create_directories(PanelScreenshotFolder());
    shot.save(QString::fromStdString(PanelScreenshotFolder() + "/side-panel.png"), "PNG");
    seen << "tools button " << (panel.toolsButton ? "seen" : "not seen") << "\n";
    seen << "edge " << (panel.blackEdge ? "black" : "not black") << "\n";
    seen << "panel column " << (panel.filled ? "filled" : "not filled") << "\n";
    seen << "tabs " << model.VPPage->PageCount() << " seen " << panel.tabs << "\n";
    seen << "marked monitor layouts";
    for (int32_t code : panel.lit)
        seen << " " << code;
    seen << "\n";
    model.Hide();

    // The popup with two monitor pages, the second selected.
    TextTable = std::make_unique<QVLanguage>("Deutsch",
                                             (std::filesystem::path(DEVODIR_DATA_DIR) / "program" / "qvlanguage.dat").string());
    MonitorCount = 2;
    // The popup is this process's window: it shows the program's skin.
    uitest::ProgramSkin skin;
    TVPSelFrm popup(nullptr);
    popup.Tag = 1;
    popup.move(700, 200);
    popup.Show();
    // The second tab's corner, read again on each pass: the popup's place
    // and its tabs' layout are final only once the window system has placed
    // and the skin has painted it, which a busy machine does later.
    QImage popupShot;
    const auto secondTabSeen = [&] {
        popupShot = devodirtest::GrabScreen();
        const QRect second = popup.VPPage->TabRect(popup.VPPage->Pages(1));
        const QPoint secondCorner = popup.pos() + popup.VPPage->mapTo(&popup, second.topLeft());
        return popupShot.pixelColor(secondCorner) == QColor(Qt::white);
    };
    const bool secondSeen = devodirtest::WaitUntilOnScreen(secondTabSeen, "the second tab on the screen");
    popupShot.save(QString::fromStdString(PanelScreenshotFolder() + "/layout-popup.png"), "PNG");
    seen << "popup pages " << popup.VPPage->PageCount() << " active " << popup.VPPage->ActivePageIndex() << " \""
         << (popup.VPPage->ActivePage() != nullptr ? popup.VPPage->ActivePage()->Caption() : TQVString()) << "\"\n";
    seen << "popup second tab " << (secondSeen ? "seen" : "not seen") << "\n";
    devodirtest::writeFile(out, seen.str());
}

// Links every file of the build's program folder into a folder of its own
// (hard links, so the program finds its files beside itself there) and adds
// "disc.txt". Removed again with the object.
class DiscProgramFolder
{
public:
    DiscProgramFolder()
    {
        const std::filesystem::path bin = std::filesystem::path(DEVODIR_PROGRAM).parent_path();
        m_path = bin.parent_path() / "screenshots" / ("disc-program-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        for (const auto& entry : std::filesystem::directory_iterator(bin)) {
            const std::filesystem::path target = m_path / entry.path().filename();
            if (entry.is_directory()) {
                std::filesystem::create_directory_symlink(entry.path(), target);
                continue;
            }
            std::error_code linkError;
            std::filesystem::create_hard_link(entry.path(), target, linkError);
            if (linkError)
                std::filesystem::copy_file(entry.path(), target);
        }
        devodirtest::writeFile((m_path / "disc.txt").string(), "");
    }
    ~DiscProgramFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    DiscProgramFolder(const DiscProgramFolder&) = delete;
    DiscProgramFolder& operator=(const DiscProgramFolder&) = delete;

    std::filesystem::path program() const { return m_path / std::filesystem::path(DEVODIR_PROGRAM).filename(); }

private:
    std::filesystem::path m_path;
};

TEST(SidePanelScreens, DiscModePanelUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    ASSERT_TRUE(std::filesystem::exists(DEVODIR_PROGRAM)) << DEVODIR_PROGRAM;

    DiscProgramFolder folder;
    SettingsTempFolder config;
    SettingsTempFolder work;
    devodirtest::writeFile(config.file("zuvor.ini"), "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\nVPstart=3\r\n"
                                                     "[Misc]\r\nToolsVisible=1\r\n");
    const shelltest::WatchedRun run = shelltest::RunWatchedUnderXvfb(
        folder.program().string(), "SidePanelXvfbChild.DISABLED_WatchesThePanel", config.path(), work.path(), PanelShotWidth,
        PanelShotHeight, {"DEVODIR_SIDE_PANEL_OUT=" + work.file("seen.txt")});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(devodirtest::readFile(work.file("seen.txt")), "screen 1920x1080\n"
                                                            "tools button seen\n"
                                                            "edge black\n"
                                                            "panel column filled\n"
                                                            "tabs 6 seen 6\n"
                                                            "marked monitor layouts 3\n"
                                                            "popup pages 2 active 1 \" Monitor 2\"\n"
                                                            "popup second tab seen\n")
        << run.log;
}

} // namespace
