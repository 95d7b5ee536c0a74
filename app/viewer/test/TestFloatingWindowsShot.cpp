// The magnifier over a viewer of four tiles and the palette editor beside it
// on an X server (Xvfb): the screen is kept as
// screenshots/floating-windows.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "FloatingTestSupport.h"

#include "TCustomPal.h"

#include <QGuiApplication>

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
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    openMagnifier(viewer, QPoint(150, 150));
    ASSERT_TRUE(magnifier->isVisible());
    drag(viewer, viewer->PAN_TEMP_1->mapFromGlobal(global(viewer, QPoint(120, 120), 4)));
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    ASSERT_TRUE(viewertest::saveScreenArea(QRect(0, 0, 1100, 720), out));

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
    ASSERT_EQ(picture.size(), QSize(1100, 720));
    // The palette editor's top left corner shows the background below it,
    // not the editor's own colour.
    EXPECT_NE(picture.pixelColor(701, 41), viewertest::FloatingFormBody);
    // Three tiles show their slice's grey square at the top left on black;
    // the fourth lies below the magnifier.
    for (const QPoint tile : {QPoint(20, 20), QPoint(320, 20), QPoint(20, 320)}) {
        SCOPED_TRACE(testing::Message() << "tile at " << tile.x() << "," << tile.y());
        EXPECT_GT(qGray(picture.pixel(tile + QPoint(10, 10))), 80);
        EXPECT_EQ(picture.pixelColor(tile + QPoint(130, 130)), QColor(Qt::black));
    }
    // The magnifier, 300 pixels at 290, 290 over the four tiles: its red
    // frame all round and the magnified black inside.
    const auto red = [](const QColor& c) { return c == QColor(255, 0, 0); };
    EXPECT_EQ(viewertest::countPixels(picture, QRect(290, 290, 300, 1), red), 300);
    EXPECT_EQ(viewertest::countPixels(picture, QRect(290, 589, 300, 1), red), 300);
    EXPECT_EQ(viewertest::countPixels(picture, QRect(290, 290, 1, 300), red), 300);
    EXPECT_EQ(viewertest::countPixels(picture, QRect(589, 290, 1, 300), red), 300);
    EXPECT_EQ(picture.pixelColor(440, 440), QColor(Qt::black));
    // The palette editor: its body, and its title "Palette definieren" and
    // first label "Palette Start:" in light text.
    EXPECT_EQ(picture.pixelColor(800, 300), viewertest::FloatingFormBody);
    EXPECT_GT(viewertest::countPixels(picture, QRect(710, 44, 100, 14), viewertest::lightPixel), 120);
    EXPECT_GT(viewertest::countPixels(picture, QRect(712, 113, 80, 14), viewertest::lightPixel), 70);
}

} // namespace
