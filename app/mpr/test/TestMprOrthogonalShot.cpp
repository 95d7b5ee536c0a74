// The coronal and sagittal commands on the demo study's first axial series
// on an X server (Xvfb): the three orthogonal views side by side, saved for
// review as screenshots/mpr-orthogonal-demo.png in the build folder. On the
// grab, the three tiles show the same grey at the patient point (0, 0, -90),
// which lies in the phantom's soft tissue: the views share the source's
// window and each shows the point where its geometry puts it.

#include "MprDriverTestSupport.h"

#include "DemoStudy.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"
#include "WindowsOnScreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

using viewertest::ScopedGlobal;

constexpr int32_t DemoAxialSeries = 2;

// The band's reconstruction commands read the program's store and table (MenuBandMprCommands).
class MprOrthogonalShotChild : public mprtest::MprDriver
{
protected:
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
    ScopedGlobal<int32_t> oneMonitor{MonitorCount, 1};

    // The grey of the grab at image pixel (column, row) of what the viewer
    // shows, averaged over 3 x 3 screen pixels.
    int greyAt(const QImage& shot, TFORM_MAIN& viewer, int32_t image, double column, double row)
    {
        TImage* tile = viewer.FindTile(1);
        viewer.FitImageToTile(viewer.SeriesSlot, image, tile->height(), tile->width());
        const RECT r = form->PaintScratch.PaintRect;
        const DataChange* change = store.HasDataChange(viewer.SeriesSlot, image);
        const QPoint origin = tile->mapToGlobal(QPoint(0, 0));
        const int x = origin.x() + r.left + int((column + 0.5) * (r.right - r.left) / change->Columns);
        const int y = origin.y() + r.top + int((row + 0.5) * (r.bottom - r.top) / change->Rows);
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += qGray(shot.pixel(x + dx, y + dy));
        return sum / 9;
    }

    // The image of a reconstructed series whose source line lies nearest `line`.
    int32_t imageNearLine(int32_t series, int32_t line)
    {
        const std::vector<int32_t> lines = linesOf(series);
        int32_t best = 1;
        for (size_t k = 0; k < lines.size(); ++k) {
            if (std::abs(lines[k] - line) < std::abs(lines[static_cast<size_t>(best - 1)] - line))
                best = static_cast<int32_t>(k + 1);
        }
        return best;
    }
};

// Runs in the child only, on the X server the parent started.
TEST_F(MprOrthogonalShotChild, DISABLED_CoronalAndSagittalOfTheDemoSeries)
{
    const char* out = std::getenv("DEVODIR_MPR_SHOT_OUT");
    ASSERT_NE(out, nullptr) << "runs as the child of MprOrthogonalScreen.DemoSeriesUnderXvfb";
    loadDemoSeries(DemoAxialSeries);
    ASSERT_FALSE(HasFatalFailure());

    QWidget frame;
    frame.setGeometry(0, 0, 1920, 1080);
    frame.show();
    for (int32_t place = 0; place < 3; ++place) {
        auto* viewer = new TFORM_MAIN(&frame, NewViewerContext(), 640 * place, 200, 620, 620, place + 1, 0);
        viewer->SwitchButtonsOn = false;
        viewer->Show();
        table()[0][static_cast<size_t>(place)] = viewer;
    }
    TFORM_MAIN& axial = *table()[0][0];
    TFORM_MAIN& coronal = *table()[0][1];
    TFORM_MAIN& sagittal = *table()[0][2];
    axial.SeriesSlot = mprtest::Source;
    axial.UpdateScrollRange();
    axial.Selected = true;

    band->SpeedButton132Click(nullptr);
    band->SpeedButton133Click(nullptr);
    ASSERT_EQ(messages(), std::vector<std::string>{});
    ASSERT_NE(coronal.SeriesSlot, NO_SERIES_SLOT);
    ASSERT_NE(sagittal.SeriesSlot, NO_SERIES_SLOT);

    // The patient point (0, 0, -90): axial slice 21 (z = 10 - 5 x 20), pixel
    // (256, 256); in the planes, source row and column 256 and the row of
    // slice position 21.
    const double pixel = 200.0 / ctstudy::DemoPixelSpacing;
    const int32_t slice = 21;
    const int32_t coronalImage = imageNearLine(coronal.SeriesSlot, int32_t(pixel));
    const int32_t sagittalImage = imageNearLine(sagittal.SeriesSlot, int32_t(pixel));
    const auto show = [](TFORM_MAIN& viewer, int32_t image) {
        viewer.ScrollBar1->SetPosition(image - 1);
        viewer.RepaintTiles(0, true);
    };
    show(axial, slice);
    show(coronal, coronalImage);
    show(sagittal, sagittalImage);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    const QImage shot = devodirtest::GrabScreen();
    EXPECT_TRUE(shot.save(QString::fromStdString(out), "PNG"));
    const int32_t planeRows = store.HasDataChange(coronal.SeriesSlot, coronalImage)->Rows;
    const double planeRow = (slice - 1) * double(planeRows) / (ctstudy::DemoSlicesPerSeries - 1);
    const int axialGrey = greyAt(shot, axial, slice, pixel, pixel);
    const int coronalGrey = greyAt(shot, coronal, coronalImage, pixel, planeRow);
    const int sagittalGrey = greyAt(shot, sagittal, sagittalImage, pixel, planeRow);
    std::cout << "grey at (0, 0, -90): axial " << axialGrey << ", coronal " << coronalGrey << ", sagittal "
              << sagittalGrey << " (" << ctstudy::PhantomHounsfield(0, 0, -90) << " HU)" << std::endl;
    EXPECT_EQ(ctstudy::PhantomHounsfield(0, 0, -90), 40);
    EXPECT_NEAR(coronalGrey, axialGrey, 2);
    EXPECT_NEAR(sagittalGrey, axialGrey, 2);
    table() = {};
}

TEST(MprOrthogonalScreen, DemoSeriesUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild("DEVODIR_MPR_SHOT_OUT", "mpr-orthogonal-demo.png",
                                 "MprOrthogonalShotChild.DISABLED_CoronalAndSagittalOfTheDemoSeries", "1920x1080");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(std::filesystem::exists(run.shot)) << run.log;
}

} // namespace
