// The MPR layout on an X server (Xvfb): the demo study's axial series in
// viewport 0 of one 1920 x 1080 monitor, the MPR view made of it, and the
// layout's four views (source, coronal, sagittal, oblique with the control)
// saved for review as screenshots/mpr-layout-demo.png in the build folder.
// On the grab the four views show the same grey near the control's centre,
// where the phantom's soft tissue lies, and the control's lines cross at the
// centre of the source image.

#include "MprDriverTestSupport.h"

#include "DemoStudy.h"
#include "MonitorLayoutCalls.h"
#include "MprSavedLayout.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"
#include "WindowsOnScreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

using viewertest::ScopedGlobal;

constexpr int32_t LayoutShotAxialSeries = 2;
constexpr auto LayoutShotPlaces = static_cast<int32_t>(ViewportsPerMonitor);

// The band's MPR layout reads the program's store and table (MenuBandMprCommands).
class MprLayoutShotChild : public mprtest::MprDriver
{
protected:
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
    ScopedGlobal<int32_t> oneMonitor{MonitorCount, 1};
    ScopedGlobal<int32_t> savedLayout{MprSavedLayout, 5};
    ScopedGlobal<bool> derived{UserDefinedMPR, false};
    ScopedGlobal<bool> oblique{MPRLoadObl, true};
    ScopedGlobal<bool> autoControls{MPRAutoAddControls, true};
    ScopedGlobal<int32_t> sliceCount{MPRSliceCount, 21};

    // The screen point of image pixel (column, row) of what a viewer shows.
    QPoint screenPoint(TFORM_MAIN& viewer, double column, double row)
    {
        TImage* tile = viewer.FindTile(1);
        const int32_t image = viewer.ScrollBar1->Position() + 1;
        viewer.FitImageToTile(viewer.SeriesSlot, image, tile->height(), tile->width());
        const RECT r = form->PaintScratch.PaintRect;
        const DataChange* change = store.HasDataChange(viewer.SeriesSlot, image);
        const QPoint origin = tile->mapToGlobal(QPoint(0, 0));
        return {origin.x() + r.left + int((column + 0.5) * (r.right - r.left) / change->Columns),
                origin.y() + r.top + int((row + 0.5) * (r.bottom - r.top) / change->Rows)};
    }

    // The grey of the grab averaged over 5 x 5 screen pixels around a point.
    static int greyAround(const QImage& shot, QPoint at)
    {
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += qGray(shot.pixel(at.x() + dx, at.y() + dy));
        return sum / 25;
    }

};

// Runs in the child only, on the X server the parent started.
TEST_F(MprLayoutShotChild, DISABLED_TheLayoutOfTheDemoSeries)
{
    const char* out = std::getenv("DEVODIR_MPR_LAYOUT_SHOT_OUT");
    ASSERT_NE(out, nullptr) << "runs as the child of MprLayoutScreen.DemoSeriesUnderXvfb";
    ASSERT_TRUE(useRealLibrary());
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(folder.path() + "/demo", error)) << error;
    allocate(mprtest::Source, ctstudy::DemoSlicesPerSeries);
    int32_t k = 0;
    for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
        if (ctstudy::DemoSeriesOfFile(n) != LayoutShotAxialSeries)
            continue;
        const std::string path = folder.path() + "/demo/" + ctstudy::DemoFileName(n);
        ASSERT_EQ(form->Loader->BildInSpeicher(path, false, mprtest::Source, ++k, false), 0) << path;
        form->Loader->AddScanlineInfoToStruct(mprtest::Source, k);
    }
    ASSERT_EQ(k, ctstudy::DemoSlicesPerSeries);

    // One monitor's viewports; the layout engine has its own tests, so the
    // monitor frame here places the four MPR viewports of layout 15 itself.
    QWidget frame;
    frame.setGeometry(0, 0, 1920, 1080);
    frame.show();
    // Viewers are made in the places they take: the first fills the monitor
    // (layout 3 before), 9 to 12 are its quarters in the MPR layout.
    for (int32_t place = 0; place < LayoutShotPlaces; ++place) {
        const int32_t quarter = place - 9;
        const bool inMpr = quarter >= 0 && quarter < 4;
        auto* viewer = inMpr ? new TFORM_MAIN(&frame, NewViewerContext(), 960 * (quarter % 2),
                                              540 * (quarter / 2), 960, 540, place + 1, 0)
                             : new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 1920, 1080, place + 1, 0);
        viewer->MonitorIndex = 0;
        viewer->SwitchButtonsOn = false;
        viewer->hide();
        table()[0][static_cast<size_t>(place)] = viewer;
    }
    MonitorFrames[0]->Tag = 3;
    int32_t appliedLayout = 0;
    band->Commands.SetMonitorLayout = [&](int32_t monitor, int32_t code) {
        ForceLayout = false;
        appliedLayout = code;
        MonitorFrames[static_cast<size_t>(monitor)]->Tag = code;
        for (int32_t place = 0; place < LayoutShotPlaces; ++place) {
            TFORM_MAIN* viewer = table()[0][static_cast<size_t>(place)];
            const int32_t quarter = place - 9;
            if (code == 15 && quarter >= 0 && quarter < 4)
                viewer->Show();
            else
                viewer->hide();
        }
    };
    TFORM_MAIN& first = *table()[0][0];
    first.Show();
    first.SeriesSlot = mprtest::Source;
    first.UpdateScrollRange();
    first.Selected = true;

    band->CreateMprView(nullptr, 15);
    ASSERT_EQ(appliedLayout, 15);
    ASSERT_EQ(messages(), std::vector<std::string>{});
    TFORM_MAIN& source = *table()[0][9];
    ASSERT_EQ(source.SeriesSlot, mprtest::Source);
    for (int32_t place = 10; place <= 12; ++place)
        ASSERT_NE(table()[0][static_cast<size_t>(place)]->SeriesSlot, NO_SERIES_SLOT) << place;
    for (int32_t place = 9; place <= 12; ++place)
        table()[0][static_cast<size_t>(place)]->RepaintTiles(0, true);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    const QImage shot = devodirtest::GrabScreen();
    EXPECT_TRUE(shot.save(QString::fromStdString(out), "PNG"));

    // Each view's grey beside its image centre (the control's centre and the
    // planes' crossing) and off the control's lines: the phantom's soft
    // tissue under the source's window.
    const double half = ctstudy::DemoImageSize / 2.0;
    int greys[4] = {};
    for (int32_t quarter = 0; quarter < 4; ++quarter) {
        TFORM_MAIN& viewer = *table()[0][static_cast<size_t>(9 + quarter)];
        const int32_t image = viewer.ScrollBar1->Position() + 1;
        const DataChange* change = store.HasDataChange(viewer.SeriesSlot, image);
        ASSERT_NE(change, nullptr) << quarter;
        greys[quarter] = greyAround(shot, screenPoint(viewer, change->Columns / 2.0 + 12, change->Rows / 2.0 - 20));
    }
    std::cout << "grey beside the centre: source " << greys[0] << ", coronal " << greys[1] << ", sagittal "
              << greys[2] << ", oblique " << greys[3] << std::endl;
    EXPECT_GT(greys[0], 60);
    for (int32_t quarter = 1; quarter < 4; ++quarter)
        EXPECT_NEAR(greys[quarter], greys[0], 2) << quarter;

    // The control's three lines (coronal, sagittal, and the oblique at 135
    // degrees) cross at the centre of the source image: dark on each line
    // 15 pixels from the centre, tissue 5 pixels beside it.
    struct LinePoint {
        double column;
        double row;
        double besideColumn;
        double besideRow;
    };
    const LinePoint points[] = {{15, 0, 15, -5}, {-15, 0, -15, -5}, {0, -15, 5, -15}, {15, 15, 20, 10}};
    for (const LinePoint& p : points) {
        SCOPED_TRACE(testing::Message() << p.column << ", " << p.row);
        const QPoint on = screenPoint(source, half + p.column, half + p.row);
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(shot.pixel(on.x() + dx, on.y() + dy)));
        EXPECT_LT(darkest, 40);
        EXPECT_GT(greyAround(shot, screenPoint(source, half + p.besideColumn, half + p.besideRow)), 60);
    }
    table() = {};
}

TEST(MprLayoutScreen, DemoSeriesUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(
        "DEVODIR_MPR_LAYOUT_SHOT_OUT", "mpr-layout-demo.png", "MprLayoutShotChild.DISABLED_TheLayoutOfTheDemoSeries",
        "1920x1080");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(std::filesystem::exists(run.shot)) << run.log;
}

} // namespace
