// The settings dialog on a real X server (Xvfb): the server, colour,
// start-layout and mammography pages, and the folder entry dialog over the
// scan folder page with a row attached, each kept as a screenshot
// (screenshots/settings-<page>.png in the build folder) for review. The
// parent case needs xvfb-run and fails, naming it, without.

#include "../../viewer/test/ViewerTestSupport.h"
#include "SettingsDialogTestSupport.h"
#include "SkinPictures.h"
#include "TDirChange.h"
#include "TElTree.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QApplication>
#include <QTimer>

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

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
                 "MammoLoadOld=1\nIODServer=archiv.praxis.local\nDirectoryScan=/srv/befunde\n"
                 "DirectoryScanName=Befunde Praxis\nDirectoryScan2=/media/cdrom\n");
    TColorSet& d = showDialog();
    d.move(40, 40);
    for (const ShotPage& page : ShotPages) {
        d.ElTree1->SetSelected(d.ElTree1->Items().RootItem(page.Item));
        d.raise();
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
        const QImage screen = devodirtest::GrabScreen();
        const QImage shot = screen.copy(d.geometry());
        ASSERT_TRUE(shot.save(QString::fromStdString(pageShotPath(out, page.Name)), "PNG")) << page.Name;
        if (page.Item == 0)
            shot.save(QString::fromUtf8(out), "PNG");
    }

    // "Ändern" on the first scan folder: the entry dialog, centred on the
    // dialog, shows the row.
    d.ElTree1->SetSelected(d.ElTree1->Items().RootItem(13));
    d.ElTree2->SetSelected(d.ElTree2->Items().RootItem(0));
    bool entryShown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* entry = dynamic_cast<TDirChange*>(widget); entry != nullptr && entry->isVisible()) {
                entryShown = true;
                EXPECT_EQ(entry->edName->Text(), "Befunde Praxis");
                entry->raise();
                // Not an assertion: the entry dialog must still be closed.
                EXPECT_TRUE(devodirtest::WaitUntilOnScreen());
                const QImage screen = devodirtest::GrabScreen();
                EXPECT_TRUE(screen.copy(d.geometry()).save(QString::fromStdString(pageShotPath(out, "scan-entry")), "PNG"));
                entry->zColorBtn16Click();
            }
    });
    d.Control<TzColorBtn>("btnChangeDir")->Click();
    EXPECT_TRUE(entryShown);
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
        // The pages grow with the text size (11 here, the design's is 10),
        // the dialog by as much; the page tree is as wide as its longest
        // name needs, the pages move right by as much.
        EXPECT_GE(shot.height(), 525) << page.Name;
        const double spread = (shot.height() - 525 + 471) / 471.0;
        const auto at = [spread](int design) { return static_cast<int>(std::lround(design * spread)); };
        EXPECT_GE(shot.width(), 725 + at(541) - 541) << page.Name;
        const int grow = shot.width() - 725 - (at(541) - 541);
        // The page's white line above its buttons, and more than a plain
        // background on the page.
        EXPECT_EQ(QColor(shot.pixel(159 + grow + at(100), 34 + at(405))), QColor(Qt::white)) << page.Name;
        EXPECT_GT(viewertest::distinctColours(shot, QRect(159 + grow, 34, at(541), at(360))), 20u) << page.Name;
    }
    const QImage entry(QString::fromStdString(pageShotPath(run.shot.string(), "scan-entry")));
    ASSERT_FALSE(entry.isNull());
    // The entry dialog lies centred on the dialog: its name field (themed)
    // ends 8 + 433 pixels from its left edge.
    const int left = (entry.width() - 459) / 2;
    const int top = (525 - 245) / 2;
    EXPECT_EQ(QColor(entry.pixel(left + 430, top + 74)), ThemeColor);
}

} // namespace
