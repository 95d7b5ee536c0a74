// The global window presets form on an X server (Xvfb) with the program's
// skin: the five built-in presets, and beside it the form with the popup of
// "Ändern" over it; kept as screenshots/window-presets.png in the build
// folder for review.

#include "PresetsTestSupport.h"

#include "../../ui/test/ProgramSkinSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include <QPainter>

namespace {

constexpr const char* PresetsShotVariable = "DEVODIR_WINDOW_PRESETS_SHOT";

class PresetsShotChild : public presetstest::PresetsStage
{
};

TEST_F(PresetsShotChild, DISABLED_FormAndPopup)
{
    const char* out = std::getenv(PresetsShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of PresetsShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    uitest::ProgramSkin skin;
    const int32_t savedFontSize = DefaultFontSize;
    DefaultFontSize = 14;
    // The form made again with the program's skin pictures.
    ChangeCWForm = nullptr;
    presets = makePresets();
    ChangeCWForm = presets.get();
    presets->move(0, 0);
    presets->Show();
    viewertest::settle(400);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = presets->size();
    const QImage form = screen->grabWindow(0).toImage().copy(QRect(QPoint(0, 0), size));

    select("Lunge");
    QImage withPopup;
    onPopup = [&](TChangeCWFormSave& popup) {
        popup.raise();
        viewertest::settle(400);
        withPopup = screen->grabWindow(0).toImage().copy(QRect(QPoint(0, 0), size));
    };
    presets->btnChangeCWClick();
    presets->Hide();
    DefaultFontSize = savedFontSize;

    QImage both(size.width() * 2, size.height(), QImage::Format_RGB32);
    QPainter painter(&both);
    painter.drawImage(0, 0, form);
    painter.drawImage(size.width(), 0, withPopup);
    painter.end();
    ASSERT_TRUE(both.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(PresetsShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(PresetsShotVariable, "window-presets.png", "PresetsShotChild.*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    ASSERT_EQ(picture.size(), QSize(2 * 391, 589));
    // The skin's body colour at the form's bottom left, beside the buttons.
    EXPECT_EQ(picture.pixelColor(20, 589 - 30), viewertest::FloatingFormBody);
    // The five rows' texts are drawn: light pixels in the standard list.
    int light = 0;
    for (int y = 300; y < 420; ++y)
        for (int x = 20; x < 200; ++x)
            light += viewertest::lightPixel(picture.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(light, 200);
    // The popup covers the middle of the right half, the left stays as it was.
    const QPoint middle(391 + 391 / 2, 589 / 2);
    EXPECT_NE(picture.pixelColor(middle), picture.pixelColor(middle - QPoint(391, 0)));
}

} // namespace
