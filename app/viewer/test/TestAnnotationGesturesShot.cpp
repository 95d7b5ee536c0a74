// The annotation gestures on an X server (Xvfb): a distance, an angle, an
// area and a density drawn with mouse events on CT_small, the typed text
// "Läsion 1", the measurement legend and a layer name; the screen is kept as
// screenshots/annotation-gestures.png in the build folder for review.
// Fails without xvfb-run, which scripts/setup installs.

#include "GestureTestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using gesturetest::GestureTile;
using viewertest::ScopedGlobal;

constexpr const char* GestureShotVariable = "DEVODIR_ANNOTATION_GESTURES_SHOT";
const QRect GestureShotArea(0, 0, 560, 560);

class AnnotationGesturesShotChild : public GestureTile
{
};

// Runs in the child on the X server the parent started.
TEST_F(AnnotationGesturesShotChild, DISABLED_DrawsEveryMeasurementAndAText)
{
    const char* out = std::getenv(GestureShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of AnnotationGesturesShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    frame->move(0, 0);
    // The shipped colours of the legend and the layer names; the legend
    // right at the tile's edge (start column 0), where clipping would show.
    ScopedGlobal<uint32_t> legendText{colTextAnnotation, 15128749};
    ScopedGlobal<uint32_t> shownLayer{colPRAnnotation, 8036607};
    ScopedGlobal<uint32_t> otherLayer{colPRAnnotationFill, 12180223};
    ScopedGlobal<int32_t> legendColumn{AnnotationLegendStartColumn, 0};
    openWith(7);
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    stroke({100, 100}, {{300, 220}, {500, 340}});
    CurrentMouseTool = MouseTool{10};
    stroke({60, 470}, {{160, 470}, {260, 470}});
    over({270, 460});
    stroke({260, 470}, {{300, 420}, {330, 380}});
    over({340, 370});
    CurrentMouseTool = MouseTool{20};
    stroke({300, 60}, {{400, 60}, {460, 60}});
    click({460, 200});
    click({380, 240});
    click({300, 60});
    CurrentMouseTool = MouseTool{11};
    stroke({120, 220}, {{180, 280}, {240, 330}});
    CurrentMouseTool = MouseTool{8};
    click({60, 400});
    key(Qt::Key_L, "L", Qt::ShiftModifier);
    key(Qt::Key_Adiaeresis, QString::fromUtf8("ä"));
    for (const char* c : {"s", "i", "o", "n", " ", "1"})
        key(0, QString::fromUtf8(c));
    key(Qt::Key_Return, "\r");
    ASSERT_EQ(annotations().size(), 5u);
    EXPECT_EQ(dynamic_cast<QVAnnotationText*>(annotations().back().get())->GetText(), "Läsion 1");
    EXPECT_TRUE(drawingClosed());
    // A presentation-state layer: its name stands below the legend, as the
    // legend's lines wholly inside the tile.
    addLayerText("Befund Wirbelkörper", 8, 112);
    store.GetSerieBilder(Slot)->ShowPRGraphics = true;
    viewer->RepaintTiles(0, true);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    ASSERT_TRUE(viewertest::saveScreenArea(GestureShotArea, out));
}

TEST(AnnotationGesturesShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(GestureShotVariable, "annotation-gestures.png",
                                                             "AnnotationGesturesShotChild.*", "1024x768");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_EQ(picture.size(), GestureShotArea.size());
    // The annotations stand in their colour on the tile.
    int32_t coloured = 0;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            coloured += (picture.pixel(x, y) & 0xFFFFFF) == 0xADFF2F;
    EXPECT_GT(coloured, 200);
}

} // namespace
