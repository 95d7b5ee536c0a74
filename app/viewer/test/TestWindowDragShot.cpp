// A window drag on a real CT slice with the point density window shown, on an
// X server (Xvfb): the screen is grabbed during the drag and kept as
// screenshots/window-drag.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "DevodirTestSupport.h"
#include "DragTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "TDensityForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>

#include <cstdlib>
#include <string>

namespace {

using viewertest::ScopedGlobal;

constexpr const char* DragShotVariable = "DEVODIR_WINDOW_DRAG_SHOT";
constexpr int32_t ScreenWidth = 1280;
constexpr int32_t ScreenHeight = 1024;

// The part of the screen the shot keeps: the viewer and the density window.
const QRect ShotArea(0, 0, 1000, 560);

// Keeps the X server's own pointer out of the drag: only the events the
// test sends reach the tile.
class SentMouseEventsOnly : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return event->spontaneous();
        default:
            return false;
        }
    }
};

class WindowDragShotChild : private uitest::ProgramSkin, public dragtest::RealImageDrag
{
protected:
    WindowDragShotChild() : RealImageDrag(viewertest::FixtureContext::Own) {}
};

// Runs in the child on the X server the parent started.
TEST_F(WindowDragShotChild, DISABLED_DragsTheWindowWithTheDensityWindowShown)
{
    const char* out = std::getenv(DragShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of WindowDragShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    frame->move(0, 0);
    readFile(devodirtest::pydicomFile("CT_small.dcm").string());
    // A soft-tissue window, not the file's own: the window record alone
    // decides.
    change(1).CurrentVoiLut = nullptr;
    form->SetImageWindowValues(Slot, 1, 400, 40);
    TFORM_MAIN* viewer = makeViewer();
    ASSERT_EQ(window(1), std::make_pair(40, 400));
    SentMouseEventsOnly filter;
    viewer->PAN_TEMP_1->installEventFilter(&filter);
    TDensityForm densityWindow(nullptr);
    ScopedGlobal<TDensityForm*> shown{DensityForm, &densityWindow};
    densityWindow.move(590, 40);
    densityWindow.Show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    // 60 pixels right and 40 up from a point in the soft tissue: a brighter,
    // narrower window (centre 40 + 46, width 400 - 62).
    const QPoint start(256, 300);
    press(viewer, start);
    drag(viewer, start);
    drag(viewer, start + QPoint(30, -20));
    drag(viewer, start + QPoint(60, -40));
    ASSERT_TRUE(viewer->WindowDrag);
    EXPECT_EQ(window(1), std::make_pair(86, 338));
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    EXPECT_EQ(densityWindow.labViewportX->text(), QString::number(start.x() + 60));
    EXPECT_NE(densityWindow.labDensity->text(), QString("N/A"));
    EXPECT_NE(densityWindow.labDensity->text(), QString("-1"));

    ASSERT_TRUE(viewertest::saveScreenArea(ShotArea, out));

    release(viewer, start + QPoint(60, -40));
    hover(viewer, start + QPoint(60, -40));
    EXPECT_FALSE(viewer->WindowDrag);
    densityWindow.Hide();
    viewer->PAN_TEMP_1->removeEventFilter(&filter);
}

TEST(WindowDragShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(DragShotVariable, "window-drag.png", "WindowDragShotChild.*",
                                 std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight));
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    ASSERT_EQ(picture.size(), ShotArea.size());
    // The tile shows the slice: grey values inside it, not one colour.
    bool grey = false;
    for (int32_t y = 100; y < 400 && !grey; y += 7)
        for (int32_t x = 100; x < 400 && !grey; x += 7)
            grey = qRed(picture.pixel(x, y)) > 40 && qRed(picture.pixel(x, y)) < 220;
    EXPECT_TRUE(grey);
    // Under the narrow soft-tissue window the bone is white and the air and
    // fat black, with many greys between.
    const QRect tile(0, 0, 510, 510);
    const auto exactly = [](QRgb colour) { return [colour](const QColor& c) { return c.rgb() == colour; }; };
    EXPECT_GT(viewertest::countPixels(picture, tile, exactly(qRgb(255, 255, 255))), 10000);
    EXPECT_GT(viewertest::countPixels(picture, tile, exactly(qRgb(0, 0, 0))), 40000);
    EXPECT_GT(viewertest::distinctColours(picture, tile), 100u);
    // The density window at 590, 40: its body and the title "Dichte Messung
    // (Punkt)" in light text.
    EXPECT_TRUE(viewertest::skinBodyPixel(picture.pixelColor(800, 200)));
    EXPECT_GT(viewertest::countPixels(picture, QRect(590, 42, 140, 14), viewertest::lightPixel), 150);
}

} // namespace
