// Both template editors on a real X server (Xvfb with one 1920 x 1080
// screen): the print template editor with three viewports (one of 2 x 3
// tiles, two linked) and the overlay editor with the shipped CT_S layout.
// The screens are saved as screenshots/template-editor.png and
// screenshots/overlay-editor.png in the build folder for review.

#include "EditorTestSupport.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TImage.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TzComboBox.h"
#include "WindowsOnScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using devodirtest::readFile;
using devodirtest::TempFolder;

std::filesystem::path editorBuildFolder()
{
    // Takes the running program to lie one folder below the build folder: /build/bin/tests gives
    // /build. canonical() resolves the /proc link to the real path first.
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

std::string editorShotFolder()
{
    return (editorBuildFolder() / "screenshots").string();
}

// The form as the screen shows it once the windows are on the screen, saved;
// whether the screen shows the page bitmap where the page image lies.
bool shootForm(QWidget* form, TImage* page, const std::string& file)
{
    // Cut out of the whole screen's picture, so a window lying over the form would show up in it.
    // From here on, coordinates count from the form's corner, as mapTo(form) gives them.
    const QImage shot = devodirtest::GrabScreenOnceShown().copy(form->geometry());
    shot.save(QString::fromStdString(editorShotFolder() + "/" + file), "PNG");
    const QPoint origin = page->mapTo(form, QPoint(0, 0));
    int same = 0;
    // Each point is read twice, in the shot at the page's offset and in the bitmap itself: with
    // the page at (200, 50), point (60, 40) is compared with shot pixel (260, 90). All four must
    // match exactly, so one covered or shifted spot makes the result false.
    for (const QPoint at : {QPoint(5, 5), QPoint(60, 40), QPoint(200, 300), QPoint(400, 500)})
        if (shot.pixel(origin + at) == page->Picture().pixel(at))
            ++same;
    return same == 4;
}

// The DISABLED_ prefix keeps gtest from running this in an ordinary run. The test below starts it
// by name in a process of its own, because Qt settles on its platform when the application is made
// and can't change from offscreen to xcb later.
TEST(EditorShotsXvfbChild, DISABLED_ShowsBothEditors)
{
    const char* out = std::getenv("DEVODIR_EDITOR_SHOTS_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of EditorScreenshots.TemplateAndOverlayEditor";
    templatetest::application();
    // Answers each box at once; nobody is there to close one, and an open box would hold up the
    // child.
    Application->MessageBoxHook = [](const TQVString&, const TQVString&, uint32_t) { return IDOK; };
    GlobalFontName = "Arial";
    DefaultFontSize = 11;
    SetSkinFolder((editorBuildFolder() / "bin" / "skin").string());
    std::filesystem::create_directories(editorShotFolder());
    TNEWDATAFORM controller;
    std::ostringstream seen;

    TNEWCUSTOMVIEWPORT templates;
    templates.move(100, 60);
    templates.Show();
    const auto drag = [&](QPoint from, QPoint to) {
        templates.PageMouseDown(Qt::LeftButton, from.x(), from.y());
        templates.PageMouseUp(Qt::LeftButton, to.x(), to.y());
    };
    // The 2 x 3 choice is meant for the first drag only; index 0 is chosen again before the other
    // two viewports are drawn.
    templates.cbbOrientation->SetItemIndex(templates.cbbOrientation->findText("Orientierung  2 x 3"));
    drag({30, 30}, {300, 330});
    templates.cbbOrientation->SetItemIndex(0);
    drag({30, 400}, {200, 600});
    drag({250, 400}, {420, 600});
    // The right clicks fall into the second viewport (x 30 to 200, y 400 to 600) and the third (x
    // 250 to 420) and link them; the left click at (100, 100) falls into the first.
    templates.PageMouseDown(Qt::RightButton, 100, 500);
    templates.PageMouseDown(Qt::RightButton, 300, 500);
    templates.PageMouseDown(Qt::LeftButton, 100, 100);
    seen << "template page shown " << (shootForm(&templates, templates.PageImage, "template-editor.png") ? "yes" : "no")
         << "\n";
    // The overlay editor opens at the same place, so this window must be off the screen before the
    // next shot.
    templates.Hide();

    // The layout file must be in place before ReadOverlayLayouts reads it.
    std::filesystem::copy_file(devodirtest::dataFolder() / "program" / "IODOverlay.ini",
                               controller.GetOverlayIniPath());
    controller.ReadOverlayLayouts("");
    TNEWCUSTOMOVERLAY overlays;
    overlays.move(100, 60);
    overlays.Show();
    overlays.cbbLoadTName->SetItemIndex(overlays.cbbLoadTName->findText("CT_S"));
    overlays.LoadLayout();
    seen << "CT_S entries " << overlays.UsedEntries() << "\n";
    seen << "overlay preview shown "
         << (shootForm(&overlays, overlays.PreviewImage, "overlay-editor.png") ? "yes" : "no") << "\n";
    // Written last: a child that dies on the way leaves no result for the parent to accept.
    devodirtest::writeFile(out, seen.str());
}

TEST(EditorScreenshots, TemplateAndOverlayEditor)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    TempFolder work("devodir-editor-shot");
    TempFolder config("devodir-editor-shot");
    TempFolder runtime("devodir-editor-shot");
    // DISPLAY is named only in the first list, as xvfb-run gives the child a display of its own.
    // The data folder is passed as an absolute path, so it doesn't depend on the child's working
    // folder.
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "DISPLAY", "KV_CFG_PATH", "XDG_RUNTIME_DIR", "DEVODIR_TEST_DATA"},
        {"QT_QPA_PLATFORM=xcb", "KV_CFG_PATH=" + config.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
         "DEVODIR_TEST_DATA=" + std::filesystem::absolute(devodirtest::dataFolder()).string(),
         "DEVODIR_EDITOR_SHOTS_OUT=" + work.file("seen.txt")});
    const std::string log = work.file("xvfb.log");
    // With -a, xvfb-run looks for a free display number, so runs side by side don't collide.
    const int status = devodirtest::SpawnAndWait({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24",
                                                  std::filesystem::canonical("/proc/self/exe").string(),
                                                  "--gtest_filter=EditorShotsXvfbChild.DISABLED_ShowsBothEditors",
                                                  devodirtest::kRunChildCases},
                                                 environment, log);
    ASSERT_EQ(status, 0) << readFile(log);
    // A skipped child also exits with 0, so this text, not the status above, proves that both
    // editors were shown.
    EXPECT_EQ(readFile(work.file("seen.txt")), "template page shown yes\n"
                                               "CT_S entries 20\n"
                                               "overlay preview shown yes\n")
        << readFile(log);
    EXPECT_TRUE(std::filesystem::exists(editorShotFolder() + "/template-editor.png"));
    EXPECT_TRUE(std::filesystem::exists(editorShotFolder() + "/overlay-editor.png"));
}

} // namespace
