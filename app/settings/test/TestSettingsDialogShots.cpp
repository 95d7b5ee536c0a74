// The settings dialog on a real X server (Xvfb): the server, colour,
// start-layout and mammography pages, each kept as a screenshot
// (screenshots/settings-<page>.png in the build folder) for review. The
// parent case needs xvfb-run and fails, naming it, without.

#include "../../viewer/test/ViewerTestSupport.h"
#include "SettingsDialogTestSupport.h"
#include "SkinPictures.h"
#include "TElTree.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <thread>

namespace {

const char* const SettingsShotVariable = "DEVODIR_SETTINGS_SHOT";

struct ShotPage
{
    int Item;          // the page tree's item
    const char* Name;  // the screenshot's name part
};
constexpr ShotPage ShotPages[] = {{0, "server"}, {7, "colours"}, {3, "layouts"}, {12, "mammography"}};

std::string pageShotPath(const std::string& shot, const char* page)
{
    return shot.substr(0, shot.size() - 4) + "-" + page + ".png";
}

void settleSettingsDialog()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class SettingsDialogShotChild : public settingsdialogtest::SettingsDialogTest
{
};

TEST_F(SettingsDialogShotChild, DISABLED_FourPages)
{
    const char* out = std::getenv(SettingsShotVariable);
    if (out == nullptr) {
        ADD_FAILURE() << "runs as the child of SettingsDialogShot.KeepsFourPagesUnderXvfb";
        return;
    }
    GlobalFontName = "Arial";
    DefaultFontSize = 11;
    SetSkinFolder((std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "skin").string());
    loadSettings("[ViewerSettings]\nVPstart=8\nVPCTMR=3\nVPOTH=6\ncolScanline=1193046\nMammo100ShowOverview=0\n"
                 "MammoLoadOld=1\nIODServer=archiv.praxis.local\n");
    TColorSet& d = showDialog();
    d.move(40, 40);
    for (const ShotPage& page : ShotPages) {
        d.ElTree1->SetSelected(d.ElTree1->Items().RootItem(page.Item));
        d.raise();
        settleSettingsDialog();
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shot = screen.copy(d.geometry());
        ASSERT_TRUE(shot.save(QString::fromStdString(pageShotPath(out, page.Name)), "PNG")) << page.Name;
        if (page.Item == 0)
            shot.save(QString::fromUtf8(out), "PNG");
    }
}

TEST(SettingsDialogShot, KeepsFourPagesUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(SettingsShotVariable, "settings.png", "SettingsDialogShotChild.*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    for (const ShotPage& page : ShotPages) {
        const QImage shot(QString::fromStdString(pageShotPath(run.shot.string(), page.Name)));
        ASSERT_FALSE(shot.isNull()) << page.Name;
        EXPECT_EQ(shot.size(), QSize(725, 525)) << page.Name;
        // The page's white line above its buttons, and more than a plain
        // background on the page.
        EXPECT_EQ(QColor(shot.pixel(259, 439)), QColor(Qt::white)) << page.Name;
        EXPECT_GT(viewertest::distinctColours(shot, QRect(159, 34, 541, 360)), 20u) << page.Name;
    }
}

} // namespace
