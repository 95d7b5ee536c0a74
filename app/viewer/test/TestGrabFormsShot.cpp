// A picture under Xvfb: CT_small with a distance grabbed and half dragged, a
// density region and an MPR control, beside the annotation form with a
// distance typed in and the skinned measurement form.

#include "GrabTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "TAnnotationSimulator.h"
#include "TMeasurement.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {

using grabtest::CtSmallTile;
using viewertest::ScopedGlobal;

constexpr const char* GrabShotVariable = "DEVODIR_ANNOTATION_GRAB_SHOT";
const QRect GrabShotArea(0, 0, 1720, 1200);
const QPoint SimulatorPlace(570, 0);
const QPoint MeasurementPlace(570, 500);

class AnnotationGrabShotChild : private uitest::ProgramSkin, public CtSmallTile
{
};

TEST_F(AnnotationGrabShotChild, DISABLED_DistanceHalfDraggedBesideTheForms)
{
    const char* out = std::getenv(GrabShotVariable);
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of AnnotationGrabShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    ScopedGlobal<bool> centre(MPRCenter, true);
    ScopedGlobal<bool> split(MPRSplitLines, true);
    ScopedGlobal<uint32_t> control(ControlColor, 0xFFFFFF);
    ScopedGlobal<bool> average(ShowAverageDensity, true);
    ScopedGlobal<bool> deviation(ShowDeviationDensity, true);
    ScopedGlobal<bool> minimum(ShowMinDensity, true);
    ScopedGlobal<bool> maximum(ShowMaxDensity, true);
    frame->move(0, 0);
    readFile(ctSmall());
    form->Loader->AddScanlineInfoToStruct(Slot, 1);
    auto* distance = add(AnnotationDistance, {{14, 20}, {74, 44}});
    addControl(64, 64, 45.0f);
    TFORM_MAIN* viewer = makeViewer();
    viewer->CurrentImage = 1;
    viewer->Selected = true;
    // The density region made with the annotation form, which measures it.
    TAnnotationSimulator simulator(nullptr);
    simulator.zcType->SetItemIndex(4);
    simulator.P1X->SetText("64");
    simulator.P1Y->SetText("84");
    simulator.P2X->SetText("100");
    simulator.P2Y->SetText("112");
    simulator.btnCreate->Click();

    // The tile without the distance is what a drag redraws over.
    distance->SetVisible(false);
    viewer->ClearTileBitmaps();
    viewer->RepaintTiles(0, true);
    TImage background;
    background.SetPicture(viewer->PAN_TEMP_1->Picture().copy());
    distance->SetVisible(true);
    // Grabbed on its body (a shaft or the label, away from the handles at
    // tile (56, 80) and (296, 176)) and dragged halfway down to the right.
    const std::unique_ptr<TImage> missed = marker();
    QVAnnotationPoint* grabbed = nullptr;
    ASSERT_FALSE(distance->HitTest(viewer, missed.get(), Slot, 1, TileSide - 1, TileSide - 1, grabbed));
    QPoint body(-1, -1);
    for (int32_t y = 0; y < TileSide && body.x() < 0; ++y)
        for (int32_t x = 0; x < TileSide && body.x() < 0; ++x)
            if (missed->Picture().pixelColor(x, y) != QColor(Qt::black) && std::abs(x - 56) + std::abs(y - 80) > 16 &&
                std::abs(x - 296) + std::abs(y - 176) > 16)
                body = QPoint(x, y);
    ASSERT_GE(body.x(), 0);
    ASSERT_TRUE(hit(distance, viewer, body.x(), body.y(), grabbed));
    ASSERT_EQ(grabbed, nullptr);
    distance->MoveBy(viewer, Slot, 1, 0, 0, body.x(), body.y(), grabbed);
    distance->StoreImagePositions(viewer, Slot, 1);
    distance->Paint(viewer, viewer->PAN_TEMP_1, &background);
    const float length = distance->GetValue0();
    distance->MoveBy(viewer, Slot, 1, 40, 60, body.x() + 40, body.y() + 60, grabbed);
    distance->StoreImagePositions(viewer, Slot, 1);
    distance->Paint(viewer, viewer->PAN_TEMP_1, &background);
    EXPECT_GT(length, 0.0f);
    EXPECT_FLOAT_EQ(distance->GetValue0(), length);

    simulator.zcType->SetItemIndex(3);
    simulator.P1X->SetText("14");
    simulator.P1Y->SetText("20");
    simulator.P2X->SetText("74");
    simulator.P2Y->SetText("44");
    simulator.Show();
    simulator.move(SimulatorPlace);
    TMeasurement measurement(nullptr);
    measurement.Show();
    measurement.move(MeasurementPlace);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    ASSERT_TRUE(viewertest::saveScreenArea(GrabShotArea, out));
}

TEST(AnnotationGrabShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(GrabShotVariable, "annotation-grab-forms.png",
                                                             "AnnotationGrabShotChild.*", "1720x1200");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_EQ(picture.size(), GrabShotArea.size());
    auto count = [&](QRect area, QColor colour) {
        int32_t n = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                n += picture.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    };
    // The dragged distance in the moving colour, the resting density in the
    // annotation colour, on the tile.
    const QRect tile(0, 0, 560, 560);
    EXPECT_GT(count(tile, QColor(255, 215, 0)), 30);
    EXPECT_GT(count(tile, QColor(173, 255, 47)), 100);
    // Both forms on the skin's background: its base colour blended with the
    // skin's background picture, teal and blue tones nearly everywhere and
    // not one flat colour (as when the picture is missing); the annotation
    // form's edits, list and buttons in its control colour.
    const QRect simulator(SimulatorPlace, QSize(782, 478));
    const QRect measurement(MeasurementPlace, QSize(1140, 692));
    const auto skinBody = [&](QRect area) { return viewertest::countPixels(picture, area, viewertest::skinBodyPixel); };
    EXPECT_GT(skinBody(simulator), simulator.width() * simulator.height() * 9 / 10);
    EXPECT_GT(count(simulator, ThemeColor), 10000);
    EXPECT_GT(skinBody(measurement), measurement.width() * measurement.height() * 9 / 10);
    EXPECT_LT(count(measurement, SkinBaseColor), measurement.width() * measurement.height() / 4);
}

} // namespace
