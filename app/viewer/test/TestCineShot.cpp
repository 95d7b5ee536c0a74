// Cine playback of generated CT slices with the real repaint: tile 1 shows
// each stepped image, and on an X server (Xvfb) a 2 x 2 viewer playing with
// the cine form beside it is kept as screenshots/cine.png in the build folder
// for review; without xvfb-run the test fails, naming it.

#include "FloatingTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "CinePlayback.h"
#include "SettingsGlobals.h"
#include "TCineForm.h"
#include "TImage.h"
#include "VclControls.h"
#include "WinGuiThread.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include <cstdlib>
#include <string>

namespace {

using viewertest::ScopedGlobal;

constexpr const char* CineShotVariable = "DEVODIR_CINE_SHOT";

class CineRealImages : public floatingtest::FloatingWindows
{
};

TEST_F(CineRealImages, TileOneShowsEachSteppedImage)
{
    readSlices(5);
    TFORM_MAIN* viewer = placeViewer(0, 0, Slot, QPoint(20, 20), 1, 300);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    TCineForm cine(nullptr, 0);
    cine.cbAutoSpeed->setChecked(false);
    cine.SpeedChange(4);
    std::vector<int32_t> images;
    std::vector<QImage> pictures;
    viewer->CineRepaintCall = [&] {
        viewer->WndProc(WM_USER + 1700, 0, 0);
        images.push_back(viewer->TileImageIndex(viewer->PAN_TEMP_1));
        pictures.push_back(viewer->PAN_TEMP_1->Picture().copy());
    };
    cine.SpeedButton27->click();
    QElapsedTimer clock;
    clock.start();
    while (images.size() < 7 && clock.elapsed() < 20000) {
        ServeSentMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    cine.SpeedButton20->click();
    viewer->StopCine();
    EXPECT_FALSE(viewer->CineRunning);
    EXPECT_FALSE(viewer->CinePlaybackExists());
    ASSERT_GE(images.size(), 7u);
    EXPECT_EQ(std::vector<int32_t>(images.begin(), images.begin() + 7), (std::vector<int32_t>{2, 3, 4, 5, 1, 2, 3}));
    // Another image gives another picture; the same image the same one.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_NE(pictures[i], pictures[i - 1]) << i;
    EXPECT_EQ(pictures[5], pictures[0]);
    EXPECT_EQ(pictures[6], pictures[1]);
}

class CineShotChild : private uitest::ProgramSkin, public floatingtest::FloatingWindows
{
};

TEST_F(CineShotChild, DISABLED_ATwoByTwoViewerPlaysBesideTheCineForm)
{
    const char* out = std::getenv(CineShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of CineShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    readSlices(12);
    TFORM_MAIN* viewer = placeViewer(0, 0, Slot, QPoint(20, 20), 5, 600);
    viewer->OverlayTextOn = true;
    viewer->ScaleOn = true;
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    ScopedGlobal<int32_t> fontSize(DefaultFontSize, 9);
    TCineForm cine(nullptr, 1);
    cine.move(680, 40);
    cine.Show();
    cine.cbAutoSpeed->setChecked(false);
    cine.Speed->SetPosition(49);
    cine.SpeedChange(49);
    const int32_t firstPosition = viewer->ScrollBar1->Position();
    cine.SpeedButton27->click();
    // The cine's thread hands each step to the window thread as a sent
    // message; a step moves the viewer's scroll bar.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen(
        [&] {
            ServeSentMessages();
            return viewer->ScrollBar1->Position() != firstPosition;
        },
        "a step of the cine"));
    ASSERT_TRUE(viewer->CineRunning);

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage().copy(0, 0, 1000, 680).convertToFormat(QImage::Format_RGB32);
    cine.SpeedButton20->click();
    viewer->StopCine();
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(CineShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(CineShotVariable, "cine.png", "CineShotChild.*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    ASSERT_EQ(picture.size(), QSize(1000, 680));
    // Each tile of the 2 x 2 viewer (300 pixels from 20, 20) holds a slice:
    // its bright square at the top left on black. Which slice a tile shows
    // depends on how far the cine got; the dimmest square (slice 1, 13 HU in
    // the window 40/400) is grey 110.
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column) {
            const QPoint tile(20 + 300 * column, 20 + 300 * row);
            SCOPED_TRACE(testing::Message() << "tile at " << tile.x() << "," << tile.y());
            EXPECT_GT(qGray(picture.pixel(tile + QPoint(18, 18))), 90);
            EXPECT_EQ(picture.pixelColor(tile + QPoint(150, 150)), QColor(Qt::black));
        }
    // The cine form beside it at 680, 40: its body, the title "Slide Show"
    // and the speed "50 ms" in light text at the right end of its row, and
    // nothing of it below 230.
    EXPECT_TRUE(viewertest::skinBodyPixel(picture.pixelColor(800, 120)));
    EXPECT_TRUE(viewertest::skinBodyPixel(picture.pixelColor(941, 217)));
    EXPECT_GT(viewertest::countPixels(picture, QRect(698, 42, 70, 14), viewertest::lightPixel), 60);
    EXPECT_GT(viewertest::countPixels(picture, QRect(912, 108, 36, 14), viewertest::lightPixel), 20);
    EXPECT_FALSE(viewertest::skinBodyPixel(picture.pixelColor(800, 300)));
}

} // namespace
