// A single-tile viewer window on a real CT slice with every overlay of a tile
// switched on (text, corner icons, ruler, orientation letters, histogram and
// colour bar), on an X server (Xvfb): the screen is grabbed and kept as
// screenshots/every-overlay.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "DevodirTestSupport.h"
#include "DragTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* EveryOverlayShotVariable = "DEVODIR_EVERY_OVERLAY_SHOT";
const QRect EveryOverlayShotArea(0, 0, 600, 600);

class EveryOverlayShotChild : public dragtest::RealImageDrag
{
};

// Runs in the child on the X server the parent started.
TEST_F(EveryOverlayShotChild, DISABLED_SingleTileWithEveryOverlay)
{
    const char* out = std::getenv(EveryOverlayShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of EveryOverlayShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    frame->move(0, 0);
    readFile(devodirtest::pydicomFile("CT_small.dcm").string());
    TFORM_MAIN* viewer = makeViewer();
    viewer->OrientationLabelsOn = true;
    viewer->ScaleOn = true;
    viewer->OverlayTextOn = true;
    viewer->SwitchButtonsOn = true;
    viewer->HistogramOn = true;
    viewer->PaletteBarOn = true;
    viewer->ClearTileBitmaps();
    viewer->RepaintTiles(0, true);
    viewertest::settle(300);

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot =
        screen->grabWindow(0).toImage().copy(EveryOverlayShotArea).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(EveryOverlayShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(EveryOverlayShotVariable, "every-overlay.png",
                                                             "EveryOverlayShotChild.*", "1024x768");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_EQ(picture.size(), EveryOverlayShotArea.size());
    // The histogram's white box lies in the tile.
    int32_t white = 0;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            white += picture.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 2000);
}

} // namespace
