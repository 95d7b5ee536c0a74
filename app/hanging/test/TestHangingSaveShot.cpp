// The skinned save form over a study laid out on a real X server (Xvfb),
// kept as screenshots/hanging-save.png in the build folder for review.

#include "../../skin/test/ProgramSkinSupport.h"
#include "MonitorLayoutEngines.h"
#include "../../viewer/test/ViewerTestSupport.h"
#include "HangingServerSupport.h"

#include "LayoutMetrics.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {

constexpr const char* SaveShotVariable = "DEVODIR_HANGING_SAVE_SHOT";
const QPoint SaveShotFormPlace(360, 220);

class HangingSaveShotChild : public hangingserver::HangingServerForm
{
};

TEST_F(HangingSaveShotChild, DISABLED_TheSkinnedFormOverALaidOutStudy)
{
    const char* out = std::getenv(SaveShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of HangingSaveShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    // The skin's pictures before the form that wears them.
    uitest::ProgramSkin skin;
    viewertest::ScopedGlobal<int32_t> fontSize(DefaultFontSize, 10);
    saveForm = std::make_unique<THangingsSave>(nullptr, form->Context.Viewers);
    HangingsSave = saveForm.get();

    FreeMonitors();
    makeMonitors(1, 1280, 800);
    TElTreeItem* study = addHangingStudy(addPatient(), "Thorax");
    form->Layouts->SetMonitorLayout(0, 1);
    show(addHangingSeries(study, "Thorax 5mm", "3"), 0, 0);
    show(addHangingSeries(study, "Lunge", "4"), 0, 1);
    form->ApplyViewportOptions(V(0, 1), 32);

    saveForm->move(SaveShotFormPlace);
    saveForm->Show();
    // The messages sent to the window thread are served as the windows come
    // on the screen.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen(
        [&] {
            ServeSentMessages();
            return saveForm->Label2->text() == "Thorax";
        },
        "the form naming the study \"Thorax\""));
    EXPECT_EQ(saveForm->Label2->text().toStdString(), "Thorax");
    EXPECT_EQ(saveForm->btnSave->Caption(), "Speichern");

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(HangingSaveShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(SaveShotVariable, "hanging-save.png", "HangingSaveShotChild.*", "1280x800");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    ASSERT_EQ(picture.size(), QSize(1280, 800));
    // The form's buttons in the skin's button colour at its bottom right,
    // over the study's black viewports.
    auto themed = [](QColor p) {
        return std::abs(p.red() - ThemeColor.red()) < 40 && std::abs(p.green() - ThemeColor.green()) < 40 &&
               std::abs(p.blue() - ThemeColor.blue()) < 40;
    };
    int32_t buttonPixels = 0;
    const QRect buttons(SaveShotFormPlace + QPoint(509 - 2 * 145 - 30, 324 - 60), QSize(2 * 145 + 30, 90));
    for (int32_t y = buttons.top(); y <= buttons.bottom(); ++y)
        for (int32_t x = buttons.left(); x <= buttons.right(); ++x)
            buttonPixels += themed(picture.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(buttonPixels, 2 * 145 * 25);
}

} // namespace
