// The menu band's "viewport" and "DICOM Dump" buttons clicked on a
// 1920 x 1080 X server (Xvfb): the screen is saved for review as
// screenshots/commands.png in the build folder. A band without the button of
// the viewport selection (tool id 530) fails the test.

#include "MenuBandTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"
#include "QVLanguage.h"

#include "TChangeCWForm.h"
#include "TDicomDump.h"
#include "TImage.h"
#include "TVPSelFrm.h"
#include "WindowsOnScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <filesystem>

namespace {

// The band's button of a tool id in any section, that section shown; null
// when no section has one.
TImage* showButton(TNEWTOPFORM_R& band, intptr_t tool)
{
    for (int32_t section = 1; section <= 8; ++section) {
        band.FillMenuSection(section);
        setuptest::settle();
        for (TImage* image : bandtest::childrenOfType<TImage>(&band)) {
            if (image->Tag == tool && image->isVisible())
                return image;
        }
    }
    return nullptr;
}

void clickButton(TImage* button)
{
    if (button->OnClick)
        button->OnClick();
    setuptest::settle();
}

std::filesystem::path buildFolderOfThisProgram()
{
    std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    while (!folder.empty() && folder != folder.root_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt"))
            return folder;
        folder = folder.parent_path();
    }
    return std::filesystem::temp_directory_path();
}

// Runs in the child only, on the X server the parent started.
TEST(MenuBandCommandsXvfbChild, DISABLED_ClicksViewportAndDump)
{
    const char* out = std::getenv("DEVODIR_COMMANDS_SHOT_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of MenuBandCommandsScreen.ViewportPopupAndDumpUnderXvfb";
    setuptest::application();
    uitest::ProgramSkin skin;
    // The program's texts and text size (the settings give one), so the
    // dump's buttons carry readable captions.
    DefaultFontSize = 14;
    TextTable = std::make_unique<QVLanguage>("Deutsch",
                                             (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    MonitorTable[0] = std::make_unique<MonitorRecord>(setuptest::Screen(0, 0, 1920, 1080));
    MonitorCount = 1;
    MenuBandHeight = 97;
    HideTopMenu = false;
    TMonitorFormular frame(nullptr);
    frame.setGeometry(0, 0, 1920, 1080);
    frame.show();
    MonitorFrames[0] = &frame;
    ViewerTable viewers{};
    TNEWTOPFORM_R band(&frame, MenuBandCommandCalls(viewers, nullptr));
    MenuBands[0] = &band;
    band.setGeometry(0, 0, 1920, MenuBandHeight);
    band.BuildMenuBand();
    band.show();
    auto presets = std::make_unique<TChangeCWForm>(nullptr, 0);
    auto popup = std::make_unique<TVPSelFrm>(nullptr);
    ChangeCWForm = presets.get();
    VPSelFrm = popup.get();

    TImage* viewportButton = showButton(band, 530);
    ASSERT_NE(nullptr, viewportButton) << "the band has no button of tool 530";
    // The band hands its clicks to the navigator's dispatch table, which has
    // no navigation form here: the two commands clicked run their handlers.
    band.Calls.NavigatorExists = [] { return true; };
    band.Calls.ExecuteTool = [&band](int32_t tool) {
        if (tool == 530)
            band.SpeedButton75Click(&band);
        else if (tool == 900)
            band.SpeedButton92Click(&band);
    };
    band.SpeedButton17Click(&band);
    clickButton(viewportButton);
    TImage* dumpButton = showButton(band, 900);
    ASSERT_NE(nullptr, dumpButton);
    clickButton(dumpButton);

    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(126, popup->y());
    EXPECT_EQ(presets->x() + presets->width() + 29, popup->x());
    const std::vector<TDicomDump*> dumps = bandtest::childrenOfType<TDicomDump>(&band);
    ASSERT_EQ(1U, dumps.size());
    EXPECT_EQ(QPoint(960 - dumps[0]->width() / 2, 540 - dumps[0]->height() / 2), dumps[0]->pos());

    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    const QImage shot = devodirtest::GrabScreen();
    EXPECT_TRUE(shot.save(QString::fromStdString(out), "PNG"));
    ChangeCWForm = nullptr;
    VPSelFrm = nullptr;
    MenuBands[0] = nullptr;
    MonitorFrames[0] = nullptr;
}

TEST(MenuBandCommandsScreen, ViewportPopupAndDumpUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path shots = buildFolderOfThisProgram() / "screenshots";
    std::filesystem::create_directories(shots);
    const std::string picture = (shots / "commands.png").string();
    std::filesystem::remove(picture);

    devodirtest::TempFolder work("devodir-xvfb");
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "DISPLAY"}, {"QT_QPA_PLATFORM=xcb", "DEVODIR_COMMANDS_SHOT_OUT=" + picture});
    const std::string log = work.path() + "/xvfb.log";
    const int status =
        devodirtest::SpawnAndWait({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -br",
                                   std::filesystem::canonical("/proc/self/exe").string(),
                                   "--gtest_filter=MenuBandCommandsXvfbChild.DISABLED_ClicksViewportAndDump",
                                   devodirtest::kRunChildCases},
                                  environment, log);
    EXPECT_EQ(0, status) << devodirtest::readFile(log);
    EXPECT_TRUE(std::filesystem::exists(picture)) << devodirtest::readFile(log);
}

} // namespace
