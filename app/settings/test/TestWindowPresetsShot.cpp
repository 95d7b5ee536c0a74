// The global window presets form on an X server (Xvfb) with the program's
// skin: the five built-in presets, and beside it the form with the popup of
// "Ändern" over it; kept as screenshots/window-presets.png in the build
// folder for review.

#include "PresetsTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include "TVistaOptik.h"

#include <QPainter>

#include <functional>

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
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = presets->size();
    const QImage form = screen->grabWindow(0).toImage().copy(QRect(QPoint(0, 0), size));

    select("Lunge");
    QImage withPopup;
    onPopup = [&](TChangeCWFormSave& popup) {
        popup.raise();
        ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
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
    const auto count = [&picture](const QRect& area, const std::function<bool(const QColor&)>& wanted) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += wanted(picture.pixelColor(x, y)) ? 1 : 0;
        return found;
    };
    const auto themed = [](const QColor& c) { return c == ThemeColor; };
    // The five rows' texts in the standard list, the three buttons themed
    // at the bottom right.
    EXPECT_GT(count(QRect(20, 320, 180, 100), viewertest::lightPixel), 200);
    EXPECT_GT(count(QRect(63, 541, 316, 36), themed), 3 * 1500);
    // The popup's three themed edits cover the middle of the right half only.
    const QRect middle(391 / 2 - 100, 589 / 2 - 100, 200, 150);
    EXPECT_GT(count(middle.translated(391, 0), themed), 3 * 1500);
    EXPECT_LT(count(middle, themed), 100);
}

} // namespace
