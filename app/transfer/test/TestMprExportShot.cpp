// The export dialog over the demo study's coronal, sagittal and oblique views
// on an X server (Xvfb), with two destination nodes: saved for review as
// screenshots/mpr-export.png in the build folder.

#include "../../skin/test/ProgramSkinSupport.h"
#include "MprExportTestSupport.h"
#include "ViewerControllerCalls.h"
#include "WindowsOnScreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace {

using viewertest::ScopedGlobal;

constexpr const char* MprExportShotVariable = "DEVODIR_MPR_EXPORT_SHOT";
constexpr int32_t DemoAxialSeriesOfExport = 2;

class MprExportShotChild : private uitest::ProgramSkin, public mprtest::MprExportForm
{
protected:
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
    ScopedGlobal<int32_t> oneMonitor{MonitorCount, 1};
    // The main settings' font size, as the program reads it.
    ScopedGlobal<int32_t> fontSize{DefaultFontSize, 14};
};

// Runs in the child only, on the X server the parent started.
TEST_F(MprExportShotChild, DISABLED_TheDialogOverTheDemoViews)
{
    const char* out = std::getenv(MprExportShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of MprExportScreen.DialogUnderXvfb";
    loadDemoSeries(DemoAxialSeriesOfExport);
    ASSERT_FALSE(HasFatalFailure());

    QWidget frame;
    frame.setGeometry(0, 0, 1280, 800);
    frame.setStyleSheet("background: black");
    frame.show();
    for (int32_t place = 0; place < 4; ++place) {
        auto* viewer = new TFORM_MAIN(&frame, NewViewerContext(), 320 * place, 0, 316, 316, place + 1, 0);
        viewer->SwitchButtonsOn = false;
        viewer->Show();
        ViewportGrid[0][static_cast<size_t>(place)] = viewer;
    }
    TFORM_MAIN& axial = *ViewportGrid[0][0];
    axial.SeriesSlot = mprtest::Source;
    axial.UpdateScrollRange();
    axial.Selected = true;
    band->SpeedButton132Click(nullptr);
    band->SpeedButton133Click(nullptr);
    band->SpeedButton125Click(nullptr);
    band->SpeedButton134Click(nullptr);
    ASSERT_EQ(messages(), std::vector<std::string>{});
    for (int32_t place = 0; place < 4; ++place)
        ViewportGrid[0][static_cast<size_t>(place)]->RepaintTiles(0, true);

    // The skin takes the font size as the dialog is made.
    dialog = std::make_unique<TMPRExport>(nullptr, form->Context.Viewers);
    addNode("Archiv", "IODSERVER", 104);
    addNode("Befundstation", "BEFUND", 11112);
    dialog->move(312, 186);
    dialog->Show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen([&] { return rows().size() == 3u; }, "the dialog's three rows"));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(out), "PNG"));
    dialog->Hide();
    ViewportGrid = {};
}

TEST(MprExportScreen, DialogUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(
        MprExportShotVariable, "mpr-export.png", "MprExportShotChild.DISABLED_TheDialogOverTheDemoViews", "1280x800");
    EXPECT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.log;
    EXPECT_EQ(picture.size(), QSize(1280, 800));
}

} // namespace
