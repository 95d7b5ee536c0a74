// A single-tile viewer window on a real CT slice with every overlay of a tile
// switched on (text, corner icons, ruler, orientation letters, histogram and
// colour bar), on an X server (Xvfb): the screen is grabbed and kept as
// screenshots/every-overlay.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "DevodirTestSupport.h"
#include "DragTestSupport.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* EveryOverlayShotVariable = "DEVODIR_EVERY_OVERLAY_SHOT";
const QRect EveryOverlayShotArea(0, 0, 600, 600);

class EveryOverlayShotChild : public dragtest::RealImageDrag
{
protected:
    EveryOverlayShotChild() : RealImageDrag(viewertest::FixtureContext::Own) {}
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
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    ASSERT_TRUE(viewertest::saveScreenArea(EveryOverlayShotArea, out));
}

TEST(EveryOverlayShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(EveryOverlayShotVariable, "every-overlay.png",
                                                             "EveryOverlayShotChild.*", "1024x768");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    ASSERT_EQ(picture.size(), EveryOverlayShotArea.size());
    using viewertest::countPixels;
    using viewertest::darkPixel;
    using viewertest::lightPixel;
    // The slice fills the tile with its grey values.
    EXPECT_GT(viewertest::distinctColours(picture, QRect(20, 20, 480, 480)), 100u);
    // The orientation letters "A", "P" and "R" in black at the top, bottom and
    // left edge's middle, where the slice beside them has no black.
    EXPECT_GT(countPixels(picture, QRect(250, 2, 14, 10), darkPixel), 40);
    EXPECT_EQ(countPixels(picture, QRect(228, 2, 14, 10), darkPixel), 0);
    EXPECT_GT(countPixels(picture, QRect(250, 499, 14, 10), darkPixel), 40);
    EXPECT_EQ(countPixels(picture, QRect(228, 499, 14, 10), darkPixel), 0);
    EXPECT_GT(countPixels(picture, QRect(2, 246, 12, 12), darkPixel), 40);
    EXPECT_EQ(countPixels(picture, QRect(2, 262, 12, 12), darkPixel), 0);
    // The histogram: a white box with the black curve, low in the middle.
    const QRect histogram(150, 412, 190, 48);
    EXPECT_GT(countPixels(picture, histogram, lightPixel), 4000);
    EXPECT_GT(countPixels(picture, histogram, darkPixel), 400);
    // The colour bar at the left runs from black at the top to white.
    EXPECT_TRUE(darkPixel(picture.pixelColor(35, 290)));
    EXPECT_TRUE(lightPixel(picture.pixelColor(35, 440)));
}

} // namespace
