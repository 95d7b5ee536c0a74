// The magnifier over a viewer of four tiles and the palette editor beside it
// on an X server (Xvfb): the screen is kept as
// screenshots/floating-windows.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "FloatingTestSupport.h"

#include "TCustomPal.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <string>

namespace {

using viewertest::ScopedGlobal;

constexpr const char* ShotVariable = "DEVODIR_FLOATING_WINDOWS_SHOT";

class FloatingWindowsShotChild : public floatingtest::FloatingWindows
{
};

TEST_F(FloatingWindowsShotChild, DISABLED_MagnifierOverFourTilesAndThePaletteEditor)
{
    const char* out = std::getenv(ShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of FloatingWindowsShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    readSlices(8, 0);
    screens[0]->setGeometry(0, 0, 1280, 1024);
    screens[0]->setStyleSheet("background: rgb(40, 40, 48);");
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(20, 20), 5, 600);
    TCustomPal editor(nullptr);
    ScopedGlobal<TCustomPal*> shown{CustomPal, &editor};
    editor.move(700, 40);
    editor.Show();
    viewertest::settle(300);
    openMagnifier(viewer, QPoint(150, 150));
    ASSERT_TRUE(magnifier->isVisible());
    drag(viewer, viewer->PAN_TEMP_1->mapFromGlobal(global(viewer, QPoint(120, 120), 4)));
    viewertest::settle(400);

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage().copy(0, 0, 1100, 720).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;

    release(viewer, QPoint(150, 150));
    hover(viewer, QPoint(150, 150));
    editor.Hide();
}

TEST(FloatingWindowsShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(ShotVariable, "floating-windows.png", "FloatingWindowsShotChild.*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_EQ(picture.size(), QSize(1100, 720));
    // The palette editor's top left corner shows the background below it,
    // not the editor's own colour.
    EXPECT_NE(picture.pixelColor(701, 41), QColor(28, 55, 55));
}

} // namespace
